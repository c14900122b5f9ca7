"""The program started for a remote-control test: its own runtime, config and home folder, the
simulated instrument, no display (offscreen), remote control on a port the system picks; the
port is read from the line the program prints when it listens."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

# The polls and checks of the desktop tests: generous limits that only catch a hang.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from desktop import WAIT, Failure, check, wait_for  # noqa: E402,F401


class Program:
    def __init__(self, program, simulator, args=("--remote=0",), ini_extra="", env_extra=None):
        program, simulator = os.path.abspath(program), os.path.abspath(simulator)
        self.dir = tempfile.mkdtemp(prefix="korvix-remote-")
        os.chmod(self.dir, 0o700)
        self.ini = os.path.join(self.dir, "korvix.ini")
        with open(self.ini, "w") as f:
            f.write("[System]\nKorvix_INI_FILE=1\n[Common]\nEnglish=1\n" + ini_extra)
        env = dict(os.environ)
        env.update(HOME=self.dir, XDG_RUNTIME_DIR=self.dir, XDG_CONFIG_HOME=self.dir, KORVIX_INI=self.ini,
                   QT_QPA_PLATFORM="offscreen", KORVIX_D2XX=simulator, KORVIX_SIM_PACED="1")
        env.pop("DISPLAY", None)
        env.update(env_extra or {})
        self.env = env
        self.out_path = os.path.join(self.dir, "stdout.txt")
        self.err_path = os.path.join(self.dir, "stderr.txt")
        # Started as if installed in the test's folder: what it writes beside itself stays there.
        self.exe = os.path.join(self.dir, "korvix")
        os.symlink(program, self.exe)
        with open(self.out_path, "w") as out, open(self.err_path, "w") as err:
            self.process = subprocess.Popen([self.exe, *args], env=env, cwd=self.dir, stdout=out,
                                            stderr=err, stdin=subprocess.DEVNULL)
        self.port = None
        if any(a.startswith("--remote") for a in args):
            self.port = wait_for("the program to listen", self._port)

    def _port(self):
        check(self.process.poll() is None, f"the program ended early:\n{self.stderr()}")
        with open(self.out_path) as f:
            m = re.search(r"remote control on 127\.0\.0\.1:(\d+)", f.read())
        return int(m.group(1)) if m else None

    def stdout(self):
        with open(self.out_path) as f:
            return f.read()

    def stderr(self):
        with open(self.err_path) as f:
            return f.read()

    def started(self):
        """The start-up is over: a generator program handed over by a second start is taken
        (a window still starting drops it, and the second start ends with status 1)."""
        # Only once the program holds the one-instance lock (its hand-over socket is there) is a
        # second start a second one.
        if not os.path.exists(os.path.join(self.dir, "korvix_Mutex_951413_04.sock")):
            return False
        probe = os.path.join(self.dir, "probe.kvg")
        with open(probe, "w") as f:
            f.write("start: OUT 2048\nJMP start\n")
        env = dict(self.env)
        r = subprocess.run([self.exe, probe], env=env, cwd=self.dir, capture_output=True, timeout=WAIT)
        return r.returncode == 0

    def open_descriptors(self):
        return len(os.listdir(f"/proc/{self.process.pid}/fd"))

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        """Ends the program the way a desktop's logout does (SIGTERM: the window's close)."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(WAIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode

    def close(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)
