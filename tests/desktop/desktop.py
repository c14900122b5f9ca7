"""The program on a desktop: its own X server (Xvfb), a real window manager (openbox) and the
simulated instrument, driven with xdotool and read back with xprop, xwininfo and the screen's
pixels (ImageMagick's import).

Nothing here trusts the clock to decide a check: every wait polls with a generous limit that only
catches a hang, and every click or key whose effect can be lost (a window not yet where the
pointer goes, a press the program has not yet a window for) is sent again until its effect shows.
Each run has its own display, HOME, runtime folder and INI.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

WAIT = float(os.environ.get("KORVIX_DESKTOP_WAIT", "60"))
# How long an action's effect is waited for before the action is sent again; doubled at every
# try, so that a slow machine is not flooded with repeats.
AGAIN = 5.0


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


def act(what, action, effect, limit=WAIT):
    """Runs action() and polls effect() until it gives something true, which it returns; runs the
    action again whenever its effect has not come for a while (AGAIN seconds, doubling). Only for
    actions that are harmless when they arrive twice (a second press of a button that opened a
    modal window reaches a blocked window; a second Escape reaches the main window, which ignores
    it)."""
    end = time.monotonic() + limit
    again = AGAIN
    while True:
        action()
        next_try = time.monotonic() + again
        while time.monotonic() < next_try:
            value = effect()
            if value:
                return value
            if time.monotonic() > end:
                raise Failure(f"timed out after {limit:.0f} s waiting for {what}")
            time.sleep(0.1)
        again *= 2


def _default_signals():
    for sig in (signal.SIGHUP, signal.SIGINT):
        signal.signal(sig, signal.SIG_DFL)


class Shot:
    """The screen's pixels, as ImageMagick's import took them (binary PPM)."""

    def __init__(self, env):
        data = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"],
                              env=env, capture_output=True).stdout
        fields = data.split(maxsplit=4)  # "P6", width, height, 255, pixels
        check(len(fields) == 5 and fields[0] == b"P6", "import gave no picture of the screen")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = fields[4]

    def columns(self, x, y, w, h):
        """The area's pixel columns, left to right, each as the bytes of its pixels top down."""
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + w, self.width), min(y + h, self.height)
        rows = [self.pixels[(r * self.width + x0) * 3:(r * self.width + x1) * 3]
                for r in range(y0, y1)]
        return [b"".join(row[c * 3:c * 3 + 3] for row in rows) for c in range(x1 - x0)]


def ink(columns, blank):
    """The first and last index of the columns that are not `blank`, or None."""
    drawn = [i for i, c in enumerate(columns) if c != blank]
    return (drawn[0], drawn[-1]) if drawn else None


