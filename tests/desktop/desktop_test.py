#!/usr/bin/env python3
"""Window checks under a real window manager (openbox on Xvfb), one case per run:

  desktop_test.py PROGRAM SIMULATOR CASE

CASE is one of the functions named in CASES. Each starts its own desktop and program."""

import sys
import time

from desktop import Desktop, Failure, check, wait_for

# A program INI with "Always On Top" on or off; the time base at 0.1 S/div and the trigger off,
# so that the recorder may open.
INI = ("[System]\nKorvix_INI_FILE=1\n[Common]\nOn_Top={on_top}\n[Scope]\n100mS=1\n"
       "[Trigger]\nOn=0\n")

# The settings and tool dialogs of the main window, by their shortcuts (or where to double-click
# in the main window).
DIALOGS = [
    ("ctrl+t", "Trigger Settings"),
    ("ctrl+g", "Generator Settings"),
    ("ctrl+x", "Advanced Settings"),
    ("ctrl+j", "Color Settings"),
    ("F2", "Serial Decoders"),
    ("F3", "LC Meter"),
    ("ctrl+F4", "FFT Settings"),
    ("ctrl+z", "Zero Calibration"),
    ("ctrl+F5", "NA Calibration"),
    ("ctrl+F6", "AA OSL Calibration"),
    ("dblclick:275,426", "the keypad (a double click on the generator's frequency)"),
]

# Windows opened from inside a dialog: the dialog's shortcut, where to click in it, and what
# opens. The clicks are on the dialogs' buttons (their places in the forms' layouts).
NESTED = [
    ("ctrl+j", (60, 22), "the colour picker of Color Settings"),
    ("ctrl+F5", (60, 106), "Load File of the NA calibration"),
    ("ctrl+F6", (60, 144), "Load File of the AA calibration"),
]


def owned_and_above(d, window, owner, what):
    """`window` is a transient of `owner` and stacked above it."""
    check(d.transient_for(window) == owner,
          f"{what}: WM_TRANSIENT_FOR is {hex(d.transient_for(window) or 0)}, not its opener "
          f"{hex(owner)}\n{d.describe()}")
    s = d.stacking()
    check(owner in s and window in s and s.index(window) > s.index(owner),
          f"{what} is not above its opener\n{d.describe()}")


def close_with_escape(d, window, what):
    d.key("Escape")
    d.gone(window, what)


def on_top_dialogs(d):
    """With "Always On Top", each dialog opens above the main window and is owned by it; the
    ones whose layout cannot grow have a fixed size."""
    d.main_ready()
    check("_NET_WM_STATE_ABOVE" in d.net_state(d.main), "the main window does not stay on top")
    failures = []
    for how, name in DIALOGS:
        if how.startswith("dblclick:"):
            x, y = how.split(":")[1].split(",")
            before = d.stacking()
            d.run("xdotool", "mousemove", "--window", hex(d.main), x, y, "click", "--repeat", "2",
                  "--delay", "80", "1")
            w = d.new_window(before, name)
        else:
            w = d.open_with_key([how], name)
        try:
            owned_and_above(d, w, d.main, name)
            low, high = d.size_hints(w)
            check(low is not None and low == high,
                  f"{name}: resizable (minimum {low}, maximum {high}), nothing in it can grow")
        except Failure as f:
            failures.append(str(f))
        close_with_escape(d, w, name)
        d.main_ready()
    check(not failures, "\n".join(failures))


def nested_windows(d):
    """A window opened from a dialog is owned by that dialog and above it; the dialog stays
    above the main window."""
    d.main_ready()
    failures = []
    for keys, (x, y), what in NESTED:
        opener = d.open_with_key([keys], what.split(" of ")[-1])
        inner = d.open_with_click(opener, x, y, what)
        try:
            owned_and_above(d, inner, opener, what)
            owned_and_above(d, opener, d.main, "its opener")
        except Failure as f:
            failures.append(str(f))
        close_with_escape(d, inner, what)
        close_with_escape(d, opener, "its opener")
        d.main_ready()
    check(not failures, "\n".join(failures))


