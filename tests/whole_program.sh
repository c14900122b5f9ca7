#!/usr/bin/env bash
# Runs a test program whole, as one process, its tests in an order shuffled with a fixed seed:
# a test that passes only in a process of its own (it depends on what another test left behind,
# or leaves something behind that breaks another) fails here. Prints the command first; on a
# failure, the seed and the command that replays the same order.
#
# Usage: whole_program.sh PROGRAM [GTEST_ARGS...]
# KORVIX_SHUFFLE_SEED=N picks another order (gtest takes 1..99999).
set -uo pipefail
program=$1
shift
seed=${KORVIX_SHUFFLE_SEED:-29}
command=("$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 "$@")
echo "whole_program: ${command[*]}"
"${command[@]}"
rc=$?
if [[ $rc -ne 0 ]]; then
  environment=""
  [[ -n ${QT_QPA_PLATFORM:-} ]] && environment="QT_QPA_PLATFORM=$QT_QPA_PLATFORM "
  echo "whole_program: $(basename "$program") failed (exit $rc) with the tests shuffled by seed $seed;" \
    "replay with:" >&2
  echo "  $environment${command[*]}" >&2
fi
exit $rc
