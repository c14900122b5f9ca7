#!/usr/bin/python3
"""One network-analyser sweep saved to a CSV file: frequency, gain (dB) and phase (degrees), as
the screen and File > Export > CSV show them.

Start the program with remote control on (Options > Remote Control, or `korvix --remote`),
connect the network to measure (generator output to its input, its output to A1), then:

    python3 network_sweep.py [--port 5025] [--start 10000] [--stop 100000] [--output sweep.csv]

Needs pyvisa and its pure-Python backend (Debian: python3-pyvisa python3-pyvisa-py)."""

import argparse
import csv
import math

import pyvisa


def check_errors(analyser, what):
    """Stops on the first error the instrument reports."""
    error = analyser.query(":SYSTem:ERRor?")
    if not error.startswith("0,"):
        raise SystemExit(f"{what}: the instrument reports {error}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=5025)
    parser.add_argument("--start", type=float, default=10000, help="start frequency, Hz")
    parser.add_argument("--stop", type=float, default=100000, help="stop frequency, Hz")
    parser.add_argument("--output", default="sweep.csv")
    args = parser.parse_args()

    rm = pyvisa.ResourceManager("@py")
    analyser = rm.open_resource(f"TCPIP::{args.host}::{args.port}::SOCKET",
                                read_termination="\n", write_termination="\n", timeout=120000)
    print(analyser.query("*IDN?"))
    analyser.write("*CLS")
    analyser.write(":STOP;:INSTrument NA")                 # Tools > Freq. Response Analyzer (F5)
    analyser.write(f":SWEep:STARt {args.start};:SWEep:STOP {args.stop}")
    analyser.write(":OUTPut ON")                           # the generator drives the network
    check_errors(analyser, "setting up")
    analyser.write(":SINGle")                              # one whole sweep, then stop
    analyser.query("*OPC?")                                # the sweep is over and on show
    check_errors(analyser, "the sweep")
    data = analyser.query_binary_values(":SWEep:DATA?", datatype="d", is_big_endian=False)
    check_errors(analyser, "reading the sweep")

    with open(args.output, "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["frequency_Hz", "gain_dB", "phase_deg"])
        for hz, re, im in zip(data[0::3], data[1::3], data[2::3]):
            if math.isnan(re):                             # a point not measured
                continue
            out.writerow([hz, 20 * math.log10(math.hypot(re, im)), math.degrees(math.atan2(im, re))])
    print(f"{len(data) // 3} points from {data[0]:.0f} Hz to {data[-3]:.0f} Hz into {args.output}")
    analyser.close()
    rm.close()


if __name__ == "__main__":
    main()