def aa_question_owned(d):
    """The question asked when the measured AA calibration is left unsaved is owned by the
    calibration window and above it; after Yes the keyboard works in the main window."""
    d.main_ready()
    aa, box = open_measured_aa(d, owned=True)
    owned_and_above(d, box, aa, "the unsaved-calibration question")
    owned_and_above(d, aa, d.main, "the AA calibration")
    d.key("Return")  # Yes
    d.gone(aa, "the AA calibration")
    keyboard_works(d, "after the AA calibration closed with its question")


def open_measured_aa(d, owned=False):
    """Opens the AA calibration, measures Open, Short and 50 Ohm, and presses Escape until the
    question about the unsaved calibration comes (a standard still measuring makes Escape close
    the window instead: then it starts again). Returns the window and the question."""
    end = time.monotonic() + 5 * 60
    pause = 3.0  # one sweep of the simulated instrument; longer on a slow machine
    while time.monotonic() < end:
        aa = d.open_with_key(["ctrl+F6"], "AA OSL Calibration")
        if owned:  # where it is not, the clicks below would land on the main window
            owned_and_above(d, aa, d.main, "the AA calibration")
        for y in (22, 54, 86):
            d.click(aa, 60, y)
            time.sleep(pause)
        before = d.stacking()
        d.key("Escape")
        box = wait_for("the question or the window closing",
                       lambda: [w for w in d.stacking() if w not in before] or
                       (aa not in d.stacking() and ["closed"]))
        if box != ["closed"]:
            return aa, box[-1]
        pause *= 2
        d.main_ready()
    raise Failure("the AA calibration never finished measuring its three standards")


def recorder_question(d):
    """The Binary Recorder's "Stop recording?" is owned by the recorder and above it, and the
    recorder stays above the main window."""
    d.main_ready()
    main = d.main
    d.click(d.main, 608, 31)  # RUN (at 0.1 S/div, the trigger off: the recorder's conditions)
    d.click(d.main, 18, 7)  # the File menu
    time.sleep(1)
    # Binary Recorder (A1)...: the seventh item, after Open, Open Settings, Open AWG File, Save,
    # Save Settings and Export.
    before = d.stacking()
    d.key(*(["Down"] * 7), "Return")
    recorder = d.new_window(before, "the Binary Recorder")
    # The main window leaves "Always On Top" for the recorder as the same window: one made anew
    # would not own the windows opened from it.
    check(d.main == main, f"the main window was made anew: {hex(main)} became {hex(d.main)}")
    d.click(recorder, 56, 304)  # Start
    time.sleep(1)
    box = d.open_with_click(recorder, 160, 304, "the question whether to stop recording")
    owned_and_above(d, box, recorder, "Stop recording?")
    owned_and_above(d, recorder, d.main, "the Binary Recorder")
    d.key("Return")  # Yes: the recording stops
    d.gone(box, "the question")
    close_with_escape(d, recorder, "the Binary Recorder")


def keyboard_works(d, when):
    """Ctrl+T in the main window opens Trigger Settings."""
    d.main_ready()
    before = d.stacking()
    d.key("ctrl+t")
    try:
        t = d.new_window(before, "Trigger Settings from Ctrl+T " + when, limit=20)
    except Failure as f:
        raise Failure(f"the keyboard is dead in the main window {when}: {f}\n{d.describe()}")
    close_with_escape(d, t, "Trigger Settings")


