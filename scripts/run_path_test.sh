#!/usr/bin/env bash
# Where the program's files look for libraries. Every ELF file of the program folder, in the build
# tree and installed with cmake --install, may carry only run paths that start at its own folder
# ($ORIGIN) and stay inside the program folder: no empty entry (the current directory), no absolute
# path, nothing above the folder. Then the program is started from a folder that holds a copy of
# each library it needs, and the loader must take none of them.
#
#   bash scripts/run_path_test.sh <build folder>
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# check_folder <program folder>: the run paths of every ELF file in it.
check_folder() {
  local top=$1 files=0
  while IFS= read -r -d '' file; do
    # The ELF magic, read without a process per file: the folder holds thousands of resources.
    local magic=
    LC_ALL=C IFS= read -r -d '' -n 4 magic < "$file" || true
    [[ "$magic" == $'\177ELF' ]] || continue
    files=$((files + 1))
    local paths
    paths=$(readelf -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
    [[ -n "$paths" ]] || continue
    local dir entry resolved
    dir=$(dirname "$file")
    # A leading, trailing or doubled ':' is an empty entry.
    if [[ "$paths" == :* || "$paths" == *: || "$paths" == *::* ]]; then
      fail "$file: empty run-path entry in '$paths'"
    fi
    IFS=: read -ra entries <<< "$paths"
    for entry in "${entries[@]}"; do
      [[ -n "$entry" ]] || continue
      if [[ "$entry" != '$ORIGIN' && "$entry" != '$ORIGIN/'* ]]; then
        fail "$file: run path '$entry' does not start at \$ORIGIN"
        continue
      fi
      resolved=$(realpath -m "$dir/${entry#\$ORIGIN}")
      if [[ "$resolved" != "$top" && "$resolved" != "$top"/* ]]; then
        fail "$file: run path '$entry' leaves the program folder ($resolved)"
      fi
    done
  done < <(find "$top" -type f -print0)
  echo "$top: $files ELF files checked"
  [[ $files -gt 0 ]] || fail "$top holds no ELF file"
}

check_folder "$build/program"

cmake --install "$build" --prefix "$work/installed" > /dev/null
check_folder "$(realpath "$work/installed")"

# The program started from a folder holding a copy of every library it needs: the loader's trace
# (what it loads before main) names none of the copies.
program="$work/installed/ORVEX Tresselon"
planted="$work/planted"
mkdir "$planted"
while read -r name _ path _; do
  [[ -f "$path" ]] && cp "$path" "$planted/$name"
done < <(cd "$planted" && LD_TRACE_LOADED_OBJECTS=1 "$program" | grep '=> /')
[[ -n "$(ls -A "$planted")" ]] || fail "no library planted"
if (cd "$planted" && LD_TRACE_LOADED_OBJECTS=1 "$program") | grep -F -- "$planted/"; then
  fail "the program takes a library from the folder it is started in"
fi

if [[ $failures -gt 0 ]]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "run paths: all inside the program folder"
