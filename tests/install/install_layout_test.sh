#!/usr/bin/env bash
# Installs a build with `cmake --install` into a scratch DESTDIR under an unusual prefix and
# checks the layout: every file in place (the manuals' folder share/korvix/ may hold more), the
# analyser's link relative, the program's RUNPATH reaching the bridge's folder and not the
# simulated instrument's, no driver library anywhere else, the desktop entries valid and
# naming installed programs, the icon a PNG of each theme size and an SVG, the udev rule, the
# copyright file and the example scripts as shipped, the manual pages compressed and naming the
# prefix they were installed under. Then, with the desktop's databases made for the prefix as
# the package's triggers make them, and the desktop's folders (XDG_DATA_DIRS, XDG_DATA_HOME,
# XDG_CONFIG_HOME...) pointing into the scratch folder only, xdg-mime names the type of a saved
# data file (by its name and by its content alone) and of a settings file, and names the
# program's desktop entry as the one that opens each.
#   install_layout_test.sh BUILD SOURCE
set -euo pipefail
build=$1 source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=/opt/korvix-layout-test
DESTDIR=$scratch cmake --install "$build" --prefix "$prefix" >/dev/null
root=$scratch$prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expected="bin/korvix f
bin/vynard l
lib/korvix/liblin_ftd2xx.so f
lib/korvix/simulator/libftd2xx.so f
lib/udev/rules.d/60-korvix.rules f
share/applications/korvix.desktop f
share/applications/vynard.desktop f
share/doc/korvix/copyright f
share/icons/hicolor/scalable/apps/korvix.svg f
share/man/man1/korvix.1.gz f
share/man/man1/vynard.1.gz f
share/mime/packages/korvix.xml f"
icon_sizes="16 22 24 32 48 64 128 256"
for size in $icon_sizes; do
  expected+=$'\n'"share/icons/hicolor/${size}x$size/apps/korvix.png f"
done
for example in "$source"/examples/*.py; do
  expected+=$'\n'"share/doc/korvix/examples/$(basename "$example") f"
done
# GNUInstallDirs may name another library folder (lib64, a multiarch one): read it back.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
expected=${expected//lib\/korvix/$libdir/korvix}
got=$(cd "$root" && find . \( -type f -o -type l \) -printf '%P %y\n' | grep -v '^share/korvix/' | sort)
[[ $got == "$(sort <<<"$expected")" ]] || fail "installed files:"$'\n'"$got"$'\n'"expected:"$'\n'"$expected"

[[ $(readlink "$root/bin/vynard") == korvix ]] || fail "bin/vynard is not a relative link to korvix"
runpath=$(readelf -d "$root/bin/korvix" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[[ $runpath == "\$ORIGIN/../$libdir/korvix" ]] || fail "the program's RUNPATH is '$runpath'"
[[ -z $(readelf -d "$root/$libdir/korvix/liblin_ftd2xx.so" | grep -E 'R(UN)?PATH') ]] ||
  fail "the bridge carries a search path"

for entry in korvix vynard; do
  file=$root/share/applications/$entry.desktop
  desktop-file-validate "$file" || fail "$entry.desktop does not validate"
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$file")
  [[ -e $root/bin/$exec_name ]] || fail "$entry.desktop starts '$exec_name', which is not installed"
  # The program starts its analyser interface under a name that begins with "vyn".
  analyser=no starts_analyser=no
  [[ $entry == vynard ]] && analyser=yes
  [[ ${exec_name,,} == vyn* ]] && starts_analyser=yes
  [[ $analyser == "$starts_analyser" ]] || fail "$entry.desktop starts '$exec_name', the wrong interface"
  icon=$(sed -n 's/^Icon=//p' "$file")
  [[ -f $root/share/icons/hicolor/48x48/apps/$icon.png ]] || fail "$entry.desktop's icon '$icon' is missing"
done

for size in $icon_sizes; do
  icon=$root/share/icons/hicolor/${size}x$size/apps/korvix.png
  got=$(python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read(24)
print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$icon")
  [[ $got == "${size}x$size" ]] || fail "the ${size}x$size icon is $got"
done
grep -q '<svg .*viewBox="0 0 48 48"' "$root/share/icons/hicolor/scalable/apps/korvix.svg" ||
  fail "the scalable icon is no SVG drawing"
for example in "$source"/examples/*.py; do
  cmp -s "$example" "$root/share/doc/korvix/examples/$(basename "$example")" ||
    fail "the example $(basename "$example") differs from examples/"
done
cmp -s "$root/lib/udev/rules.d/60-korvix.rules" "$source/data/udev/60-korvix.rules" ||
  fail "the udev rule differs from data/udev/60-korvix.rules"

cmp -s "$root/share/doc/korvix/copyright" "$source/data/debian/copyright" ||
  fail "the copyright file differs from data/debian/copyright"
for page in korvix vynard; do
  shown=$(MANWIDTH=200 man -l "$root/share/man/man1/$page.1.gz" 2>&1) || fail "man cannot show $page.1.gz"
  [[ $shown == *"KORVIX_D2XX=$prefix/$libdir/korvix/simulator/libftd2xx.so"* ]] ||
    fail "$page.1.gz does not name the simulated instrument under $prefix"
  [[ $shown == *"$prefix/lib/udev/rules.d/60-korvix.rules"* ]] || fail "$page.1.gz does not name the installed udev rule"
done

# --- the desktop: the program's file types and what opens them -------------------------------------
update-mime-database "$root/share/mime"
update-desktop-database "$root/share/applications"
desktop=$scratch/desktop
mkdir -p "$desktop/data" "$desktop/config"
cp "$source/fuzz/corpus/data_file/a1_d1_spectrum.kvd" "$desktop/capture.kvd"
cp "$desktop/capture.kvd" "$desktop/capture"
printf '[System]\nKorvix_INI_FILE=1\n' >"$desktop/settings.kvs"
# xdg-mime as a desktop without a desktop environment of its own runs it, on these folders only.
xdg_mime() {
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    XDG_DATA_DIRS="$root/share" XDG_DATA_HOME="$desktop/data" XDG_CONFIG_HOME="$desktop/config" \
    XDG_CONFIG_DIRS="$desktop/config" xdg-mime query "$@" 2>&1
}
# file  its type
for case in "capture.kvd application/x-korvix-data" "capture application/x-korvix-data" \
            "settings.kvs application/x-korvix-settings"; do
  file=${case% *} type=${case#* }
  got=$(xdg_mime filetype "$desktop/$file")
  [[ $got == "$type" ]] || fail "xdg-mime gives $file the type '$got', not $type"
  got=$(xdg_mime default "$type")
  [[ $got == korvix.desktop || $got == vynard.desktop ]] || fail "xdg-mime opens $type with '$got'"
done

((failures == 0)) && echo "install layout as expected under $prefix"
exit $((failures > 0))