def keyboard_after_calibrations(d):
    """After each calibration window closes, the keyboard works in the main window."""
    d.main_ready()
    for keys, name in [("ctrl+F5", "NA Calibration"), ("ctrl+F6", "AA OSL Calibration"),
                       ("ctrl+z", "Zero Calibration"), ("F3", "LC Meter")]:
        w = d.open_with_key([keys], name)
        close_with_escape(d, w, name)
        keyboard_works(d, f"after {name} closed")
    # The focus went astray in some of these closes only (a race with the window manager):
    # several of them.
    for attempt in range(5):
        aa, box = open_measured_aa(d)
        d.key("Return")  # Yes: leave without saving
        d.gone(aa, "the AA calibration")
        keyboard_works(d, "after the measured AA calibration closed with its question")


def minimise_together(d):
    """A dialog and its owner are minimised and restored together."""
    d.main_ready()
    w = d.open_with_key(["ctrl+t"], "Trigger Settings")
    # A request sent while the window manager still takes in the new dialog's hints may be
    # dropped, as a user's first click would be: it is asked again every few seconds.
    asked = [0.0]

    def minimised():
        if d.iconic(d.main):
            return True
        if time.monotonic() - asked[0] > 3:
            d.run("xdotool", "windowminimize", hex(w))
            asked[0] = time.monotonic()
        return False
    try:
        wait_for("the main window minimised with its dialog", minimised)
    except Failure as f:
        raise Failure(f"{f}\n{d.describe()}")
    d.run("xdotool", "windowactivate", hex(d.main))
    wait_for("both shown again", lambda: not d.iconic(d.main) and not d.iconic(w))
    close_with_escape(d, w, "Trigger Settings")


def compact_view_returns(d):
    """Compact view and back: the window is where it was."""
    d.main_ready()
    start = d.geometry(d.main)
    d.key("ctrl+q")
    wait_for("the compact view", lambda: d.geometry(d.main)[2] < start[2])
    d.key("ctrl+q")
    wait_for("the full view", lambda: d.geometry(d.main)[2] == start[2])
    # The window manager may take a moment to carry out the move.
    try:
        wait_for("the window back where it was", lambda: d.geometry(d.main)[:2] == start[:2],
                 limit=5)
    except Failure:
        raise Failure(f"the full view came back at {d.geometry(d.main)[:2]}, "
                      f"not where it was: {start[:2]}")


def start_question_centred(d):
    """The first start's question (the language) is centred on the main window."""
    box = wait_for("the language question",
                   lambda: [w for w in d.stacking() if w != d.main])[-1]
    owned_and_above(d, box, d.main, "the language question")
    mx, my, mw, mh = d.geometry(d.main)
    bx, by, bw, bh = d.geometry(box)
    dx = abs((bx + bw / 2) - (mx + mw / 2))
    dy = abs((by + bh / 2) - (my + mh / 2))
    # The main window's centre with or without its menu bar and title: within 40 pixels.
    check(dx <= 40 and dy <= 40,
          f"the language question at {bx},{by} ({bw}x{bh}) is not centred on the main window "
          f"at {mx},{my} ({mw}x{mh})")


CASES = {
    "OnTopDialogs": (on_top_dialogs, 1),
    "NestedWindows": (nested_windows, 1),
    "AaQuestion": (aa_question_owned, 1),
    "KeyboardAfterCalibrations": (keyboard_after_calibrations, 0),
    "MinimiseTogether": (minimise_together, 0),
    "RecorderQuestion": (recorder_question, 1),
    "CompactViewReturns": (compact_view_returns, 0),
    "StartQuestionCentred": (start_question_centred, None),
}


def main():
    program, simulator, case = sys.argv[1:4]
    test, on_top = CASES[case]
    d = Desktop(program, simulator, None if on_top is None else INI.format(on_top=on_top))
    failure = None
    try:
        test(d)
    except Failure as f:
        failure = str(f)
    finally:
        output = d.close()
    if failure is None and ("ERROR: AddressSanitizer" in output or "runtime error:" in output):
        failure = "the program reported an error"
    if failure is not None:
        print(f"FAILED {case}: {failure}\nThe program's output:\n{output}", file=sys.stderr)
        return 1
    print(f"passed {case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
