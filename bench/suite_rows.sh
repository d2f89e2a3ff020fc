#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The start-up, tick and memory rows of the benchmarks (program_bench.py)
# on another Debian suite, run by root in its chroot (bench/run.sh with
# BENCH_SUITES, through tools/in_suite.sh): BENCH_RUNS runs, merged, the
# results (program.json) written to standard output; the build's output
# goes to standard error.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
{
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELTRANO_BENCHMARKS=ON >/dev/null
    cmake --build "$build" -j "$(nproc)" --target qt_window xlib_window present_probe veltrano
} >&2
export PYTHONPATH="$root/tests/support${PYTHONPATH:+:$PYTHONPATH}"
results="$build/results"
runs=()
for ((run = 1; run <= ${BENCH_RUNS:-3}; run++)); do
    mkdir -p "$results/run-$run"
    runs+=("$results/run-$run")
    python3 "$root/bench/program_bench.py" "$build/veltrano" "$build/bench/qt_window" \
        "$build/bench/xlib_window" "$build/bench/libpresent_probe.so" "$root/frames" \
        "$results/run-$run/program.json" >&2
done
python3 "$root/bench/merge_runs.py" "$results" "${runs[@]}" >&2
# Which system the rows are from, for the page's heading.
python3 "$root/bench/system.py" "$results/program.json"
