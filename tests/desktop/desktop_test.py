#!/usr/bin/env python3
"""Window checks under a real window manager (openbox on Xvfb), one case per run:

  desktop_test.py PROGRAM SIMULATOR BOXES CASE

PROGRAM is the program, SIMULATOR the simulated instrument's library, BOXES the helper that
shows message boxes as the program does (desktop_boxes). CASE is one of the names in CASES; each
starts its own desktop."""

import os
import signal
import sys

from desktop import (Desktop, Failure, act, check, ink, title_cut, wait_for, WAIT)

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

# The captions of the program's message boxes, English and Russian.
CAPTIONS = [
    ("Open AWG File", "Открыть файл генератора ПФ"),
    ("Open AWG file", "Открыть файл генератора ПФ"),
    ("AWG ", "Генератор ПФ"),
    ("Open", "Открыть"),
    ("Save", "Сохранить"),
    ("Open File", "Открытие файла"),
    ("Open Settings", "Открыть настройки"),
    ("Save Settings", "Сохранить настройки"),
    ("Save Image", "Сохранить изображение"),
    ("Save Text", "Сохранить текст"),
    ("Save CSV", "Сохранить CSV"),
    ("Save Row Binary (CH A1)", "Сохранить двоичные отсчёты (канал A1)"),
    ("Save Text For Row Binary", "Сохранить описание двоичных отсчётов"),
    ("Recorder File", "Файл самописца"),
    ("Binary Recorder", "Двоичный самописец"),
    ("Open Help File", "Открытие файла справки"),
    ("Open AA Calibration", "Открытие калибровки АА"),
    ("Save AA OSL Calibration", "Сохранение калибровки АА"),
    ("Open NA Calibration", "Открытие калибровки ИАЧХ"),
    ("Save NA Calibration", "Сохранение калибровки ИАЧХ"),
    ("Zero Calibration", "Калибровка нуля"),
    ("System Calibrate", "Системная калибровка"),
    ("ADC Calibration", "Калибровка АЦП"),
    ("Frequency Calibration", "Калибровка частоты"),
    ("USB Error - 2", "Ошибка USB - 2"),
    ("Warning", "Предупреждение"),
    ("Warning", "Внимание"),
    ("Error", "Ошибка"),
    ("korvix", "korvix"),
]

# The main window's design: its content below the menu bar, the control panel's width on its
# right, the generator panel's height below the plot and its margin.
DESIGN_CONTENT = (730, 455)
SCOPE_PANEL_WIDTH = 164
GENERATOR_PANEL_HEIGHT = 80
GENERATOR_MARGIN = 3

# The height of the Binary Recorder's window.
RECORDER_HEIGHT = 330

# The AA calibration's standards: where its buttons are clicked, and the top of the label that
# tells each one's state ("-", "Done", ...), in the window; the labels' left, width and height.
AA_STANDARDS = [(22, 15), (54, 47), (86, 79)]
AA_LABEL = (140, 260, 17)
# What a standard's label reads once it has measured.
AA_OUTCOMES = ("Done", "Input is overdriven", "Amplitude is low")
# Its progress bar and its "Open" button: left, top, width, height.
AA_PROGRESS = (10, 108, 390, 14)
AA_OPEN_BUTTON = (10, 10, 116, 25)


def owned_and_above(d, window, owner, what):
    """`window` is a transient of `owner` and stacked above it."""
    check(d.transient_for(window) == owner,
          f"{what}: WM_TRANSIENT_FOR is {hex(d.transient_for(window) or 0)}, not its opener "
          f"{hex(owner)}\n{d.describe()}")
    s = d.stacking()
    check(owner in s and window in s and s.index(window) > s.index(owner),
          f"{what} is not above its opener\n{d.describe()}")


def on_top_dialogs(d, tools):
    """With "Always On Top", each dialog opens above the main window and is owned by it; the
    ones whose layout cannot grow have a fixed size."""
    d.start_program(tools.program, tools.simulator, INI.format(on_top=1))
    d.main_ready()
    check("_NET_WM_STATE_ABOVE" in d.net_state(d.main), "the main window does not stay on top")
    failures = []
    for how, name in DIALOGS:
        if how.startswith("dblclick:"):
            x, y = how.split(":")[1].split(",")
            w = d.open_with_click(d.main, x, y, name, repeat=2)
        else:
            w = d.open_with_key([how], name)
        try:
            owned_and_above(d, w, d.main, name)
            low, high = d.size_hints(w)
            check(low is not None and low == high,
                  f"{name}: resizable (minimum {low}, maximum {high}), nothing in it can grow")
        except Failure as f:
            failures.append(str(f))
        d.close_with_key(w, name)
        d.main_ready()
    check(not failures, "\n".join(failures))


