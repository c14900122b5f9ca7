#!/usr/bin/python3
"""The program's remote control driven by real clients against the simulated instrument (A1 a
2 Vpp, 1 kHz sine), one case per run:

  client_test.py PROGRAM SIMULATOR CASE

CASE is one of the functions named in CASES. Each starts its own program on a port the system
picks. Debian's pyvisa and pyvisa-py are the VISA client; socat and Python's socket the plain
ones."""

import math
import os
import random
import socket
import struct
import subprocess
import sys

from korvix_program import Failure, Program, check, wait_for

# A 1 kHz sine at 1 ms/div, 0.5 V/div, the generator off: the screen shows ten periods.
SETUP = ":TIM:SCAL 1e-3;:CHAN1:SCAL 0.5;:TRIG:SOUR CHAN1;:TRIG:SWE AUTO"


class Client:
    """A plain socket client: lines out, lines and blocks in."""

    def __init__(self, port, timeout=60):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.file = self.sock.makefile("rwb")

    def send(self, line):
        self.file.write(line.encode() + b"\n")
        self.file.flush()

    def line(self):
        return self.file.readline().decode().rstrip("\n")

    def query(self, line):
        self.send(line)
        return self.line()

    def block(self, line):
        self.send(line)
        check(self.file.read(1) == b"#", f"{line}: no block")
        digits = int(self.file.read(1))
        length = int(self.file.read(digits))
        data = self.file.read(length)
        check(self.file.read(1) == b"\n", f"{line}: the block does not end its line")
        return data

    def errors(self):
        out = []
        while True:
            e = self.query("SYST:ERR?")
            if e.startswith("0,"):
                return out
            out.append(e)

    def close(self):
        self.file.close()
        self.sock.close()


