#!/usr/bin/env python3
"""Checks the instrument's udev rule by reading it the way udev does, for a table of devices.

Each line is parsed into its match and assignment keys (an unknown key, operator or stray text
fails the test), then every device of the table runs through the lines in order, with GOTO and
LABEL: the family's instruments get TAG+="uaccess", MODE="0660", GROUP="plugdev" and
ENV{ID_MM_DEVICE_IGNORE}="1" (ModemManager keeps away), and every other device (another FTDI adaptor, another vendor, the chip's interfaces and tty, a removal) is
left untouched. Where the machine's udevadm has `verify`, the file must pass it too.

Then udev itself runs the rule (`udevadm test`) for a device's "add", "bind" and "change" in
turn, as the kernel sends them when the instrument is plugged in and re-read: the family's
instruments carry the property and the tag from each event (udev keeps tags from one event to
the next, but not properties), another FTDI adaptor neither. udevadm runs in a mount namespace
of its own (a user namespace when not root) where /sys is a small made-up tree holding the one
device, the rule folders hold only this rule, and /run and /dev are empty: nothing of the
machine is read or written. Exit 77 (skipped) when no namespace can be made and the table
passed.

    udev_rule_test.py RULES_FILE
"""
import fnmatch
import os
import re
import shutil
import subprocess
import sys
import tempfile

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
    ("analyser bound to its driver", device("Vynard", action="bind"), GRANTED),
    ("analyser re-read", device("Vynard", action="change"), GRANTED),
    ("oscilloscope removed", device("Digital Oscilloscope Korvix", action="remove"), UNTOUCHED),
    ("another FTDI adaptor", device("FT232R USB UART"), UNTOUCHED),
    ("an older model's string", device("Digital Oscilloscope Korv"), UNTOUCHED),
    ("a longer product string", device("Vynard Mini Clone"), UNTOUCHED),
    ("the family's string on another vendor", device("Vynard", vendor="1234"), UNTOUCHED),
    ("the chip's interface", device("Vynard", devtype="usb_interface"), UNTOUCHED),
    ("the chip's serial port", device("Vynard", subsystem="tty", devtype=None), UNTOUCHED),
]


EVENTS = ["add", "bind", "change"]
# device  product string  whether it is granted
UDEVADM_CASES = [
    ("the oscilloscope", "Digital Oscilloscope Korvix", True),
    ("the analyser", "Vynard", True),
    ("another FTDI adaptor", "FT232R USB UART", False),
]
DEVICE_PATH = "devices/pci0000:00/0000:00:14.0/usb1/1-1"
# Runs in the namespace: the made-up /sys, this rule alone, empty /run and /dev; then each event.
NAMESPACE_SCRIPT = """set -e
mount --bind "$1/sys" /sys
mount -t tmpfs none /run
mount -t tmpfs none /dev
for d in /etc/udev/rules.d /lib/udev/rules.d /usr/lib/udev/rules.d /usr/local/lib/udev/rules.d; do
  [ ! -d "$d" ] || mount --bind "$1/rules" "$d"
done
shift
for action in "$@"; do
  echo "=== $action"
  udevadm test --action="$action" "/sys/%s" 2>/dev/null
done
""" % DEVICE_PATH


def make_sysfs(top, product):
    """A /sys with one USB device of the FTDI vendor and the product string."""
    device = os.path.join(top, "sys", DEVICE_PATH)
    bus = os.path.join(top, "sys", "bus", "usb")
    os.makedirs(device)
    os.makedirs(os.path.join(bus, "devices"))
    os.symlink(os.path.relpath(bus, device), os.path.join(device, "subsystem"))
    os.symlink(os.path.relpath(device, os.path.join(bus, "devices")), os.path.join(bus, "devices", "1-1"))
    files = {"idVendor": "0403", "idProduct": "6001", "product": product,
             "uevent": "MAJOR=189\nMINOR=1\nDEVNAME=bus/usb/001/002\nDEVTYPE=usb_device\n"
                       "DRIVER=usb\nPRODUCT=403/6001/600\nBUSNUM=001\nDEVNUM=002"}
    for name, text in files.items():
        with open(os.path.join(device, name), "w", encoding="utf-8") as f:
            f.write(text + "\n")


def udevadm_events(rules_path, product):
    """The properties udev gives the device at each event, or None when no namespace could be
    made (the reason printed)."""
    with tempfile.TemporaryDirectory() as top:
        make_sysfs(top, product)
        os.makedirs(os.path.join(top, "rules"))
        shutil.copy(rules_path, os.path.join(top, "rules"))
        unshare = ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-r", "-m"]
        env = dict(os.environ, SYSTEMD_DEVICE_VERIFY_SYSFS="0")  # the made-up /sys is no sysfs
        run = subprocess.run(unshare + ["sh", "-c", NAMESPACE_SCRIPT, "sh", top] + EVENTS,
                             capture_output=True, text=True, env=env, timeout=60)
    if run.returncode != 0 and not run.stdout:
        print("SKIP udevadm test: no mount namespace:", run.stderr.strip())
        return None
    events, current = {}, None
    for line in run.stdout.splitlines():
        if line.startswith("=== "):
            current = events.setdefault(line[4:], {})
        elif current is not None and "=" in line:
            key, value = line.split("=", 1)
            current[key] = value
    return events


def udevadm_failures(rules_path):
    """What udev itself does wrong with the rule; None when it could not be run."""
    failures = []
    for name, product, granted in UDEVADM_CASES:
        events = udevadm_events(rules_path, product)
        if events is None:
            return None
        for action in EVENTS:
            properties = events.get(action)
            if not properties or properties.get("ACTION") != action:
                failures.append(f"udevadm test, {name}, {action}: no result ({properties})")
                continue
            ignored = properties.get("ID_MM_DEVICE_IGNORE") == "1"
            tagged = "uaccess" in properties.get("CURRENT_TAGS", "").split(":")
            if (ignored, tagged) != (granted, granted):
                failures.append(f"udevadm test, {name}, {action}: ID_MM_DEVICE_IGNORE "
                                f"{'set' if ignored else 'not set'}, tag uaccess "
                                f"{'set' if tagged else 'not set'}")
    return failures


def main():
    path = sys.argv[1]
    rules = parse(path)
    failures = []
    for name, dev, expected in CASES:
        got = run(rules, dev)
        if got != expected:
            failures.append(f"{name}: expected {expected}, got {got}")
    udevadm = shutil.which("udevadm")
    if not udevadm:
        failures.append("udevadm is not installed (package udev: scripts/setup-deps --all)")
    elif subprocess.run([udevadm, "verify", "--help"], capture_output=True).returncode == 0:
        verify = subprocess.run([udevadm, "verify", path], capture_output=True, text=True)
        if verify.returncode != 0:
            failures.append("udevadm verify: " + verify.stdout + verify.stderr)
    udev_failures = udevadm_failures(path) if udevadm else []
    failures += udev_failures or []
    for f in failures:
        print("FAIL", f)
    if not failures:
        print(f"{len(CASES)} devices as read, {len(UDEVADM_CASES)} devices' events as udev runs them: as expected")
    if udev_failures is None and not failures:
        return 77
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
