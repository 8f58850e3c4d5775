# Wall and processor time of each phase of a script, printed as one table when the script ends, so
# that a CI log shows where the run's time went and how close it came to its limit. Sourced; the
# sourcing script calls `phase` for each step and `print_phase_times` at its end (also on failure).

phase_table=$(mktemp)
phase_started=$(date +%s.%N)

# Seconds from the output of the `times` builtin ("0m1.250s 0m0.100s" a line): user and system time
# of the shell and of its waited-for children, added up.
_phase_cpu_seconds() {
  awk '{ for (i = 1; i <= NF; i++) { split($i, t, "m"); sub("s", "", t[2]); sum += t[1] * 60 + t[2] } }
       END { printf "%.0f", sum }'
}

# phase NAME COMMAND...: runs COMMAND in a subshell of its own and records its wall time and the
# processor time of everything it waited for (compilers, test programs, the programs they started).
# Returns COMMAND's status. Phases that run side by side each record their own row.
phase() {
  local name=$1 start status=0 cpu_file
  shift
  cpu_file=$(mktemp)
  start=$(date +%s.%N)
  (
    set +e
    "$@"
    code=$?
    times >"$cpu_file"
    exit "$code"
  ) || status=$?
  local wall cpu
  wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')
  cpu=$(_phase_cpu_seconds <"$cpu_file")
  rm -f "$cpu_file"
  printf '%s\t%s\t%s\t%s\n' "$name" "$wall" "$cpu" "$status" >>"$phase_table"
  return "$status"
}

print_phase_times() {
  local total cpu
  total=$(awk -v a="$phase_started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')
  # `times` itself runs in this shell: in a pipeline or a command substitution it would count a
  # subshell's children only.
  times >"$phase_table.cpu"
  cpu=$(_phase_cpu_seconds <"$phase_table.cpu")
  echo
  echo "Where the time went (seconds; phases side by side overlap in wall time):"
  awk -F '\t' -v total="$total" -v cpu="$cpu" '
    BEGIN { printf "  %-34s %7s %7s %s\n", "phase", "wall", "cpu", "status" }
    { printf "  %-34s %7d %7d %s\n", $1, $2, $3, $4 == 0 ? "ok" : "failed (" $4 ")" }
    END { printf "  %-34s %7d %7d\n", "whole run", total, cpu }' "$phase_table"
  rm -f "$phase_table" "$phase_table.cpu"
}
