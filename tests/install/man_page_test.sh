#!/usr/bin/env bash
# Checks the manual pages korvix(1) and vynard(1) as built: groff reads them without a single
# warning (-ww), man shows them without one, lexgrog finds their NAME line (what apropos and
# mandb index), and every environment variable of the program, the bridge and the simulator
# (each "KORVIX_..." the sources read) is described in both.
#   man_page_test.sh BUILD SOURCE
set -euo pipefail
build=$1 source=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

variables=$(grep -rhoE '"KORVIX_[A-Z0-9_]+"' "$source/src" "$source/simulator" "$source/bridge" | tr -d '"' | sort -u)
[[ -n $variables ]] || fail "no environment variable found in the sources"
for name in korvix vynard; do
  page=$build/man/$name.1
  [[ -f $page ]] || { fail "$page was not built"; continue; }
  warnings=$(groff -ww -z -man -Tutf8 "$page" 2>&1)
  [[ -z $warnings ]] || fail "groff -ww on $name.1: $warnings"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man -l on $name.1: $warnings"
  whatis=$(lexgrog "$page") || fail "lexgrog cannot read $name.1: $whatis"
  [[ $whatis == *"\"$name - "* ]] || fail "lexgrog finds no NAME line for $name: $whatis"
  for variable in $variables; do
    grep -q "^\.B $variable\$" "$page" || fail "$name.1 does not describe $variable"
  done
done
((failures == 0)) && echo "korvix.1 and vynard.1 read cleanly and describe $(wc -w <<<"$variables") variables"
exit $((failures > 0))
