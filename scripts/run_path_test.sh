#!/usr/bin/env bash
# Where the program's files and the programs the tests start look for libraries. Every ELF file of
# the build folder's program/ and devices/, and of the program folder installed with cmake --install,
# may carry only run paths that start at its own folder ($ORIGIN) and stay inside the program folder
# (for the build tree's devices/, inside the build folder, whose program/ holds their libraries): no
# empty entry (the current directory), no absolute path, nothing above. Then each program is started
# from a folder that holds a copy of each library it needs, and the loader must take none of them.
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

# check_folder <folder> [<top>]: the run paths of every ELF file in the folder stay inside <top> (the
# folder itself unless given). Each executable found is noted for the planted-library check.
programs=()
check_folder() {
  local folder=$1 top=${2:-$1} files=0
  while IFS= read -r -d '' file; do
    # The ELF magic, read without a process per file: the folder holds thousands of resources.
    local magic=
    LC_ALL=C IFS= read -r -d '' -n 4 magic < "$file" || true
    [[ "$magic" == $'\177ELF' ]] || continue
    files=$((files + 1))
    if [[ -x "$file" ]] && readelf -lW "$file" 2> /dev/null | grep -q 'program interpreter'; then
      programs+=("$file")
    fi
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
  done < <(find "$folder" -type f -print0)
  echo "$folder: $files ELF files checked"
  [[ $files -gt 0 ]] || fail "$folder holds no ELF file"
}

check_folder "$build/program"
check_folder "$build/devices" "$build"

cmake --install "$build" --prefix "$work/installed" > /dev/null
check_folder "$(realpath "$work/installed")"

# trace <folder> <program>: what the loader loads for the program started in the folder, before main,
# without the load addresses.
trace() {
  (cd "$1" && LD_TRACE_LOADED_OBJECTS=1 "$2" 2>&1) | sed 's/ *(0x[0-9a-f]*)$//'
}

# Each program started from a folder holding a copy (a link) of every library it needs loads exactly
# what it loads when started from an empty folder. A library found through an empty run-path entry
# shows under its bare name there, with no "=> path".
planted="$work/planted"
empty="$work/empty"
mkdir "$planted" "$empty"
for program in "${programs[@]}"; do
  while read -r name _ path _; do
    [[ -f "$path" && ! -e "$planted/$name" ]] && ln -s "$path" "$planted/$name"
  done < <(trace "$empty" "$program" | grep '=> /')
done
[[ -n "$(ls -A "$planted")" ]] || fail "no library planted"
for program in "${programs[@]}"; do
  if trace "$empty" "$program" | grep -F 'not found'; then
    fail "$program misses a library"
  fi
  if ! difference=$(diff <(trace "$empty" "$program") <(trace "$planted" "$program")); then
    fail "$program takes a library from the folder it is started in:"$'\n'"$difference"
  fi
done
echo "${#programs[@]} programs started beside planted libraries"

if [[ $failures -gt 0 ]]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "run paths: all inside the program folder"
