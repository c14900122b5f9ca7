"""The program on a desktop: its own X server (Xvfb), a real window manager (openbox) and the
simulated instrument, driven with xdotool and read back with xprop and xwininfo.

Every wait polls with a generous time limit, so that a loaded machine under the sanitizers is
slow but not wrong. Each run has its own display, HOME, runtime folder and INI.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

WAIT = float(os.environ.get("KORVIX_DESKTOP_WAIT", "60"))


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, limit=WAIT, step=0.1):
    """Polls probe() until it gives something true; returns it, or fails naming `what`."""
    end = time.monotonic() + limit
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out after {limit:.0f} s waiting for {what}")
        time.sleep(step)


class Desktop:
    def __init__(self, program, simulator, ini_text=None):
        self.dir = tempfile.mkdtemp(prefix="korvix-desktop-")
        self.procs = []
        for sub in ("home", "run"):
            os.mkdir(os.path.join(self.dir, sub), 0o700)
        self.ini = os.path.join(self.dir, "korvix.ini")
        if ini_text is not None:
            with open(self.ini, "w") as f:
                f.write(ini_text)
        try:
            self._start_x()
            self._start_wm()
            self._start_program(program, simulator)
        except BaseException:
            self.close()
            raise

    # -- processes ----------------------------------------------------------------------------

    def _env(self):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, HOME=os.path.join(self.dir, "home"),
                   XDG_RUNTIME_DIR=os.path.join(self.dir, "run"),
                   XDG_CONFIG_HOME=os.path.join(self.dir, "home"), KORVIX_INI=self.ini)
        env.pop("QT_QPA_PLATFORM", None)
        return env

    def _start_x(self):
        for tool in ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo"):
            check(shutil.which(tool), f"{tool} is missing: scripts/setup-deps installs it")
        r, w = os.pipe()
        x = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24",
                              "-nolisten", "tcp"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        os.close(w)
        self.procs.append(x)
        number = b""
        end = time.monotonic() + WAIT
        while not number.endswith(b"\n") and time.monotonic() < end:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        check(number.strip().isdigit(), "Xvfb did not start")
        self.display = ":" + number.strip().decode()

    def _start_wm(self):
        self.procs.append(subprocess.Popen(["openbox"], env=self._env(), stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL))
        wait_for("the window manager", lambda: "window id" in self.xprop("-root",
                                                                          "_NET_SUPPORTING_WM_CHECK"))

    def _start_program(self, program, simulator):
        env = self._env()
        env["KORVIX_D2XX"] = simulator
        self.log = open(os.path.join(self.dir, "korvix.log"), "w")
        # Started as if installed in the run's folder: what it writes beside itself (the
        # recorder's file, the generator program's listing) stays there.
        self.program = subprocess.Popen([os.path.join(self.dir, "korvix")], executable=program,
                                        env=env, cwd=self.dir, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.procs.append(self.program)
        wait_for("the main window", lambda: self.main)

    def close(self):
        """Ends the program, the window manager and the X server; returns the program's output."""
        for p in reversed(self.procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(timeout=WAIT / 2)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        output = ""
        try:
            with open(os.path.join(self.dir, "korvix.log"), errors="replace") as f:
                output = f.read()
        except OSError:
            pass
        shutil.rmtree(self.dir, ignore_errors=True)
        return output

    # -- reading the desktop ------------------------------------------------------------------

    def run(self, *command):
        r = subprocess.run(command, env=self._env(), capture_output=True, text=True)
        return r.stdout

    def xprop(self, *args):
        return self.run("xprop", *args)

    def stacking(self):
        """The program's windows, bottom to top, as the window manager stacks them."""
        text = self.xprop("-root", "_NET_CLIENT_LIST_STACKING")
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", text)]

    @property
    def main(self):
        """The main window: the one that is nobody's transient. (Its X window changes when it
        stops or starts staying on top.)"""
        s = [w for w in self.stacking() if self.transient_for(w) is None]
        return s[0] if s else None

    def title(self, w):
        m = re.search(r'= "(.*)"', self.xprop("-id", hex(w), "_NET_WM_NAME"))
        return m.group(1) if m else ""

    def transient_for(self, w):
        m = re.search(r"# (0x[0-9a-f]+)", self.xprop("-id", hex(w), "WM_TRANSIENT_FOR"))
        return int(m.group(1), 16) if m else None

    def net_state(self, w):
        return self.xprop("-id", hex(w), "_NET_WM_STATE")

    def iconic(self, w):
        return "Iconic" in self.xprop("-id", hex(w), "WM_STATE")

    def active(self):
        m = re.search(r"# (0x[0-9a-f]+)", self.xprop("-root", "_NET_ACTIVE_WINDOW"))
        return int(m.group(1), 16) if m else None

    def geometry(self, w):
        """Client area left, top, width, height on the screen."""
        text = self.run("xwininfo", "-id", hex(w))
        v = {k: int(re.search(k + r":\s+(-?\d+)", text).group(1))
             for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        return (v["Absolute upper-left X"], v["Absolute upper-left Y"], v["Width"], v["Height"])

    def size_hints(self, w):
        text = self.xprop("-id", hex(w), "WM_NORMAL_HINTS")
        def size(kind):
            m = re.search(kind + r" size: (\d+) by (\d+)", text)
            return (int(m.group(1)), int(m.group(2))) if m else None
        return size("minimum"), size("maximum")

    def describe(self):
        lines = []
        for w in self.stacking():
            lines.append(f"  {hex(w)} {self.title(w)!r} transient for "
                         f"{hex(self.transient_for(w) or 0)} {self.net_state(w).strip()}")
        return "stacking, bottom to top:\n" + "\n".join(lines)

    # -- acting -------------------------------------------------------------------------------

    def key(self, *keys):
        self.run("xdotool", "key", *keys)

    def click(self, w, x, y):
        self.run("xdotool", "mousemove", "--window", hex(w), str(x), str(y), "click", "1")

    def new_window(self, before, what, limit=WAIT):
        """Waits for a window that was not in `before` to be shown, titled and active (ready for
        the keys and clicks that follow); returns it."""
        def probe():
            fresh = [w for w in self.stacking() if w not in before]
            if not fresh or not self.title(fresh[-1]) or self.active() != fresh[-1]:
                return None
            shown = "IsViewable" in self.run("xwininfo", "-id", hex(fresh[-1]))
            return fresh[-1] if shown else None
        return wait_for(what, probe, limit)

    def gone(self, w, what):
        wait_for(what + " to close", lambda: w not in self.stacking())

    def open_with_key(self, keys, what):
        before = self.stacking()
        self.key(*keys)
        return self.new_window(before, what)

    def open_with_click(self, w, x, y, what):
        before = self.stacking()
        self.click(w, x, y)
        return self.new_window(before, what)

    def main_ready(self):
        """Waits until the main window has the focus and no other window is shown."""
        try:
            wait_for("the main window alone and active",
                     lambda: self.stacking() == [self.main] and self.active() == self.main)
        except Failure as f:
            raise Failure(f"{f}; active: {hex(self.active() or 0)}\n{self.describe()}")
