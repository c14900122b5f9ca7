#!/usr/bin/python3
"""Ten single shots of A1, each frame's peak-to-peak voltage and frequency saved to a CSV file.

Start the program with remote control on (Options > Remote Control, or `korvix --remote`), then:

    python3 ten_single_shots.py [--port 5025] [--output shots.csv]

Needs pyvisa and its pure-Python backend (Debian: python3-pyvisa python3-pyvisa-py)."""

import argparse
import csv
import time

import pyvisa


def check_errors(scope, what):
    """Stops on the first error the instrument reports (a value it could not measure is
    9.91E+37 with -230 and the reason in the queue)."""
    error = scope.query(":SYSTem:ERRor?")
    if not error.startswith("0,"):
        raise SystemExit(f"{what}: the instrument reports {error}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=5025)
    parser.add_argument("--output", default="shots.csv")
    args = parser.parse_args()

    rm = pyvisa.ResourceManager("@py")
    scope = rm.open_resource(f"TCPIP::{args.host}::{args.port}::SOCKET",
                             read_termination="\n", write_termination="\n", timeout=20000)
    print(scope.query("*IDN?"))
    scope.write("*CLS")
    scope.write(":TIMebase:SCALe 1e-3")         # 1 ms/div: ten periods of 1 kHz on screen
    scope.write(":TRIGger:SOURce CHANnel1;:TRIGger:SWEep AUTO")
    # Running first, until the frequency counter has its first reading (9.91E+37 until then).
    scope.write(":RUN")
    scope.query("*OPC?")
    for _ in range(300):
        if float(scope.query(":MEASure:FREQuency? CHANnel1")) < 1e37:
            break
        time.sleep(0.1)
    scope.write("*CLS")                         # the polls' "no reading yet" errors

    with open(args.output, "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["shot", "vpp_V", "frequency_Hz"])
        for shot in range(1, 11):
            scope.write(":SINGle")
            scope.query("*OPC?")                 # the shot is taken and on show
            vpp = float(scope.query(":MEASure:VPP? CHANnel1"))
            freq = float(scope.query(":MEASure:FREQuency? CHANnel1"))
            check_errors(scope, f"shot {shot}")
            out.writerow([shot, vpp, freq])
            print(f"shot {shot}: {vpp:.4f} Vpp, {freq:.4f} Hz")

    check_errors(scope, "at the end")
    scope.close()
    rm.close()


if __name__ == "__main__":
    main()