def nested_windows(d, tools):
    """A window opened from a dialog is owned by that dialog and above it; the dialog stays
    above the main window."""
    d.start_program(tools.program, tools.simulator, INI.format(on_top=1))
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
        d.close_with_key(inner, what)
        d.close_with_key(opener, "its opener")
        d.main_ready()
    check(not failures, "\n".join(failures))


def aa_question_owned(d, tools):
    """The question asked when the measured AA calibration is left unsaved is owned by the
    calibration window and above it; after Yes the keyboard works in the main window at once."""
    d.start_program(tools.program, tools.simulator, INI.format(on_top=1))
    d.main_ready()
    aa, box = open_measured_aa(d, tools, owned=True)
    owned_and_above(d, box, aa, "the unsaved-calibration question")
    owned_and_above(d, aa, d.main, "the AA calibration")
    leave_with_yes(d, aa, box, "the AA calibration")


def caption_enabled(d, w, x, y, width, height):
    """Whether a button's caption is drawn in the dark text of an enabled button (a disabled
    one's is light grey)."""
    darkest = min(max(column[i:i + 3]) for column in d.client_columns(w, x, y, width, height)
                  for i in range(0, len(column), 3))
    return darkest < 96


def aa_label_reads(d, tools, aa, top):
    """What the label of a standard reads once it has measured: "Done", or why it could not;
    None while it measures (a dash, or the seconds without data). Told by the width of its ink,
    which is each text's width in the program's font."""
    left, width, height = AA_LABEL
    columns = d.client_columns(aa, left, top, width, height)
    drawn = ink(columns, columns[-1])  # the label's right end is blank
    if drawn is None:
        return None
    for text in AA_OUTCOMES:
        if abs(drawn[1] - drawn[0] + 1 - tools.text_width(d, text)) <= 2:
            return text
    return None


def open_measured_aa(d, tools, owned=False):
    """Opens the AA calibration, measures Open, Short and 50 Ohm, each once the one before reads
    "Done", and presses Escape: the question about the unsaved calibration comes. (Where the
    instrument could not measure a standard, the window is closed and it starts anew.) Returns
    the window and the question."""
    def attempt():
        aa = d.open_with_key(["ctrl+F6"], "AA OSL Calibration")
        if owned:  # where it is not, the clicks below would land on the main window
            owned_and_above(d, aa, d.main, "the AA calibration")
        if not caption_enabled(d, aa, *AA_OPEN_BUTTON):
            # Opened before the instrument was there: its standards stay disabled.
            d.close_with_key(aa, "the AA calibration")
            return None
        for y, top in AA_STANDARDS:
            # The click took when the progress bar moves (a sweep started); the standard is
            # measured when its label reads "Done".
            bar = d.client_columns(aa, *AA_PROGRESS)
            act(f"the standard at {y} started", lambda: d.click(aa, 60, y),
                lambda: d.client_columns(aa, *AA_PROGRESS) != bar)
            try:
                outcome = wait_for(f"the standard at {y} measured",
                                   lambda: aa_label_reads(d, tools, aa, top), limit=5 * WAIT)
            except Failure as f:
                left, width, height = AA_LABEL
                columns = d.client_columns(aa, left, top, width, height)
                raise Failure(f"{f}: its label's ink spans {ink(columns, columns[-1])}; "
                              f"{[(t, tools.text_width(d, t)) for t in AA_OUTCOMES]}")
            if outcome != "Done":
                print(f"the standard at {y}: {outcome}; the calibration starts anew")
                d.close_with_key(aa, "the AA calibration")
                return None
        before = d.stacking()
        question = act("the question or the window closing",
                       lambda: d.key("Escape") if d.active() == aa else None,
                       lambda: [w for w in d.stacking() if w not in before] or
                       (aa not in d.stacking() and ["closed"]))
        return None if question == ["closed"] else (aa, question[-1])

    def measured():
        result = attempt()
        if result is None:
            d.main_ready()
        return result
    return wait_for("the AA calibration to measure its three standards", measured,
                    limit=10 * WAIT, step=1)


