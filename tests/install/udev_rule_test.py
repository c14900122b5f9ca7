#!/usr/bin/env python3
"""Checks the instrument's udev rule by reading it the way udev does, for a table of devices.

Each line is parsed into its match and assignment keys (an unknown key, operator or stray text
fails the test), then every device of the table runs through the lines in order, with GOTO and
LABEL: the family's instruments get TAG+="uaccess", MODE="0660", GROUP="plugdev" and
ENV{ID_MM_DEVICE_IGNORE}="1" (ModemManager keeps away), and every other device (another FTDI adaptor, another vendor, the chip's interfaces and tty, a removal) is
left untouched. Where the machine's udevadm has `verify`, the file must pass it too.

    udev_rule_test.py RULES_FILE
"""
import fnmatch
import re
import shutil
import subprocess
import sys

KEY = re.compile(r'\s*([A-Z]+)(?:\{([^}]*)\})?\s*(==|!=|\+=|-=|:=|=)\s*"((?:[^"\\]|\\.)*)"\s*(,|$)')
MATCH_KEYS = {"ACTION", "SUBSYSTEM", "ENV", "ATTR"}
ASSIGN_KEYS = {"TAG", "MODE", "GROUP", "ENV", "GOTO", "LABEL"}


def parse(path):
    rules = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            keys, pos = [], 0
            while pos < len(line):
                m = KEY.match(line, pos)
                if not m:
                    raise SystemExit(f"{path}:{number}: cannot read from: {line[pos:]}")
                name, attr, op, value, _ = m.groups()
                matching = op in ("==", "!=")
                if name not in (MATCH_KEYS if matching else ASSIGN_KEYS):
                    raise SystemExit(f"{path}:{number}: unexpected key {name} {op}")
                keys.append((name, attr, op, value))
                pos = m.end()
            rules.append((number, keys))
    return rules


def matches(pattern, value):
    return value is not None and any(fnmatch.fnmatchcase(value, p) for p in pattern.split("|"))


def device_value(device, name, attr):
    if name in ("ACTION", "SUBSYSTEM"):
        return device[name.lower()]
    return device["env" if name == "ENV" else "attrs"].get(attr)


def run(rules, device):
    labels = {v: i for i, (_, keys) in enumerate(rules) for (n, _, _, v) in keys if n == "LABEL"}
    result = {"tags": set(), "mode": None, "group": None, "env": {}}
    i = 0
    while i < len(rules):
        _, keys = rules[i]
        i += 1
        ok = all(matches(v, device_value(device, n, a)) == (op == "==")
                 for n, a, op, v in keys if op in ("==", "!="))
        if not ok:
            continue
        for name, attr, op, value in keys:
            if name == "TAG" and op == "+=":
                result["tags"].add(value)
            elif name == "ENV" and op == "=":
                result["env"][attr] = value
            elif name in ("MODE", "GROUP"):
                result[name.lower()] = value
            elif name == "GOTO":
                if value not in labels:
                    raise SystemExit(f"GOTO to a missing LABEL {value}")
                i = labels[value]
                break
    return result


def device(product, action="add", vendor="0403", subsystem="usb", devtype="usb_device"):
    return {"action": action, "subsystem": subsystem, "env": {"DEVTYPE": devtype},
            "attrs": {"idVendor": vendor, "product": product}}


GRANTED = {"tags": {"uaccess"}, "mode": "0660", "group": "plugdev", "env": {"ID_MM_DEVICE_IGNORE": "1"}}
UNTOUCHED = {"tags": set(), "mode": None, "group": None, "env": {}}
CASES = [
    ("oscilloscope plugged in", device("Digital Oscilloscope Korvix"), GRANTED),
    ("analyser plugged in", device("Vynard"), GRANTED),
    ("analyser re-read", device("Vynard", action="change"), GRANTED),
    ("oscilloscope removed", device("Digital Oscilloscope Korvix", action="remove"), UNTOUCHED),
    ("another FTDI adaptor", device("FT232R USB UART"), UNTOUCHED),
    ("an older model's string", device("Digital Oscilloscope Korv"), UNTOUCHED),
    ("a longer product string", device("Vynard Mini Clone"), UNTOUCHED),
    ("the family's string on another vendor", device("Vynard", vendor="1234"), UNTOUCHED),
    ("the chip's interface", device("Vynard", devtype="usb_interface"), UNTOUCHED),
    ("the chip's serial port", device("Vynard", subsystem="tty", devtype=None), UNTOUCHED),
]


def main():
    path = sys.argv[1]
    rules = parse(path)
    failures = []
    for name, dev, expected in CASES:
        got = run(rules, dev)
        if got != expected:
            failures.append(f"{name}: expected {expected}, got {got}")
    udevadm = shutil.which("udevadm")
    if udevadm and subprocess.run([udevadm, "verify", "--help"], capture_output=True).returncode == 0:
        verify = subprocess.run([udevadm, "verify", path], capture_output=True, text=True)
        if verify.returncode != 0:
            failures.append("udevadm verify: " + verify.stdout + verify.stderr)
    for f in failures:
        print("FAIL", f)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} devices as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