def kvd_volts(path, channel=0):
    """A1's (A2's) samples of a data file in volts, as the text export computes them."""
    with open(path, "rb") as f:
        data = f.read()
    check(data.startswith(b"KVD_Korvix:\0"), f"{path} is not a data file")
    record = data[12:12 + 624]
    i32 = lambda offset: struct.unpack_from("<i", record, offset)[0]
    scale = (i32(0x14) if channel == 0 else i32(0x1C)) + (i32(0x1BC) if channel == 0 else i32(0x1C0)) * 1e-6
    zero = i32(0x18) if channel == 0 else i32(0x20)
    count, peak, mask = i32(0x2C), i32(0x3C), i32(0x78)
    check(mask & 1, "A1 is not in the file")
    entry = 4 if peak else 2
    offset = 12 + 624
    if channel == 1:
        offset += count * entry
    codes = struct.unpack_from(f"<{count * entry // 2}H", data, offset)[::entry // 2]
    return [scale * 8 / 65536 * (c - zero) / 1e6 if c <= 0xFF00 else math.nan for c in codes]


def same_samples(block_values, file_values, what):
    check(len(block_values) == len(file_values), f"{what}: {len(block_values)} samples, the file {len(file_values)}")
    for i, (a, b) in enumerate(zip(block_values, file_values)):
        check(math.isclose(a, b, rel_tol=1e-6, abs_tol=1e-9), f"{what}: sample {i} is {a}, the file says {b}")


def is_sine(values, what):
    low, high = min(values), max(values)
    check(abs((high - low) - 2.0) < 0.05, f"{what}: {high - low} Vpp, not the sine's 2")
    # Ten periods at 1 ms/div: the samples cross zero upwards about ten times.
    ups = sum(1 for a, b in zip(values, values[1:]) if a < 0 <= b)
    check(9 <= ups <= 11, f"{what}: {ups} rising zero crossings, not the ten periods of 1 kHz")


def pyvisa_client(program, simulator):
    """Debian's pyvisa with its pure-Python backend: every basic command."""
    import pyvisa
    p = Program(program, simulator)
    try:
        rm = pyvisa.ResourceManager("@py")
        inst = rm.open_resource(f"TCPIP::127.0.0.1::{p.port}::SOCKET", read_termination="\n",
                                write_termination="\n", timeout=60000)
        idn = inst.query("*IDN?")
        check(idn.startswith("Korvix,KorvMk2,") and idn.endswith(",3.16"), f"*IDN? said {idn!r}")
        inst.write(SETUP)
        inst.write(":TIM:SCAL 2e-3")
        check(inst.query(":TIM:SCAL?") == "0.002", "the time base did not read back")
        inst.write(":TIM:SCAL 1e-3")
        inst.write(":RUN")
        check(inst.query("*OPC?") == "1", "*OPC? after RUN")
        # The counter reads once frames come with their status: the screen's "1.000 0000 kHz".
        freq = wait_for("a frequency reading", lambda: (lambda f: f if f < 1e37 else None)(
            float(inst.query(":MEAS:FREQ? CHANnel1"))))
        check(abs(freq - 1000) < 5e-5, f":MEAS:FREQ? said {freq}, the readout shows 1.000 0000 kHz")
        inst.write("*CLS")  # the polls' "no reading yet" (-230)
        inst.write(":SINGle")
        check(inst.query("*OPC?") == "1", "*OPC? after SINGLE")
        check(inst.query(":ACQ:STAT?") == "STOP", "the single shot did not end")
        inst.write(":WAV:SOUR CHAN1")
        samples = inst.query_binary_values(":WAV:DATA?", datatype="f", is_big_endian=False)
        check(len(samples) == int(float(inst.query(":WAV:POIN?"))), ":WAV:POIN? is not the block's length")
        is_sine(samples, ":WAV:DATA?")
        # The frame the single shot took, saved: the same samples as the text export computes.
        shot = os.path.join(p.dir, "shot.kvd")
        inst.write(f':MMEM:STOR:DATA "{shot}"')
        check(inst.query("SYST:ERR?").startswith("0,"), "storing the frame failed")
        same_samples(samples, kvd_volts(shot), "the block against the data file")
        inst.write(":NOPE:NOT")
        check(inst.query("SYST:ERR?") == '-113,"Undefined header;:NOPE:NOT"', "no -113 for a bad header")
        inst.close()
        rm.close()
    finally:
        p.close()


def socket_client(program, simulator):
    """The same with Python's socket and with socat, without VISA."""
    p = Program(program, simulator)
    try:
        c = Client(p.port)
        check(c.query("*idn?").startswith("Korvix,"), "*IDN?")
        c.send(SETUP)
        check(c.query(":TIM:SCAL 2 MS;SCAL?") == "0.002", "the time base did not read back")
        c.send(":TIM:SCAL 1e-3;:RUN")
        check(c.query("*OPC?") == "1", "*OPC? after RUN")
        freq = wait_for("a frequency reading",
                        lambda: (lambda f: f if f < 1e37 else None)(float(c.query(":MEAS:FREQ?"))))
        check(abs(freq - 1000) < 5e-5, f":MEAS:FREQ? said {freq}")
        c.send("*CLS")  # the polls' "no reading yet" (-230)
        c.send(":SING")
        check(c.query("*OPC?") == "1", "*OPC? after SINGLE")
        block = c.block(":WAV:DATA?")
        is_sine(struct.unpack("<%df" % (len(block) // 4), block), ":WAV:DATA?")
        c.send(":BAD:HEADER")
        check(c.errors() == ['-113,"Undefined header;:BAD:HEADER"'], "no -113 for a bad header")
        c.close()
        # socat sends its line, shuts its side down and prints what comes back.
        r = subprocess.run(["socat", "-t", "30", "-", f"TCP:127.0.0.1:{p.port}"], input=b"*IDN?;:ACQ:STAT?\n",
                           capture_output=True, timeout=90)
        check(r.returncode == 0 and r.stdout.decode().startswith("Korvix,") and r.stdout.decode().endswith(";STOP\n"),
              f"socat got {r.stdout!r} ({r.stderr!r})")
    finally:
        p.close()


def listening(pid=None, port=None):
    """The TCP sockets in LISTEN state as `ss -ltnpH` shows them: of a process, or on a port."""
    out = subprocess.run(["ss", "-ltnpH"], capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        fields = line.split()
        local = fields[3]
        if pid is not None and f"pid={pid}," not in line:
            continue
        if port is not None and not local.endswith(f":{port}"):
            continue
        rows.append(local)
    return rows


def loopback_only(program, simulator):
    """Off by default; on, it listens on the loopback addresses alone, and on nothing once the
    program has closed (the window's close turns remote control off)."""
    p = Program(program, simulator, args=())
    try:
        wait_for("the start-up to end", lambda: p.started())
        check(listening(pid=p.process.pid) == [], f"without --remote it listens: {listening(pid=p.process.pid)}")
    finally:
        p.close()
    p = Program(program, simulator)
    try:
        rows = sorted(listening(port=p.port))
        check(rows and set(rows) <= {f"127.0.0.1:{p.port}", f"[::1]:{p.port}"} and f"127.0.0.1:{p.port}" in rows,
              f"listens on {rows}, not on the loopback addresses alone")
        check(sorted(listening(pid=p.process.pid)) == rows, f"listens elsewhere too: {listening(pid=p.process.pid)}")
        port = p.port
        check(p.stop() == 0, f"the program did not end cleanly:\n{p.stderr()}")
        check(listening(port=port) == [], f"still listening after the close: {listening(port=port)}")
    finally:
        p.close()


def bad_clients(program, simulator):
    """Overlong lines, garbage, silent clients, clients that stop reading, a thousand connections:
    each gets its error and the program answers the next client as before."""
    # The silent client is let go after the time-out: long enough that the second client's
    # refusal comes before it on a loaded machine too.
    p = Program(program, simulator, ini_extra="Remote_Timeout=20\n")
    try:
        c = Client(p.port)
        # A line of 100 KB, then a good one.
        c.sock.sendall(b":TIM:SCAL " + b"9" * 100000 + b"\n")
        check(c.query("*IDN?").startswith("Korvix,"), "no answer after an overlong line")
        check(c.errors() == ['-223,"Too much data;a line longer than 65536 bytes"'], "no -223 for the long line")
        # Garbage of every byte but LF, then a good line.
        rng = random.Random(49)
        garbage = bytes(b for b in (rng.randrange(256) for _ in range(20000)) if b != 10)
        c.sock.sendall(garbage + b"\n")
        check(c.query("*IDN?").startswith("Korvix,"), "no answer after garbage")
        errors = c.errors()
        check(len(errors) == 1 and errors[0].split(",")[0] in ("-101", "-102"), f"garbage gave {errors}")
        c.close()

        # A client that connects and says nothing: closed with a line that says why; meanwhile
        # a second client is refused with its line, at once.
        silent = socket.create_connection(("127.0.0.1", p.port), timeout=60)
        second = Client(p.port)
        check(second.line().startswith('-200,"Execution error;another client is connected'), "no refusal")
        second.close()
        said = silent.makefile("rb").read().decode()
        check("the connection is closed" in said, f"the silent client was told {said!r}")
        silent.close()

        # A client that asks for large blocks and stops reading: the program stays responsive
        # (it refuses the next client at once), then lets the stalled one go.
        c = Client(p.port)
        check(c.query(":TIM:SCAL 1e-3;:RUN;*OPC?") == "1", "*OPC? after RUN")
        wait_for("a frame of 5000 points", lambda: c.query(":WAV:POIN?") == "5000")
        check(c.query(":STOP;*OPC?;:WAV:POIN?") == "1;5000", "the frame on show went away")
        c.close()
        wait_for("the client to be let go", lambda: _accepts(p.port))
        stalled = socket.create_connection(("127.0.0.1", p.port), timeout=60)
        stalled.sendall(b":WAV:DATA?\n" * 2000)  # 40 MB of answers
        second = Client(p.port)
        check(second.line().startswith("-200,"), "the program did not refuse while a client stalls")
        second.close()
        wait_for("the stalled client to be let go", lambda: _accepts(p.port))
        stalled.close()

        # A thousand connections in a row leave nothing behind. A connection that comes before
        # the program has seen the one before it go is refused: it is made again.
        before = p.open_descriptors()
        refused = 0
        for i in range(1000):
            while True:
                s = socket.create_connection(("127.0.0.1", p.port), timeout=60)
                s.sendall(b"*IDN?\n")
                answer = s.makefile("rb").readline()
                s.close()
                if not answer.startswith(b"-200,"):
                    break
                refused += 1
                check(refused < 100000, "refused again and again")
            check(answer.startswith(b"Korvix,"), f"connection {i} got {answer!r}")
        wait_for("the descriptors to come back", lambda: p.open_descriptors() <= before + 1)
        c = Client(p.port)
        check(c.query("*IDN?").startswith("Korvix,"), "no answer after a thousand connections")
        c.close()
        check(p.alive(), "the program ended")
    finally:
        p.close()


def _accepts(port):
    """A new client is served (not refused): *IDN? gets its answer."""
    try:
        c = Client(port, timeout=10)
        answer = c.query("*IDN?")
        c.close()
        return answer.startswith("Korvix,")
    except OSError:
        return False


def raw_lines(port, data, shut=False):
    """Sends raw bytes on a connection of its own and closes it (after shutting its sending
    side down when `shut`), taking no answer."""
    s = socket.create_connection(("127.0.0.1", port), timeout=60)
    s.sendall(data)
    if shut:
        s.shutdown(socket.SHUT_WR)
    s.close()


def leaving_while_waiting(program, simulator):
    """A client that goes while *OPC? waits for a shot that never triggers frees the server at
    once; one that stays gets its answer within the time-out, with the reason in the queue."""
    p = Program(program, simulator, ini_extra="Remote_Timeout=3\n")
    try:
        c = Client(p.port)
        c.send(SETUP)
        check(c.query(":RUN;*OPC?") == "1", "*OPC? after RUN")
        c.close()
        # A1 swings 1 V about 0 on a plot from -3 V to 1 V: a level of -2 V is never crossed.
        never = (":TRIG:SWE NORM;:TRIG:LEV -2;:SING;*OPC?\n").encode()
        for shut in (False, True):
            raw_lines(p.port, never, shut)
            wait_for("the server to serve a new client", lambda: _accepts(p.port))
        # One that waits: the wait ends at the time-out, and says why.
        c = Client(p.port)
        check(c.query(never.decode().strip()) == "1", "*OPC? did not end")
        errors = c.errors()
        check(len(errors) == 1 and errors[0].startswith('-200,"Execution error;the single shot has not triggered'),
              f"the wait that ended gave {errors}")
        check(c.query(":STOP;:TRIG:SWE AUTO;*OPC?") == "1", "*OPC? after the wait")
        c.close()
    finally:
        p.close()


def lost_instrument(program, simulator):
    """*OPC? answers -240 once the instrument is pulled (the recovery question on screen) and
    -241 once it is closed; a new client is served meanwhile."""
    control = os.path.join(os.path.dirname(os.path.abspath(program)), f"sim-control-{os.getpid()}")
    with open(control, "w") as f:
        f.write("")
    p = Program(program, simulator, env_extra={"KORVIX_SIM_CONTROL": control})
    try:
        c = Client(p.port)
        check(c.query(":RUN;*OPC?") == "1", "*OPC? after RUN")
        with open(control + ".new", "w") as f:
            f.write("vanish")
        os.replace(control + ".new", control)
        # Settings that can never be acknowledged: the wait ends with the reason.
        answer = c.query(":TIM:SCAL 2e-3;*OPC?")
        check(answer == "1", f"*OPC? said {answer!r}")
        errors = c.errors()
        check(len(errors) == 1 and errors[0].split(",")[0] in ("-240", "-241"), f"*OPC? with the instrument lost gave {errors}")
        c.close()
        check(_accepts(p.port), "a new client is not served while the question is open")
    finally:
        p.close()
        os.remove(control)


def reconnect_at_once(program, simulator):
    """A client that sends a line with no answer, closes and comes again at once is served, every
    time; a line cut by the close (no LF) is never run."""
    p = Program(program, simulator)
    try:
        for i in range(30):
            raw_lines(p.port, b"*CLS\n" if i % 2 else b":TIM:SCAL 1e-3\n")
            c = Client(p.port)
            answer = c.query("*IDN?")
            c.close()
            check(answer.startswith("Korvix,"), f"try {i}: the client that came again got {answer!r}")
        # ":TIM:SCAL 2e-6" cut after its "2": 2 s/div must not be set.
        for shut in (False, True):
            raw_lines(p.port, b":TIM:SCAL 2", shut)
            c = Client(p.port)
            scale = c.query(":TIM:SCAL?")
            c.close()
            check(scale == "0.001", f"a line cut by the close ran: the time base is {scale}")
    finally:
        p.close()


def unmeasurable(program, simulator):
    """An overdriven A1 measures as 9.91E+37 with -230 and its reason in the queue, and the
    example script stops on it."""
    p = Program(program, simulator)
    try:
        c = Client(p.port)
        c.send(SETUP)
        c.send(":CHAN1:SCAL 0.01;:RUN")
        check(c.query("*OPC?") == "1", "*OPC? after RUN")
        wait_for("an overdriven frame", lambda: c.query(":STAT:QUES:COND?") == "1" or None)
        c.send("*CLS")
        check(c.query(":MEAS:VPP? CHAN1") == "9.91E+37", "Vpp of an overdriven A1")
        errors = c.errors()
        check(len(errors) == 1 and errors[0].startswith('-230,"Data corrupt or stale;CHAN1 is overdriven'),
              f"an overdriven Vpp gave {errors}")
        check(int(c.query("*ESR?")) & 16, "the execution error bit is not set")
        c.close()
        here = os.path.dirname(os.path.abspath(__file__))
        script = os.path.join(here, "..", "..", "examples", "ten_single_shots.py")
        csv_path = os.path.join(p.dir, "shots.csv")
        r = subprocess.run([sys.executable, script, "--port", str(p.port), "--output", csv_path],
                           capture_output=True, text=True, timeout=600)
        check(r.returncode != 0 and "-230" in r.stderr, f"the example did not stop:\n{r.stdout}\n{r.stderr}")
        with open(csv_path) as f:
            check("9.91" not in f.read(), "the example wrote a value it could not measure")
    finally:
        p.close()


def example_script(program, simulator):
    """The manual's example: ten single shots, each frame's Vpp and frequency into a CSV file."""
    p = Program(program, simulator)
    try:
        here = os.path.dirname(os.path.abspath(__file__))
        script = os.path.join(here, "..", "..", "examples", "ten_single_shots.py")
        csv_path = os.path.join(p.dir, "shots.csv")
        r = subprocess.run([sys.executable, script, "--port", str(p.port), "--output", csv_path],
                           capture_output=True, text=True, timeout=600)
        check(r.returncode == 0, f"the example failed:\n{r.stdout}\n{r.stderr}")
        with open(csv_path) as f:
            lines = f.read().splitlines()
        check(lines[0] == "shot,vpp_V,frequency_Hz", f"heading {lines[0]!r}")
        check(len(lines) == 11, f"{len(lines) - 1} shots, not ten")
        for line in lines[1:]:
            shot, vpp, freq = line.split(",")
            check(abs(float(vpp) - 2) < 0.05, f"shot {shot}: Vpp {vpp}")
            check(abs(float(freq) - 1000) < 0.01, f"shot {shot}: frequency {freq}")
    finally:
        p.close()


def network_example(program, simulator):
    """The network-analyser example: one sweep of the simulated band-pass filter (50 kHz, Q 5)
    into a CSV file, point by point what File > Export > CSV writes of the same sweep."""
    p = Program(program, simulator, env_extra={"KORVIX_SIM_ANALYSER": "bandpass,50000,5"})
    try:
        here = os.path.dirname(os.path.abspath(__file__))
        script = os.path.join(here, "..", "..", "examples", "network_sweep.py")
        mine = os.path.join(p.dir, "sweep.csv")
        r = subprocess.run([sys.executable, script, "--port", str(p.port), "--start", "10000", "--stop", "100000",
                            "--output", mine], capture_output=True, text=True, timeout=600)
        check(r.returncode == 0, f"the example failed:\n{r.stdout}\n{r.stderr}")
        c = Client(p.port)
        settings = c.query(":INST?;:ACQ:STAT?;:SWE:STAR?;:SWE:STOP?").split(";")
        check(settings[:2] == ["NA", "STOP"] and [float(x) for x in settings[2:]] == [10000, 100000],
              f"the sweep's settings: {settings}")
        exported = os.path.join(p.dir, "exported.csv")
        c.send(f':MMEM:STOR:EXP CSV,"{exported}"')
        check(c.errors() == [], "the export failed")
        c.close()
        with open(mine) as f:
            rows = [[float(x) for x in line.split(",")] for line in f.read().splitlines()[1:]]
        with open(exported) as f:
            theirs = [[float(x) for x in line.replace(";", ",").split(",")] for line in f.read().splitlines()[1:]]
        check(len(rows) == len(theirs) and len(rows) > 100, f"{len(rows)} points, the export {len(theirs)}")
        for a, b in zip(rows, theirs):
            check(abs(a[0] - b[0]) < 1e-3 and abs(a[1] - b[1]) < 1e-4 and abs(a[2] - b[2]) < 1e-4,
                  f"the example wrote {a}, the export {b}")
        peak = max(rows, key=lambda row: row[1])
        check(40000 < peak[0] < 60000, f"the band-pass filter peaks at {peak[0]} Hz")
    finally:
        p.close()


CASES = {f.__name__: f for f in (pyvisa_client, socket_client, loopback_only, bad_clients, leaving_while_waiting,
                                 lost_instrument, reconnect_at_once, unmeasurable, example_script,
                                 network_example)}

if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        sys.exit(f"usage: {sys.argv[0]} PROGRAM SIMULATOR {{{'|'.join(CASES)}}}")
    try:
        CASES[sys.argv[3]](sys.argv[1], sys.argv[2])
    except Failure as f:
        sys.exit(f"FAILED: {f}")
    print("passed")
