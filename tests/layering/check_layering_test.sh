#!/usr/bin/env bash
# The layering check against a small tree: two violations (an include of a header its folder
# does not offer, an include of a folder its includer does not call) and allowed includes.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$("$here/../../scripts/check-layering" "$here/fixture" 2>&1)
rc=$?
fail() { echo "FAIL: $*"; echo "$out"; exit 1; }
[[ $rc -eq 1 ]] || fail "expected exit 1, got $rc"
grep -q 'mid/mid.cpp includes low/internal.h, which low does not offer' <<<"$out" || fail "missed a header not offered"
grep -q 'low/upward.h includes high/top.h, but low does not call high' <<<"$out" || fail "missed a folder not called"
[[ $(grep -c ' includes [a-z_]*/' <<<"$out") -eq 2 ]] || fail "reported an allowed include"
echo "check-layering catches both violations and nothing else"
