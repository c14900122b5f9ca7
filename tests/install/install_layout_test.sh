#!/usr/bin/env bash
# Installs a build with `cmake --install` into a scratch DESTDIR under an unusual prefix and
# checks the layout: every file in place (the manuals' folder share/korvix/ may hold more), the
# analyser's link relative, the program's RUNPATH reaching the bridge's folder and not the
# simulated instrument's, no driver library anywhere else, the desktop entries valid and
# naming installed programs, the icon a 48 x 48 PNG, the udev rule and the copyright file as
# shipped, the manual pages compressed and naming the prefix they were installed under.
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
share/icons/hicolor/48x48/apps/korvix.png f
share/man/man1/korvix.1.gz f
share/man/man1/vynard.1.gz f"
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

size=$(python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read(24)
print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else "not a PNG")' \
  "$root/share/icons/hicolor/48x48/apps/korvix.png")
[[ $size == 48x48 ]] || fail "the icon is $size"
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

((failures == 0)) && echo "install layout as expected under $prefix"
exit $((failures > 0))
