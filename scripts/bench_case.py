#!/usr/bin/env python3
"""Runs one benchmark case of a Google Benchmark program and prints "<median ms> <peak MiB> <dots>", or
"failed" when the program fails or reports no run. <dots> is the printed dot positions of one job, from
the case's dot_positions counter (a rate: dot positions of one iteration over its real time, so times
the run's real time it gives them back), or "-" when the case does not report them.

    bench_case.py REPETITIONS COMMAND... (the benchmark program with its filter, after any taskset)

The peak is the process's anonymous memory (RssAnon) sampled every 10 ms: the chart TIFF that libtiff
maps while a job reads it is file cache, not the job's memory, and would otherwise count whole.
"""
import json
import statistics
import subprocess
import sys
import time


def main():
    repetitions, command = sys.argv[1], sys.argv[2:]
    command += ["--benchmark_min_time=0.01", f"--benchmark_repetitions={repetitions}",
                "--benchmark_format=json"]
    bench = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    peak_kib = 0
    while bench.poll() is None:
        try:
            with open(f"/proc/{bench.pid}/status") as status:
                for line in status:
                    if line.startswith("RssAnon:"):
                        peak_kib = max(peak_kib, int(line.split()[1]))
        except OSError:
            pass
        time.sleep(0.01)
    output = bench.stdout.read()
    try:
        runs = [b for b in json.loads(output)["benchmarks"]
                if b.get("run_type") == "iteration" and not b.get("error_occurred")]
    except (ValueError, KeyError):
        runs = []
    if bench.returncode != 0 or not runs:
        print("failed")
        return
    to_ms = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    ms = statistics.median(b["real_time"] * to_ms[b["time_unit"]] for b in runs)
    dots = "-"
    if "dot_positions" in runs[0]:
        seconds = runs[0]["real_time"] * to_ms[runs[0]["time_unit"]] / 1e3
        dots = f"{runs[0]['dot_positions'] * seconds:.0f}"
    print(f"{ms:.0f} {peak_kib / 1024:.0f} {dots}")


if __name__ == "__main__":
    main()
