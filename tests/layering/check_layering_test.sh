#!/usr/bin/env bash
# The layering check against a small tree: two violations (an include of a header its folder
# does not offer, an include of a folder its includer does not call), two circles of folders
# (two that call each other, though each include of theirs is allowed, and three that call
# round), a circle of top folders through their sub-folders (hub calls spoke/part, which calls
# hub/edge) and allowed includes.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$("$here/../../scripts/check-layering" "$here/fixture" 2>&1)
rc=$?
fail() { echo "FAIL: $*"; echo "$out"; exit 1; }
[[ $rc -eq 1 ]] || fail "expected exit 1, got $rc"
grep -q 'mid/mid.cpp includes low/internal.h, which low does not offer' <<<"$out" || fail "missed a header not offered"
grep -q 'low/upward.h includes high/top.h, but low does not call high' <<<"$out" || fail "missed a folder not called"
[[ $(grep -c ' includes [a-z_]*/' <<<"$out") -eq 2 ]] || fail "reported an allowed include"
grep -q 'folders call each other in a circle: ring_a -> ring_b -> ring_a' <<<"$out" || fail "missed a circle of folders"
grep -q 'folders call each other in a circle: tri_a -> tri_c -> tri_b -> tri_a' <<<"$out" || fail "missed a circle of three folders"
grep -q 'top folders (each with its sub-folders) call each other in a circle: hub -> spoke -> hub' <<<"$out" ||
  fail "missed a circle of top folders through their sub-folders"
[[ $(grep -c 'in a circle' <<<"$out") -eq 3 ]] || fail "reported a circle more than once or one that is not there"
echo "check-layering catches both violations and the three circles, and nothing else"
