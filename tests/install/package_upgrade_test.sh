#!/usr/bin/env bash
# Two commits give two package versions, and apt upgrades the one to the other. In a git
# repository of its own that holds the sources as they are (so the source checkout's history,
# whole or shallow, does not matter) it builds the package, makes another commit, and builds the
# package again in the same build folder without configuring it again. The versions are 3.16+git<commit count>.<short hash>-1 of each commit, the second is
# the later in Debian's order, and apt, told that the first is installed, upgrades it to the
# second (and calls the first "already the newest version"). apt only simulates: nothing is
# installed. A build without git history says why its version is the plain one.
#   package_upgrade_test.sh SOURCE SCRATCH_PARENT   (exit 77: the sources are not a git checkout)
set -euo pipefail
source=$1
. "$(dirname "$0")/package_test_setup.sh"
package_test_setup package_upgrade "$source" "$2"
clone=$scratch/clone build=$scratch/clone/build
commit() { git -C "$clone" -c user.name=test -c user.email=test@localhost commit -q --allow-empty -m "$1"; }

sources_repository "$source" "$clone"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$clone" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVIX_GUI=OFF -DKORVIX_TESTS=OFF \
  -DKORVIX_DEBIAN_FLAGS=OFF "${launcher[@]}" >/dev/null
# The package of a commit: its program version, and the version Debian sees.
package() {
  cmake --build "$build" --target korvix_bridge korvix_sim >/dev/null
  rm -rf "$build/out"
  (cd "$build" && cpack -B "$build/out" >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log" >&2; return 1; }
  echo "$build"/out/korvix_*.deb
}
expected() { echo "3.16+git$(git -C "$clone" rev-list --count HEAD).$(git -C "$clone" rev-parse --short=7 HEAD)-1"; }

first=$scratch/first.deb second=$scratch/second.deb
cp "$(package)" "$first"
first_version=$(dpkg-deb -f "$first" Version)
[[ $first_version == "$(expected)" ]] || fail "the first package is $first_version, not $(expected)"
commit "one more commit"
cp "$(package)" "$second"
second_version=$(dpkg-deb -f "$second" Version)
[[ $second_version == "$(expected)" ]] || fail "the second package is $second_version, not $(expected)"
dpkg --compare-versions "$second_version" gt "$first_version" ||
  fail "$second_version does not come after $first_version"
[[ $(zcat <(dpkg-deb --fsys-tarfile "$second" | tar -xO ./usr/share/doc/korvix/changelog.Debian.gz) | head -n 1) == \
   "korvix ($second_version) unstable; urgency=medium" ]] || fail "the changelog does not carry $second_version"

# apt, told that the first package is installed (the machine's own packages besides).
status=$scratch/status
awk -v RS= -v ORS='\n\n' '!/^Package: korvix\n/' /var/lib/dpkg/status >"$status"
{ dpkg-deb -f "$first" | sed '/^$/d'; echo "Status: install ok installed"; } >>"$status"
apt_sim() { apt-get -s -o Dir::State::status="$status" -o Debug::NoLocking=1 install "$1" 2>&1 || true; }
answer=$(apt_sim "$second")
grep -q "^Inst korvix \[$first_version\] ($second_version " <<<"$answer" ||
  fail "apt does not upgrade $first_version to $second_version:"$'\n'"$answer"
answer=$(apt_sim "$first")
grep -q "korvix is already the newest version ($first_version)" <<<"$answer" ||
  fail "apt would install the same version again:"$'\n'"$answer"

# Sources without their git history (a tarball, unpacked on its own or inside someone's
# checkout): the plain program version, and the reason.
version_of() { cmake -DSOURCE="$1" -DBASE=3.16 -P "$1/cmake/package_version.cmake" 2>&1; }
outside=$(mktemp -d)
trap 'rm -rf "$scratch" "$outside"' EXIT
# (The second inside the clone, a checkout wherever the build folder is.)
for tarball in "$outside" "$clone/unpacked/tarball"; do
  mkdir -p "$tarball"
  git -C "$clone" archive HEAD | tar -x -C "$tarball"
done
note=$(version_of "$outside")
[[ $note == "3.16 (git cannot read the sources' history: "* ]] || fail "a tarball's version: $note"
note=$(version_of "$clone/unpacked/tarball")
[[ $note == "3.16 (the sources are not a git checkout of their own (git's is "* ]] ||
  fail "a tarball's version inside a checkout: $note"
note=$(env PATH=/nonexistent "$(command -v cmake)" -DSOURCE="$clone" -DBASE=3.16 -P "$clone/cmake/package_version.cmake" 2>&1)
[[ $note == "3.16 (git is not installed)" ]] || fail "without git: $note"
echo "$first_version, then $second_version: apt upgrades the one to the other"
