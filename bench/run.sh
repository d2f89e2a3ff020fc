#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs every benchmark in one go, so that the ratios hold on a
# noisy machine, and writes the page to docs/benchmarks.md.
#   bench/run.sh [OUT.md]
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
# The tests' Python helpers drive the X server for the program benchmarks.
export PYTHONPATH="$root/tests/support${PYTHONPATH:+:$PYTHONPATH}"
mkdir -p "$results"
# Repetitions interleaved at random, so that a machine slowing down or
# speeding up meanwhile does not favour one side of a ratio. The 8192²
# loads run in a process of their own: after the other rows' churn, a fresh
# 256 MiB can land at random in memory the system has not touched in a long
# while, which under a hypervisor costs many times as much to write.
reader=("$build/bench/reader_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
        --benchmark_enable_random_interleaving=true --benchmark_format=json)
"${reader[@]}" --benchmark_filter=-reader/load/ >"$results/reader.json"
"${reader[@]}" --benchmark_filter=reader/load/ >"$results/reader_load.json"
python3 "$root/bench/reader_memory.py" "$build/veltrano-frames" "$root/frames" \
    "$results/reader_memory.json"
QT_QPA_PLATFORM=offscreen "$build/bench/tick_bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$results/tick.json"
python3 "$root/bench/program_bench.py" "$build/veltrano" "$build/bench/qt_window" \
    "$build/bench/xlib_window" "$build/bench/libpresent_probe.so" "$root/frames" \
    "$results/program.json"
python3 "$root/bench/wayland_bench.py" "$build/veltrano" "$build/bench/qt_window" \
    "$build/bench/wayland_window" "$build/bench/libwayland_probe.so" \
    "$build/tests/libremote_control.so" "$root/frames" "$results/wayland.json"
python3 "$root/bench/sparse_frames.py" "$build/veltrano" "$root/frames" "$results/sparse.json" \
    >/dev/null
python3 "$root/bench/report.py" "$results" >"$results/benchmarks.md"
cat "$results/benchmarks.md" >"$out"
echo "wrote $out"
