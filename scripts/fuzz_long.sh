#!/usr/bin/env bash
# Runs the fuzz entries for minutes each, not the seconds CI gives them: run it when a parser changes.
# Every entry first replays its corpus and its fixed mutations, as in CI, then mutates on for the time
# given. An input that kills the test (sanitizer report, crash, abort) or hangs is saved into the
# entry's corpus folder as found-<hash>, so that CI replays it from then on: mend the parser, keep the
# file, commit both.
#
#   scripts/fuzz_long.sh [-s seconds per entry] [-j entries at a time] [-b build folder] [regex]
#
# The regex picks entries by their test name (Suite.Test); default: every test whose name speaks of
# fuzzing or mutations. The defaults are 300 s, 2 at a time and build/test (a sanitizer build, as
# scripts/test.sh configures it). Logs go to <build folder>/fuzz_long/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=300
jobs=2
build=build/test
while getopts "s:j:b:" option; do
  case $option in
    s) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    b) build=$OPTARG ;;
    *) sed -n '2,13p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
pick=${1:-.}
entries='[Ff]uzz|[Mm]utation'

mkdir -p "$build/fuzz_long"
logs=$(cd "$build/fuzz_long" && pwd)
list=$logs/entries.txt
: >"$list"
while IFS= read -r binary; do
  suite=
  while IFS= read -r line; do
    case $line in
      " "*) test=${line#  }; test=${test%%  #*}
            name=$suite$test
            if [[ $name =~ $entries && $name =~ $pick ]]; then echo "$binary $name" >>"$list"; fi ;;
      *) suite=${line%%  #*} ;;
    esac
  done < <("$binary" --gtest_list_tests 2>/dev/null)
done < <(find "$build" -type f -perm -u+x -name '*_tests' -not -path '*/CMakeFiles/*' | sort)

count=$(wc -l <"$list")
echo "$count fuzz entries, $seconds s each, $jobs at a time: $(( (count * seconds + jobs - 1) / jobs / 60 )) min"

run_entry() {
  local binary=$1 name=$2 seconds=$3 logs=$4
  local log=$logs/$name.log
  local start=$SECONDS
  if (cd "$(dirname "$binary")" &&
      FUZZ_SECONDS=$seconds \
      ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}:abort_on_error=1:log_path=$logs/$name.asan" \
      UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}:halt_on_error=1:abort_on_error=1:log_path=$logs/$name.ubsan" \
      "./$(basename "$binary")" --gtest_filter="$name" >"$log" 2>&1); then
    echo "ok       $name: $(awk '/fuzz long run:/ { n += $4 } END { print n + 0 }' "$log") inputs in $((SECONDS - start)) s"
  else
    echo "FAILED   $name ($log)"
    grep -h "fuzz finding" "$log" || true
  fi
}
export -f run_entry

results=$logs/results.txt
xargs -P "$jobs" -L 1 bash -c 'run_entry "$0" "$1" '"$seconds $logs" <"$list" | tee "$results"
if grep -q '^FAILED' "$results"; then
  echo "Findings above; their inputs are in the corpus folders as found-<hash>."
  exit 1
fi
