#!/usr/bin/env bash
# make install and make uninstall, through the installer they run, in a
# scratch tree: every file lands where GUIs look for it, and uninstall leaves
# the tree exactly as it was, folders and the build folder's note included.
#
#   tests/install_test.sh INSTALLER ENGINE
set -uo pipefail
installer=$(realpath "$1")
engine=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Every entry of the tree with its kind and mode.
listing() { (cd "$scratch" && find . -printf '%y %m %p\n' | sort); }

same_tree() {
  local case=$1 before=$2
  local after
  after=$(listing)
  [ "$before" = "$after" ] || fail "$case: the tree differs after uninstall:
$(diff <(echo "$before") <(echo "$after"))"
}

installed() {
  local case=$1 prefix=$2 path mode
  for entry in "bin/tenby 755" "share/man/man6/tenby.6 644" \
               "share/games/plugins/xboard/tenby.eng 644"; do
    read -r path mode <<<"$entry"
    [ -f "$prefix/$path" ] || { fail "$case: $prefix/$path not installed"; continue; }
    [ "$(stat -c %a "$prefix/$path")" = "$mode" ] || fail "$case: $prefix/$path not of mode $mode"
  done
  cmp -s "$engine" "$prefix/bin/tenby" || fail "$case: $prefix/bin/tenby is not the engine"
}

run() { "$installer" "$@" >/dev/null || fail "$installer $* ended with status $?"; }

build=$scratch/build
mkdir "$build"
cp "$engine" "$build/tenby"

# A prefix three folders below the last one that exists: all are created, and
# all are taken away again.
before=$(listing)
run "$build" "$scratch/opt/games/tenby"
installed "deep prefix" "$scratch/opt/games/tenby"
run --uninstall "$build" "$scratch/opt/games/tenby"
same_tree "deep prefix" "$before"

# Folders that were there before, empty ones too, stay.
mkdir -p "$scratch/usr/bin" "$scratch/usr/share/man/man6"
before=$(listing)
run "$build" "$scratch/usr"
installed "existing folders" "$scratch/usr"
run --uninstall "$build" "$scratch/usr"
same_tree "existing folders" "$before"

# Two prefixes from one build, one of them installed twice: uninstalling one
# leaves the other whole, and the last uninstall drops the note.
before=$(listing)
run "$build" "$scratch/one"
run "$build" "$scratch/two/deeper"
run "$build" "$scratch/one"
run --uninstall "$build" "$scratch/one"
[ ! -e "$scratch/one" ] || fail "two prefixes: $scratch/one left behind"
installed "two prefixes" "$scratch/two/deeper"
run --uninstall "$build" "$scratch/two/deeper"
same_tree "two prefixes" "$before"

# Through DESTDIR, as a package build stages it: a relative prefix is
# taken from the folder it is given in.
before=$(listing)
(cd "$scratch" && "$installer" build stage/usr/local >/dev/null) || fail "relative prefix: install failed"
installed "relative prefix" "$scratch/stage/usr/local"
(cd "$scratch" && "$installer" --uninstall build stage/usr/local >/dev/null) || fail "relative prefix: uninstall failed"
same_tree "relative prefix" "$before"

if [ $failures -eq 0 ]; then echo "install and uninstall: the tree as it was in every case"; fi
exit $((failures > 0))
