#!/usr/bin/env bash
# Prints the Debian changelog of the package built from the git checkout SOURCE: one entry per
# package version, newest first, for the newest LIMIT commits of the checkout's own line of
# history (git log --first-parent; every commit on it is a version, as
# cmake/package_version.cmake counts them). An entry says what its commit changed, in the
# words of its subject; a merge's entry is the merge's summary ("Merge <branch>: <summary>"), or
# when it has none, the subjects of the commits it brought in (at most ten). Each entry carries
# its commit's date and the program version its sources had; a line is wrapped to 78 columns.
#   package_changelog.sh SOURCE MAINTAINER LIMIT
set -euo pipefail
source=$1 maintainer=$2 limit=$3
git() { command git -C "$source" "$@"; }

# The lines of change of one commit: HASH PARENTS SUBJECT.
changes() {
  local hash=$1 parents=$2 subject=$3
  if [[ $parents != *" "* ]]; then
    echo "$subject"
  elif [[ $subject =~ ^Merge\ [^:]+:\ (.+)$ ]]; then
    local summary=${BASH_REMATCH[1]}
    echo "${summary^}"
  else
    git log --no-merges -n 10 --format=%s "${parents%% *}..$hash"
  fi
}

# One line of change as a changelog item: "  * " and the text, wrapped, continued indented.
item() { fold -s -w 74 <<<"$1" | sed -E 's/ +$//; 1s/^/  * /; 2,$s/^/    /'; }

first=1
while IFS=$'\t' read -r hash short parents date subject; do
  ((first)) || echo
  first=0
  base=$(git show "$hash:CMakeLists.txt" | sed -n 's/^project(korvix VERSION \([0-9.]*\).*/\1/p' | head -n 1)
  echo "korvix (${base}+git$(git rev-list --count "$hash").$short-1) unstable; urgency=medium"
  echo
  while IFS= read -r line; do
    [[ -n $line ]] && item "$line"
  done < <(changes "$hash" "$parents" "$subject")
  echo
  echo " -- $maintainer  $date"
done < <(git log --first-parent --abbrev=7 -n "$limit" --format=$'%H\t%h\t%P\t%cD\t%s')
