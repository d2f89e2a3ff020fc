#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Merges the results of several runs of the benchmarks into one set of the
same files, for the page: merge_runs.py OUT_DIR RUN_DIR...

The programs' rounds (program.json, wayland.json, sparse.json) are pooled:
every run's rounds, each still paired with the other programs' rounds of its
own run, so that a figure is the median over all of them and its range
covers every run. Of the tick's Google Benchmark file (tick.json), which
holds each run's aggregates, a median is the median of the runs' medians, a
least and a most the least and the most of all runs. The reader's section
reads each run's own files.
"""
import json
import os
import sys
from statistics import median

POOLED = ("program.json", "wayland.json", "sparse.json")
AGGREGATED = ("tick.json",)


def pool(runs):
    """Each list of rounds, found by the same keys in every run, joined."""
    first = runs[0]
    if isinstance(first, list):
        return [row for run in runs for row in run]
    if isinstance(first, dict):
        merged = {}
        for key, value in first.items():
            if all(isinstance(run, dict) and key in run for run in runs) and \
                    isinstance(value, (list, dict)) and key not in ("client_size", "window_size"):
                merged[key] = pool([run[key] for run in runs])
            elif key in ("rounds", "startup_rounds") and all(key in run for run in runs):
                merged[key] = sum(run[key] for run in runs)
            else:
                merged[key] = value
        return merged
    return first


def aggregate(runs):
    out = dict(runs[0])
    cells = {}
    for run in runs:
        for b in run["benchmarks"]:
            cells.setdefault((b["run_name"], b.get("aggregate_name", "")), []).append(b)
    merged = []
    for b in runs[0]["benchmarks"]:
        same = cells[(b["run_name"], b.get("aggregate_name", ""))]
        b = dict(b)
        which = b.get("aggregate_name")
        pick = {"min": min, "max": max}.get(which, median)
        for field in ("real_time", "cpu_time"):
            if all(field in s for s in same):
                b[field] = pick([s[field] for s in same])
        merged.append(b)
    out["benchmarks"] = merged
    out["bench_runs"] = len(runs)
    return out


def main(out_dir, run_dirs):
    for name in POOLED + AGGREGATED:
        paths = [os.path.join(d, name) for d in run_dirs if os.path.exists(os.path.join(d, name))]
        if not paths:
            continue
        runs = [json.load(open(p)) for p in paths]
        merged = pool(runs) if name in POOLED else aggregate(runs)
        if name in POOLED:
            merged["bench_runs"] = len(runs)
        with open(os.path.join(out_dir, name), "w") as f:
            json.dump(merged, f, indent=1)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