def leave_with_yes(d, window, box, what):
    """Answers the question with Yes, which closes the window it came from, while the window
    manager lags behind (held still until both windows are off the screen): it learns of the
    box's close when the window the box belonged to is gone already. The program must still give
    the keyboard back to the main window: the window manager makes it active, and a key sent at
    once is taken there."""
    wait_for("the question to be active", lambda: d.active() == box)
    d.hold_wm()
    try:
        d.key("Return")  # Yes
        wait_for(f"{what} to close", lambda: d.unmapped(box) and d.unmapped(window))
    finally:
        d.resume_wm()
    d.gone(window, what)
    keyboard_works_at_once(d, f"after {what} closed with its question")


def keyboard_works_at_once(d, when):
    """Right after a window closed: the main window becomes the active one, and Ctrl+T sent once
    then (not again: a key sent later could find the focus there only then) opens Trigger
    Settings from it."""
    try:
        wait_for("the main window to be active", lambda: d.active() == d.main)
    except Failure as f:
        raise Failure(f"the main window did not get the focus back {when}: {f}; active: "
                      f"{hex(d.active() or 0)}\n{d.describe()}")
    before = d.stacking()
    d.key("ctrl+t")
    try:
        t = d.new_window(before, "Trigger Settings from Ctrl+T " + when)
    except Failure as f:
        raise Failure(f"the keyboard is dead in the main window {when}: {f}; active: "
                      f"{hex(d.active() or 0)}\n{d.describe()}")
    owned_and_above(d, t, d.main, "Trigger Settings " + when)
    d.close_with_key(t, "Trigger Settings")
    d.main_ready()


def keyboard_after_calibrations(d, tools):
    """After each calibration window closes, the keyboard works in the main window at once."""
    d.start_program(tools.program, tools.simulator, INI.format(on_top=0))
    d.main_ready()
    for keys, name in [("ctrl+F5", "NA Calibration"), ("ctrl+F6", "AA OSL Calibration"),
                       ("ctrl+z", "Zero Calibration"), ("F3", "LC Meter")]:
        w = d.open_with_key([keys], name)
        d.close_with_key(w, name)
        keyboard_works_at_once(d, f"after {name} closed")
    aa, box = open_measured_aa(d, tools)
    leave_with_yes(d, aa, box, "the AA calibration")


def save_settings_dialog(d):
    """File > Save Settings...: the fifth item of the File menu (after Open, Open Settings, Open
    AWG File and Save); the keys only once the menu is open. Returns the file dialog."""
    def menu_item():
        menus = d.popups()
        act("the File menu", lambda: d.click(d.main, 18, 7), lambda: len(d.popups()) > len(menus))
        d.key(*(["Down"] * 5), "Return")
    before = d.stacking()
    return act("the Save Settings dialog", menu_item, lambda: d.fresh_window(before))


def keyboard_after_overwrite_question(d, tools):
    """A file dialog that closes right after its own "already exists. Replace?" question, while
    the window manager lags behind (it learns of the question's close when the dialog is gone
    too): the keyboard works in the main window at once, with no click. Then the same after the
    colour picker (Qt's own dialog) and its Color Settings closed."""
    d.start_program(tools.program, tools.simulator, INI.format(on_top=0))
    d.main_ready()
    path = os.path.join(d.dir, "settings.kvs")
    for attempt in ("a new file", "the same file again"):
        dialog = save_settings_dialog(d)
        before = d.stacking()
        d.key("ctrl+a")
        d.run("xdotool", "type", "--delay", "20", path)
        d.key("Return")
        if attempt == "a new file":
            wait_for("the settings file", lambda: os.path.exists(path))
            d.gone(dialog, "the Save Settings dialog")
            keyboard_works_at_once(d, "after the Save Settings dialog closed")
            os.utime(path, (0, 0))
            continue
        question = d.new_window(before, "the question whether to replace the file")
        owned_and_above(d, question, dialog, "the overwrite question")
        d.hold_wm()
        try:
            d.key("alt+y")  # Yes: the dialog closes with its question
            wait_for("the question and the dialog to close",
                     lambda: d.unmapped(question) and d.unmapped(dialog))
        finally:
            d.resume_wm()
        d.gone(dialog, "the Save Settings dialog")
        wait_for("the settings file written again", lambda: os.path.getmtime(path) > 0)
        keyboard_works_at_once(d, "after the overwrite question")
    # The colour picker of Color Settings, closed with Escape, then Color Settings itself.
    colors = d.open_with_key(["ctrl+j"], "Color Settings")
    picker = d.open_with_click(colors, *NESTED[0][1], NESTED[0][2])
    d.close_with_key(picker, "the colour picker")
    wait_for("Color Settings active again", lambda: d.active() == colors)
    d.close_with_key(colors, "Color Settings")
    keyboard_works_at_once(d, "after the colour picker and Color Settings closed")


