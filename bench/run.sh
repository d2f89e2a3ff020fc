#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs every benchmark, BENCH_RUNS times (3 unless told), and
# writes the page to docs/benchmarks.md: each figure the median over the
# rounds of every run, each ratio taken within a run, so that a run of its
# own falls inside the ranges the page gives.
#   bench/run.sh [OUT.md]
# BENCH_SUITES="trixie" runs the start-up, tick and memory rows in that
# suite's chroot as well (tools/in_suite.sh), shown beside this machine's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
out="${1:-$root/docs/benchmarks.md}"

"$root/tools/deps.sh" --test
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELTRANO_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" \
    --target reader_bench tick_bench qt_window xlib_window present_probe veltrano \
    veltrano-frames wayland_window wayland_probe remote_control

results="$build/results"
runs="${BENCH_RUNS:-3}"
# The tests' Python helpers drive the X server for the program benchmarks.
export PYTHONPATH="$root/tests/support${PYTHONPATH:+:$PYTHONPATH}"
rm -rf "$results"
mkdir -p "$results"
# Repetitions interleaved at random, so that a machine slowing down or
# speeding up meanwhile does not favour one side of a ratio. The 8192²
# loads run in a process of their own: after the other rows' churn, a fresh
# 256 MiB can land at random in memory the system has not touched in a long
# while, which under a hypervisor costs many times as much to write.
reader=("$build/bench/reader_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
        --benchmark_enable_random_interleaving=true --benchmark_format=json)
run_dirs=()
for ((run = 1; run <= runs; run++)); do
    run_dir="$results/run-$run"
    run_dirs+=("$run_dir")
    mkdir -p "$run_dir"
    "${reader[@]}" --benchmark_filter=-reader/load/ >"$run_dir/reader.json"
    "${reader[@]}" --benchmark_filter=reader/load/ >"$run_dir/reader_load.json"
    python3 "$root/bench/reader_memory.py" "$build/veltrano-frames" "$root/frames" \
        "$run_dir/reader_memory.json"
    QT_QPA_PLATFORM=offscreen "$build/bench/tick_bench" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true --benchmark_format=json >"$run_dir/tick.json"
    python3 "$root/bench/program_bench.py" "$build/veltrano" "$build/bench/qt_window" \
        "$build/bench/xlib_window" "$build/bench/libpresent_probe.so" "$root/frames" \
        "$run_dir/program.json"
    python3 "$root/bench/wayland_bench.py" "$build/veltrano" "$build/bench/qt_window" \
        "$build/bench/wayland_window" "$build/bench/libwayland_probe.so" \
        "$build/tests/libremote_control.so" "$root/frames" "$run_dir/wayland.json"
    python3 "$root/bench/sparse_frames.py" "$build/veltrano" "$root/frames" "$run_dir/sparse.json" \
        >/dev/null
done
# The start-up, tick and memory rows on other Debian suites too
# (BENCH_SUITES, e.g. "trixie"), each in its chroot (tools/in_suite.sh),
# for the page to set beside this machine's.
for suite in ${BENCH_SUITES:-}; do
    "$root/tools/in_suite.sh" --root "$suite" env BENCH_RUNS="$runs" bench/suite_rows.sh \
        >"$results/suite-$suite.json"
done
# The reader's section reads each run's own files; the rest, merged.
python3 "$root/bench/merge_runs.py" "$results" "${run_dirs[@]}"
python3 "$root/bench/report.py" "$results" >"$results/benchmarks.md"
cat "$results/benchmarks.md" >"$out"
echo "wrote $out"
