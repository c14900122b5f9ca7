#!/usr/bin/env bash
# Installs a build with `cmake --install` into a scratch DESTDIR under the prefix /usr, runs the
# installed program there as root (as users do after a permissions error; in a user namespace
# when the test is not root) against the installed simulated instrument, with a generator
# program on its command line, and closes it with SIGTERM. Then nothing under the install may
# have changed: the settings (korvix.ini) and the generator program's listing (kvg.lst) are in
# root's $XDG_CONFIG_HOME/korvix/, and the INI was saved there.
#   installed_as_root_test.sh BUILD SOURCE      (exit 77: cannot run as root here)
set -euo pipefail
build=$1 source=$2
wait_s=60  # the longest wait for each step, polled
scratch=$(mktemp -d)
pid=
cleanup() {
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
poll() {
  local end=$((SECONDS + wait_s))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

as_root=()
if (($(id -u) != 0)); then
  unshare --user --map-root-user true 2>/dev/null || { echo "SKIP: not root, and no user namespace"; exit 77; }
  as_root=(unshare --user --map-root-user)
fi

root=$scratch/install
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
program=$root/usr/bin/korvix
simulator=$(echo "$root"/usr/lib*/korvix/simulator/libftd2xx.so)
[[ -x $program && -f $simulator ]] || fail "the install has no program or no simulated instrument"
before=$(cd "$root" && find . -printf '%p %y %s %T@ %m\n' | sort)

home=$scratch/home
config=$home/.config
mkdir -p "$config/korvix" "$home/run"
chmod 700 "$home/run"
# A recognised INI (no first-start question), which the close writes again.
printf '[System]\nKorvix_INI_FILE=1\n' >"$config/korvix/korvix.ini"
touch -d '2001-01-01' "$config/korvix/korvix.ini"
env -u KORVIX_INI -u KORVIX_FPGA_IMAGE HOME="$home" XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$home/run" \
  XDG_DATA_HOME="$home/data" QT_QPA_PLATFORM=offscreen KORVIX_D2XX="$simulator" \
  "${as_root[@]}" "$program" "$source/tests/files/awg/sine.kvg" >"$scratch/out" 2>&1 &
pid=$!

# The listing is written while the program starts, wherever it keeps its files.
listing_written() { [[ -n $(find "$config" "$root" -name kvg.lst) ]] || ! kill -0 "$pid" 2>/dev/null; }
poll listing_written || fail "no generator listing after $wait_s s"
kill -TERM "$pid" 2>/dev/null || true
ended() { ! kill -0 "$pid" 2>/dev/null; }
poll ended || fail "the program did not close on SIGTERM: $(cat "$scratch/out")"
pid=

after=$(cd "$root" && find . -printf '%p %y %s %T@ %m\n' | sort)
[[ $before == "$after" ]] || fail "the program changed its install:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
[[ -f $config/korvix/kvg.lst ]] || fail "no kvg.lst in $config/korvix/"
[[ $(find "$config/korvix/korvix.ini" -newermt '2001-01-02') ]] || fail "the INI in $config/korvix/ was not saved"
echo "the installed program, run as root, left its install as it was and kept its files in \$XDG_CONFIG_HOME/korvix/"