def minimise_together(d, tools):
    """A dialog and its owner are minimised and restored together."""
    d.start_program(tools.program, tools.simulator, INI.format(on_top=0))
    d.main_ready()
    w = d.open_with_key(["ctrl+t"], "Trigger Settings")
    # A request sent while the window manager still takes in the new dialog's hints may be
    # dropped, as a user's first click would be: it is asked again.
    try:
        act("the main window minimised with its dialog",
            lambda: d.run("xdotool", "windowminimize", hex(w)), lambda: d.iconic(d.main))
    except Failure as f:
        raise Failure(f"{f}\n{d.describe()}")
    act("both shown again", lambda: d.run("xdotool", "windowactivate", hex(d.main)),
        lambda: not d.iconic(d.main) and not d.iconic(w))
    wait_for("the dialog active again", lambda: d.active() == w)
    d.close_with_key(w, "Trigger Settings")


def recorder_question(d, tools):
    """The Binary Recorder's "Stop recording?" is owned by the recorder and above it, and the
    recorder stays above the main window."""
    d.start_program(tools.program, tools.simulator, INI.format(on_top=1))
    d.main_ready()
    main = d.main
    recorder = open_recorder(d)
    # The main window leaves "Always On Top" for the recorder as the same window: one made anew
    # would not own the windows opened from it.
    check(d.main == main, f"the main window was made anew: {hex(main)} became {hex(d.main)}")
    # Start, then Stop: Stop asks only while it records, and Start is disabled then, so both are
    # pressed again until the question comes.
    def start_and_stop():
        d.click(recorder, 56, 304)
        d.click(recorder, 160, 304)
    before = d.stacking()
    box = act("the question whether to stop recording", start_and_stop,
              lambda: d.fresh_window(before))
    owned_and_above(d, box, recorder, "Stop recording?")
    owned_and_above(d, recorder, d.main, "the Binary Recorder")
    d.close_with_key(box, "the question", key="Return")  # Yes: the recording stops
    d.close_with_key(recorder, "the Binary Recorder")


def open_recorder(d):
    """RUN (at 0.1 S/div, the trigger off: the recorder's conditions), then File > Binary
    Recorder (A1)...; returns the recorder. Where RUN was not pressed, the menu says so in a box:
    it is closed and both are done again."""
    def menu_item():
        # The seventh item of the File menu, after Open, Open Settings, Open AWG File, Save,
        # Save Settings and Export; the keys only once the menu is open.
        menus = d.popups()
        act("the File menu", lambda: d.click(d.main, 18, 7), lambda: len(d.popups()) > len(menus))
        d.key(*(["Down"] * 7), "Return")

    def opened():
        before = d.stacking()
        d.click(d.main, 608, 31)  # RUN
        window = act("the Binary Recorder or its refusal", menu_item,
                     lambda: d.fresh_window(before))
        # The box that refuses it has the same title, and a few lines of text.
        if d.title(window) == "Binary Recorder" and d.geometry(window)[3] > RECORDER_HEIGHT / 2:
            return window
        d.close_with_key(window, "the refusal")
        d.main_ready()
        return None
    return wait_for("the Binary Recorder", opened, step=0)


def compact_view_returns(d, tools):
    """Compact view and back: the window is where it was."""
    d.start_program(tools.program, tools.simulator, INI.format(on_top=0))
    d.main_ready()
    start = d.geometry(d.main)
    # The key toggles: it is sent once to the active main window, and its effect waited for.
    d.key("ctrl+q")
    wait_for("the compact view", lambda: d.geometry(d.main)[2] < start[2])
    d.main_ready()
    d.key("ctrl+q")
    wait_for("the full view", lambda: d.geometry(d.main)[2] == start[2])
    try:
        wait_for("the window back where it was", lambda: d.geometry(d.main)[:2] == start[:2])
    except Failure:
        raise Failure(f"the full view came back at {d.geometry(d.main)[:2]}, "
                      f"not where it was: {start[:2]}")