def title_cut(bar, reference):
    """Whether a title bar shows its title shortened: compared with the title bar of a window of
    the same title that is wide enough for it, drawn by the same window manager in the same
    state. Both bars are lists of pixel columns. The reference shows what the window manager
    draws at both ends (its icon, its buttons) and the whole title between; the title drawn in
    `bar` between the same ends must be the same pixels. Returns None, or what is wrong."""
    blank = reference[len(reference) // 4]  # far from the centred title and from both ends
    middle = reference[len(reference) // 4:3 * len(reference) // 4]
    title = ink(middle, blank)
    if title is None:
        return "the reference window shows no title"
    t0, t1 = (i + len(reference) // 4 for i in title)
    left = ink(reference[:t0], blank)
    right = ink(reference[t1 + 1:], blank)
    if left is None or right is None:
        return "the reference window shows no buttons beside its title"
    left_end = left[1] + 1  # after the icon
    right_len = len(reference) - (t1 + 1 + right[0])  # the buttons and the border
    free = bar[left_end:len(bar) - right_len]
    drawn = ink(free, blank)
    if drawn is None:
        return "no title is drawn"
    if free[drawn[0]:drawn[1] + 1] != reference[t0:t1 + 1]:
        return (f"the title is drawn {drawn[1] - drawn[0] + 1} pixels wide in a bar of "
                f"{len(bar)}, where the whole title is {t1 - t0 + 1} pixels wide")
    return None


class Desktop:
    """An X server with openbox on it; programs are started on it with start_program()."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="korvix-desktop-")
        self.procs = []
        self.program = None
        self.logs = []
        for sub in ("home", "run"):
            os.mkdir(os.path.join(self.dir, sub), 0o700)
        self.ini = os.path.join(self.dir, "korvix.ini")
        try:
            self._start_x()
            self._start_wm()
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
        for tool in ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import"):
            check(shutil.which(tool), f"{tool} is missing: scripts/setup-deps installs it")
        # -noreset: a server resets whenever its last client leaves (a tool that read a property
        # before the window manager connected), and drops a client that connects meanwhile.
        r, w = os.pipe()
        x = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24",
                              "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        self.procs.append(x)
        number = b""
        while not number.endswith(b"\n"):  # the number once it listens; nothing if it failed
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        check(number.strip().isdigit(), "Xvfb did not start")
        self.display = ":" + number.strip().decode()

    def _start_wm(self):
        self.wm = subprocess.Popen(["openbox"], env=self._env(), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.procs.append(self.wm)
        wait_for("the window manager", lambda: "window id" in self.xprop("-root",
                                                                          "_NET_SUPPORTING_WM_CHECK"))

    def start(self, argv, executable=None, env=None):
        """Starts a client of this desktop in the run's folder, its output kept for the report."""
        log = open(os.path.join(self.dir, f"output-{len(self.logs)}.log"), "w")
        self.logs.append(log.name)
        full_env = self._env()
        full_env.update(env or {})
        # Started as from a terminal: whatever this test was started with, a SIGHUP or SIGINT
        # is not ignored.
        p = subprocess.Popen(argv, executable=executable, env=full_env, cwd=self.dir, stdout=log,
                             stderr=subprocess.STDOUT, preexec_fn=_default_signals)
        log.close()
        self.procs.append(p)
        return p

    def start_program(self, program, simulator, ini_text=None, args=()):
        """Starts the program with the simulated instrument, as if installed in the run's folder
        (what it writes beside itself stays there), with `ini_text` as its INI when given; waits
        for its main window."""
        if ini_text is not None:
            with open(self.ini, "w") as f:
                f.write(ini_text)
        self.program = self.start([os.path.join(self.dir, "korvix"), *args], executable=program,
                                  env={"KORVIX_D2XX": simulator})
        wait_for("the main window", lambda: self.main)

    def end_program(self, sig):
        """Sends the program a signal and waits for its end; returns its exit status."""
        self.program.send_signal(sig)
        return self.program.wait(timeout=WAIT)

    def hold_wm(self):
        """Stops the window manager, as a busy desktop lags behind its clients: the X server goes
        on, and what the clients do meanwhile reaches the manager all at once in resume_wm()."""
        self.wm.send_signal(signal.SIGSTOP)

    def resume_wm(self):
        self.wm.send_signal(signal.SIGCONT)

    def close(self):
        """Ends every client, the window manager and the X server; returns the clients' output."""
        self.resume_wm()
        for p in reversed(self.procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(timeout=WAIT / 2)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        output = ""
        for name in self.logs:
            try:
                with open(name, errors="replace") as f:
                    output += f.read()
            except OSError:
                pass
        shutil.rmtree(self.dir, ignore_errors=True)
        return output

    # -- reading the desktop ------------------------------------------------------------------

    def run(self, *command):
        """Runs a tool on this desktop; its output, which it writes in UTF-8."""
        env = dict(self._env(), LC_ALL="C.UTF-8")
        r = subprocess.run(command, env=env, capture_output=True, encoding="utf-8",
                           errors="replace")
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

    def text_property(self, w, name):
        m = re.search(r'= "(.*)"', self.xprop("-id", hex(w), name))
        return re.sub(r"\\(.)", r"\1", m.group(1)) if m else ""

    def title(self, w):
        return self.text_property(w, "_NET_WM_NAME")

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

    def frame_extents(self, w):
        """The window manager's frame around the client area: left, right, top, bottom."""
        m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", self.xprop("-id", hex(w),
                                                                   "_NET_FRAME_EXTENTS"))
        return tuple(int(v) for v in m.groups()) if m else (0, 0, 0, 0)

    def size_hints(self, w):
        text = self.xprop("-id", hex(w), "WM_NORMAL_HINTS")
        def size(kind):
            m = re.search(kind + r" size: (\d+) by (\d+)", text)
            return (int(m.group(1)), int(m.group(2))) if m else None
        return size("minimum"), size("maximum")

    def shot(self):
        return Shot(self._env())

    def client_columns(self, w, x, y, width, height, shot=None):
        """Pixel columns of an area of a window's client area (client coordinates)."""
        wx, wy, _, _ = self.geometry(w)
        return (shot or self.shot()).columns(wx + x, wy + y, width, height)

    def title_bar(self, w, good=lambda bar: False):
        """The pixel columns of the title bar the window manager draws above a window, once it
        is `good` or no longer changes (a window just activated may still be drawn in its old
        colours)."""
        x, y, width, _ = self.geometry(w)
        left, right, top, _ = self.frame_extents(w)
        last = [None]

        def steady():
            now = self.shot().columns(x - left, y - top, left + width + right, top)
            same = now == last[0]
            last[0] = now
            return now if now and (same or good(now)) else None
        return wait_for("the title bar to be drawn", steady, step=0.05)

    def popups(self):
        """The menus and other pop-up windows shown (override-redirect windows on the root)."""
        tree = self.run("xwininfo", "-root", "-children")
        shown = []
        for w in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.M):
            info = self.run("xwininfo", "-id", w)
            if "Override Redirect State: yes" in info and "IsViewable" in info:
                shown.append(int(w, 16))
        return shown

    def unmapped(self, w):
        """Whether the X server shows the window no more (asked of the server itself: the window
        manager's lists may lag)."""
        return "IsViewable" not in self.run("xwininfo", "-id", hex(w))

    def describe(self):
        lines = []
        for w in self.stacking():
            lines.append(f"  {hex(w)} {self.title(w)!r} transient for "
                         f"{hex(self.transient_for(w) or 0)} {self.net_state(w).strip()}")
        return "stacking, bottom to top:\n" + "\n".join(lines)

    # -- acting -------------------------------------------------------------------------------

    def key(self, *keys):
        self.run("xdotool", "key", *keys)

    def click(self, w, x, y, repeat=1):
        self.run("xdotool", "mousemove", "--window", hex(w), str(x), str(y), "click", "--repeat",
                 str(repeat), "--delay", "80", "1")

    def fresh_window(self, before):
        """A window that was not in `before`, shown, titled and active (ready for the keys and
        clicks that follow), or None."""
        fresh = [w for w in self.stacking() if w not in before]
        if not fresh or not self.title(fresh[-1]) or self.active() != fresh[-1]:
            return None
        return fresh[-1] if "IsViewable" in self.run("xwininfo", "-id", hex(fresh[-1])) else None

    def new_window(self, before, what):
        """Waits for a window that was not in `before` to be shown, titled and active; returns
        it."""
        return wait_for(what, lambda: self.fresh_window(before))

    def gone(self, w, what):
        wait_for(what + " to close", lambda: w not in self.stacking())

    def open_with_key(self, keys, what):
        before = self.stacking()
        return act(what, lambda: self.key(*keys), lambda: self.fresh_window(before))

    def open_with_click(self, w, x, y, what, repeat=1):
        before = self.stacking()
        return act(what, lambda: self.click(w, x, y, repeat), lambda: self.fresh_window(before))

    def close_with_key(self, w, what, key="Escape"):
        """Closes the active window `w` with a key (Escape, or Return for a box's default)."""
        act(what + " to close", lambda: self.key(key) if self.active() == w else None,
            lambda: w not in self.stacking())

    def main_ready(self):
        """Waits until the main window has the focus and no other window is shown."""
        try:
            wait_for("the main window alone and active",
                     lambda: self.stacking() == [self.main] and self.active() == self.main)
        except Failure as f:
            raise Failure(f"{f}; active: {hex(self.active() or 0)}\n{self.describe()}")
