#!/usr/bin/env bash
# Builds the whole-job benchmarks of every rasterizer plug-in in an optimised folder and prints one
# table: each plug-in's A4 chart job at its most common print mode (1440 x 720), on one halftone worker
# and on the default count, the ratio of the two, the peak memory of each run (the benchmark
# process's anonymous memory, chart writing included; scripts/bench_case.py measures one run), and the
# time of one worker per plane-dot: the job's time over (printed dot positions x planes printed).
#
# The chart is the one the program's print road sends (FillJobRecord): 180 ppi, expand v / 180 and
# conversion h / v - 1, an A4 page of patches with white gaps (chart:0 of the job-layer benchmarks,
# A1's only chart). A2 to A4 are still measured on their own 720-dpi grey ramp at expand 1.
#
#   scripts/bench_table.sh [CPUS]
#
# CPUS (for example 0,1) runs every benchmark under `taskset -c CPUS`; the default worker count then
# follows the cores the process may use. TRESSELON_BENCH_BUILD names the build folder
# (build/bench), TRESSELON_BENCH_REPS the repetitions of each job (2; the table gives their median),
# TRESSELON_NO_BUILD=1 runs the benchmarks already built there, TRESSELON_BENCH_PLUGINS (for example
# "D1 D2 E1") measures only the plug-ins it names.
set -euo pipefail
cd "$(dirname "$0")/.."

cpus=${1:-}
build=${TRESSELON_BENCH_BUILD:-build/bench}
reps=${TRESSELON_BENCH_REPS:-2}

targets=(halftone_a1_bench halftone_a2_a4_bench halftone_a5_a6_bench halftone_b_bench halftone_c1_bench
  halftone_d_bench halftone_e1_bench)
if [[ -z "${TRESSELON_NO_BUILD:-}" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRESSELON_TESTS=ON >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
fi

# plug-in | benchmark program (below the build folder) | benchmark name up to the worker count | planes
#
# Planes: the inks the plug-in prints in the benchmarked mode, one plane each. It is the ink set of
# the models the plug-in prints for, the InkCode list of their data/Resources/ORVEX Lumino *.ini:
# ten inks for B1 to B3 (Lumino 10000, 10200, 10400; the benchmark's media 1 modes halftone all ten,
# only the media 2 and 3 modes leave the ninth and tenth blank), eight for every other plug-in. The
# dot positions come from the benchmark's dot_positions counter (chart pixels x h / chart ppi x
# v / chart ppi); A2 to A4 report none, so their column is "-".
jobs=(
  "A1|raster/front/halftone_a1_bench|BM_MakePrnFileEx/h:1440/v:720|8"
  "A2|raster/familyA/halftone_a2_a4_bench|BM_HalftoneAJob/a:0/h:1440/v:720|8"
  "A3|raster/familyA/halftone_a2_a4_bench|BM_HalftoneAJob/a:1/h:1440/v:720|8"
  "A4|raster/familyA/halftone_a2_a4_bench|BM_HalftoneAJob/a:2/h:1440/v:720|8"
  "A5|raster/joblayer/halftone_a5_a6_bench|BM_HalftoneA5A6Job/a:0/mode:1/chart:0|8"
  "A6|raster/joblayer/halftone_a5_a6_bench|BM_HalftoneA5A6Job/a:1/mode:1/chart:0|8"
  "B1|raster/familyB/front/halftone_b_bench|BM_HalftoneBJob/b:0/mode:1/chart:0|10"
  "B2|raster/familyB/front/halftone_b_bench|BM_HalftoneBJob/b:1/mode:1/chart:0|10"
  "B3|raster/familyB/front/halftone_b_bench|BM_HalftoneBJob/b:2/mode:1/chart:0|10"
  "C1|raster/familyC/halftone_c1_bench|Job/mode:1/chart:0|8"
  "D1|raster/familyD/front/halftone_d_bench|BM_HalftoneDJob/d:0/mode:0/chart:0|8"
  "D2|raster/familyD/front/halftone_d_bench|BM_HalftoneDJob/d:1/mode:0/chart:0|8"
  "E1|raster/familyE/front/halftone_e1_bench|BM_HalftoneE1Job/mode:1/chart:0|8"
)

runner=()
if [[ -n "$cpus" ]]; then runner=(taskset -c "$cpus"); fi

# One benchmark case in a process of its own: "<median ms> <peak MiB> <dot positions>", or "failed".
run_case() {
  local program=$1 name=$2 workers=$3
  python3 scripts/bench_case.py "$reps" "${runner[@]}" "$build/$program" \
    "--benchmark_filter=^${name}/workers:${workers}/"
}

default_workers=$("${runner[@]}" nproc)
echo "Whole A4 chart jobs at 1440 x 720 on the print road's 180-ppi chart; default workers: min(8, $default_workers cores the process may use)${cpus:+, taskset -c $cpus}; median of $reps"
printf '%-8s %-10s %10s %12s %8s %12s %14s %7s %18s\n' plug-in mode "ms 1 worker" "ms default" ratio "MiB 1 worker" \
  "MiB default" planes "ns/plane-dot 1 w."
for job in "${jobs[@]}"; do
  IFS='|' read -r plugin program name planes <<<"$job"
  if [[ -n "${TRESSELON_BENCH_PLUGINS:-}" && " $TRESSELON_BENCH_PLUGINS " != *" $plugin "* ]]; then continue; fi
  read -r one one_mib dots <<<"$(run_case "$program" "$name" 1)"
  read -r many many_mib _ <<<"$(run_case "$program" "$name" 0)"
  ratio=-
  if [[ "$one" != failed && "$many" != failed ]]; then ratio=$(awk -v a="$many" -v b="$one" 'BEGIN { printf "%.2f", a / b }'); fi
  per_plane_dot=-
  if [[ "$one" != failed && -n "${dots:-}" && "$dots" != - ]]; then
    per_plane_dot=$(awk -v ms="$one" -v d="$dots" -v p="$planes" 'BEGIN { printf "%.3f", ms * 1e6 / (d * p) }')
  fi
  printf '%-8s %-10s %10s %12s %8s %12s %14s %7s %18s\n' "$plugin" 1440x720 "$one" "$many" "$ratio" "${one_mib:--}" \
    "${many_mib:--}" "$planes" "$per_plane_dot"
done