def layout_fills_the_window(d, tools):
    """In the full and the compact view, with and without the generator panel, in both languages,
    the form's panels reach the edges of the window's client area: nothing of the window shows
    between them. The plot's border colour runs from its top row to the client area's last row
    (and, in the compact view, from its left column to the last); the generator panel, where it
    is shown, ends with the same margin it begins with. (The light strip below the window is the
    window manager's resize handle, part of its frame.) Each view is polled for until it is
    drawn so."""
    failures = []

    def drawn(view, checks):
        try:
            wait_for(view, lambda: all(a() == b() for _, a, b in checks()))
        except Failure:
            failures.extend(f"{view}: {what}" for what, a, b in checks() if a() != b())

    for language in ("English", "Russian"):
        for generator in (1, 0):
            view = f"{language}, generator panel {'shown' if generator else 'hidden'}"
            ini = (f"[System]\nKorvix_INI_FILE=1\n[Common]\nRussian={int(language == 'Russian')}\n"
                   f"English={int(language == 'English')}\nGenerator={generator}\n")
            d.start_program(tools.program, tools.simulator, ini)
            d.main_ready()
            main = d.main
            _, _, width, height = d.geometry(main)
            menu = height - DESIGN_CONTENT[1]
            plot = DESIGN_CONTENT[0] - SCOPE_PANEL_WIDTH
            plot_bottom = height - (GENERATOR_PANEL_HEIGHT if generator else 0)

            def rows(top, count, w):
                return lambda: d.client_columns(main, 0, top, w, count)

            def full():
                checks = [("the plot's last row is not its border", rows(plot_bottom - 1, 1, plot),
                           rows(menu, 1, plot))]
                if generator:
                    checks.append(("the generator panel does not end with its margin",
                                   rows(height - GENERATOR_MARGIN, GENERATOR_MARGIN, plot),
                                   rows(plot_bottom, GENERATOR_MARGIN, plot)))
                return checks
            drawn(f"{view}, full view ({width}x{height})", full)

            d.key("ctrl+q")  # a toggle: sent once to the active main window, its effect awaited
            wait_for("the compact view", lambda: d.geometry(main)[2] < width)
            _, _, cw, ch = d.geometry(main)

            def compact():
                return [("the plot's last row is not its border", rows(ch - 1, 1, cw),
                         rows(menu, 1, cw)),
                        ("the plot's last column is not its border",
                         lambda: d.client_columns(main, cw - 1, menu, 1, ch - menu),
                         lambda: d.client_columns(main, 0, menu, 1, ch - menu))]
            drawn(f"{view}, compact view ({cw}x{ch})", compact)
            check(d.end_program(signal.SIGTERM) == 0, "the program did not close cleanly")
    check(not failures, "\n".join(failures))


def language_question(d):
    """The first start's question (the language), once it is shown."""
    return wait_for("the language question",
                    lambda: [w for w in d.stacking() if w != d.main and d.title(w)])[-1]


def start_question_centred(d, tools):
    """The first start's question (the language) is centred on the main window."""
    d.start_program(tools.program, tools.simulator)
    box = language_question(d)
    owned_and_above(d, box, d.main, "the language question")
    mx, my, mw, mh = d.geometry(d.main)
    bx, by, bw, bh = d.geometry(box)
    dx = abs((bx + bw / 2) - (mx + mw / 2))
    dy = abs((by + bh / 2) - (my + mh / 2))
    # The main window's centre with or without its menu bar and title: within 40 pixels.
    check(dx <= 40 and dy <= 40,
          f"the language question at {bx},{by} ({bw}x{bh}) is not centred on the main window "
          f"at {mx},{my} ({mw}x{mh})")


def read_ini(d):
    with open(d.ini, encoding="utf-8", errors="replace") as f:
        return f.read()


def start_question_asked_again(d, tools):
    """A SIGTERM or SIGHUP while the first start's question is shown closes the program with its
    settings saved, but with no language in them: the next start asks again. An answer is kept."""
    for sig in (signal.SIGTERM, signal.SIGHUP):
        d.start_program(tools.program, tools.simulator)
        language_question(d)
        status = d.end_program(sig)
        check(status == 0, f"{sig.name} during the question: exit status {status}")
        ini = read_ini(d)
        check("X_Pos=" in ini, f"{sig.name} during the question: the settings were not saved\n{ini}")
        for key in ("English=", "Russian=", "Korvix_INI_FILE="):
            check(key not in ini, f"{sig.name} during the question: {key} written\n{ini}")
    d.start_program(tools.program, tools.simulator)
    box = language_question(d)
    d.close_with_key(box, "the language question", key="Return")  # OK: English
    d.main_ready()
    check(d.end_program(signal.SIGTERM) == 0, "SIGTERM after the answer: not a clean close")
    ini = read_ini(d)
    check("English=1" in ini and "Korvix_INI_FILE=1" in ini, f"the answer was not kept\n{ini}")


