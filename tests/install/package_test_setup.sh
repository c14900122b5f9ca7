# Sourced by the package tests.

# package_test_setup NAME SOURCE PARENT: ends the test as skipped (77) unless SOURCE is a git
# checkout; sets `scratch` to a new folder NAME.XXXXXX under PARENT (the build folder, so that
# ccache may reuse what an earlier run compiled), removed at the end; defines `fail`.
package_test_setup() {
  git -C "$2" rev-parse --git-dir >/dev/null 2>&1 || { echo "SKIP: $2 is not a git checkout"; exit 77; }
  scratch=$(realpath "$(mktemp -d "$3/$1.XXXXXX")")
  trap 'rm -rf "$scratch"' EXIT
  fail() { echo "FAIL: $*"; exit 1; }
}

# sources_repository SOURCE FOLDER makes FOLDER a git repository of its own holding the sources
# of the checkout SOURCE as they are (committed and not, but what git ignores), in one commit;
# so the checkout's history, whole or shallow, does not matter.
sources_repository() {
  local source=$1 folder=$2
  mkdir "$folder"
  (cd "$source" && git ls-files -z -co --exclude-standard) |
    (cd "$source" && xargs -0 cp --parents -t "$folder" 2>/dev/null) || true
  git -C "$folder" init -q
  git -C "$folder" add -A
  git -C "$folder" -c user.name=test -c user.email=test@localhost commit -q -m "the sources under test"
}
