#!/usr/bin/env bash
# The package of one commit is the same file wherever it is built: the sources as they are,
# committed in a git repository of their own, are cloned into two folders of different depth
# and name; each clone is configured and its package built (without the GUI, so the cost stays
# small; with Debian's flags, as the package is built) with no compiler cache, which would hand
# the second build the first one's objects. The two .deb files and the two -dbgsym .ddeb files
# must be byte for byte the same; when they are not, the files inside that differ are named.
#   package_reproducible_test.sh SOURCE SCRATCH_PARENT   (exit 77: the sources are not a git checkout)
set -euo pipefail
source=$1
. "$(dirname "$0")/package_test_setup.sh"
package_test_setup package_reproducible "$source" "$2"

origin=$scratch/origin
sources_repository "$source" "$origin"

# The package of a clone at CLONE, built in CLONE/build; prints the folder of its packages.
package() {
  local clone=$1 build=$1/build
  git clone -q "$origin" "$clone"
  env -u SOURCE_DATE_EPOCH CCACHE_DISABLE=1 cmake -S "$clone" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DKORVIX_GUI=OFF -DKORVIX_TESTS=OFF >/dev/null
  env -u SOURCE_DATE_EPOCH CCACHE_DISABLE=1 cmake --build "$build" --target korvix_bridge korvix_sim >/dev/null
  (cd "$build" && env -u SOURCE_DATE_EPOCH cpack -B "$build/out" >"$build/cpack.log" 2>&1) ||
    { cat "$build/cpack.log" >&2; return 1; }
  echo "$build/out"
}
one=$(package "$scratch/one")
two=$(package "$scratch/second/clone")

# The files inside two packages that differ, one a line.
differences() {
  local a=$scratch/a b=$scratch/b
  rm -rf "$a" "$b"
  dpkg-deb --raw-extract "$1" "$a"
  dpkg-deb --raw-extract "$2" "$b"
  diff -rq --no-dereference "$a" "$b" | sed "s|$scratch/[ab]/||g" || true
  dpkg-deb --fsys-tarfile "$1" | tar -tv >"$scratch/a.list"
  dpkg-deb --fsys-tarfile "$2" | tar -tv >"$scratch/b.list"
  diff "$scratch/a.list" "$scratch/b.list" || true
}
for kind in deb ddeb; do
  first=$(echo "$one"/*."$kind") second=$(echo "$two"/*."$kind")
  [[ -f $first && -f $second ]] || fail "no .$kind made"
  [[ $(basename "$first") == "$(basename "$second")" ]] || fail "two names: $(basename "$first"), $(basename "$second")"
  cmp -s "$first" "$second" ||
    fail "the two builds' $(basename "$first") differ:"$'\n'"$(differences "$first" "$second")"
done
echo "two builds in two folders give the same package and debug symbols' package, byte for byte"