def box_titles(d, tools):
    """Every message box of the program, in both languages, is wide enough for its whole title
    in the window manager's title bar: the title drawn in the box's bar is the title drawn in
    the bar of a wide window. The boxes have a one-letter text, the narrowest they can be; one
    is the program's own, the box of a generator program it cannot find."""
    failures = []

    def compare(box, reference_bar, caption):
        visible = d.text_property(box, "_NET_WM_VISIBLE_NAME")
        if visible and visible != caption:
            failures.append(f"{caption!r}: the window manager shows it as {visible!r}")
        wrong = title_cut(d.title_bar(box, lambda bar: not title_cut(bar, reference_bar)),
                          reference_bar)
        if wrong:
            failures.append(f"{caption!r} ({d.geometry(box)[2]} pixels wide): {wrong}")

    def helper_main():
        return [w for w in d.stacking() if d.title(w) == "Boxes"]

    def next_window(what):
        return wait_for(what, lambda: d.fresh_window(helper_main()))

    for index, language in enumerate(("english", "russian")):
        captions = list(dict.fromkeys(c[index] for c in CAPTIONS))  # each caption once
        args = [tools.boxes, language]
        for caption in captions:
            args += [caption, "x"]
        client = d.start(args)
        wait_for("the helper's main window", helper_main)
        for caption in captions:
            reference = next_window(f"the reference for {caption!r}")
            bar = d.title_bar(reference)
            d.close_with_key(reference, "the reference")
            box = next_window(f"the box {caption!r}")
            compare(box, bar, caption)
            d.close_with_key(box, f"the box {caption!r}")
        check(client.wait(timeout=WAIT) == 0, "desktop_boxes failed")

    # The program's own box: a generator program named on the command line that is not there.
    for language, caption in (("0", "Open AWG file"), ("1", "Открыть файл генератора ПФ")):
        reference_client = d.start([tools.boxes, "--reference", caption])
        wait_for("the helper's main window", helper_main)
        reference = next_window(f"the reference for {caption!r}")
        bar = d.title_bar(reference)
        d.close_with_key(reference, "the reference")
        reference_client.wait(timeout=WAIT)
        ini = f"[System]\nKorvix_INI_FILE=1\n[Common]\nRussian={language}\nEnglish={1 - int(language)}\n"
        d.start_program(tools.program, tools.simulator, ini, args=["/a.kvg"])
        box = wait_for("the program's box", lambda: d.fresh_window([d.main]))
        compare(box, bar, caption)
        d.close_with_key(box, "the program's box")
        check(d.end_program(signal.SIGTERM) == 0, "the program did not close cleanly")
    check(not failures, "titles cut short:\n" + "\n".join(failures))


class Tools:
    def __init__(self, program, simulator, boxes):
        self.program, self.simulator, self.boxes = program, simulator, boxes
        self.widths = {}

    def text_width(self, d, text):
        """The width of a text in the program's font (asked of desktop_boxes once per text)."""
        if text not in self.widths:
            self.widths[text] = int(d.run(self.boxes, "--text-width", text).split()[-1])
        return self.widths[text]


CASES = {
    "OnTopDialogs": on_top_dialogs,
    "NestedWindows": nested_windows,
    "AaQuestion": aa_question_owned,
    "KeyboardAfterCalibrations": keyboard_after_calibrations,
    "KeyboardAfterOverwriteQuestion": keyboard_after_overwrite_question,
    "MinimiseTogether": minimise_together,
    "RecorderQuestion": recorder_question,
    "CompactViewReturns": compact_view_returns,
    "StartQuestionCentred": start_question_centred,
    "StartQuestionAskedAgain": start_question_asked_again,
    "BoxTitles": box_titles,
    "LayoutFillsTheWindow": layout_fills_the_window,
}


def main():
    program, simulator, boxes, case = sys.argv[1:5]
    d = Desktop()
    failure = None
    try:
        CASES[case](d, Tools(program, simulator, boxes))
    except Failure as f:
        failure = str(f)
    finally:
        output = d.close()
    if failure is None and ("ERROR: AddressSanitizer" in output or "runtime error:" in output):
        failure = "a program reported an error"
    if failure is not None:
        print(f"FAILED {case}: {failure}\nThe programs' output:\n{output}", file=sys.stderr)
        return 1
    print(f"passed {case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
