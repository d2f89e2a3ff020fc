# SPDX-License-Identifier: MIT
"""The frame reader's part of docs/benchmarks.md, from the Google Benchmark
JSON of bench/reader_bench (with repetitions) and from bench/reader_memory.py:
section(results_dir, *more_dirs) reads results_dir/reader.json and, where
they are there, results_dir/reader_load.json (the big loads, run apart) and
results_dir/reader_memory.json, and gives markdown lines. Given
several runs' results, each figure is the median over the runs of each run's
median, and each ratio is taken within each run, then the median over the
runs; the brackets then give the lowest and the highest run."""
import json
import os
from statistics import median

SETTINGS = [("4k", "4 KiB pages"), ("huge", "huge pages")]
# The pictures in the benchmark's own order (its runs come interleaved).
PICTURES = ["24-bit", "32-bit bit fields", "8-bit palette", "8-bit run-length", "4-bit palette",
            "1-bit", "K0.bmp"]
SIDES = ["ours", "qt", "qt+rgb32", "copy"]


def _name(run_name):
    # reader/<setting>/<side>/<picture>[/min_time:...]
    parts = [p for p in run_name.split("/") if ":" not in p]
    return parts[1], parts[2], "/".join(parts[3:])


def _ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


def load(path):
    """{setting: {picture: {side: {"median", "min", "max", "huge_kib"}}}}, pictures in order."""
    with open(path) as f:
        data = json.load(f)
    # The big loads, where they ran in a process of their own.
    loads = os.path.join(os.path.dirname(path), "reader_load.json")
    if os.path.exists(loads):
        with open(loads) as f:
            data["benchmarks"] += json.load(f)["benchmarks"]
    figures, order = {}, []
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            continue
        setting, side, picture = _name(b["run_name"])
        if picture not in order:
            order.append(picture)
        cell = figures.setdefault(setting, {}).setdefault(picture, {}).setdefault(side, {})
        which = b.get("aggregate_name")
        if which in ("median", "min", "max"):
            cell[which] = _ms(b)
            if which == "median":
                cell["huge_kib"] = b.get("huge_kib", 0)
        elif b.get("run_type", "iteration") == "iteration":
            cell.setdefault("runs", []).append(_ms(b))
            cell["huge_kib"] = b.get("huge_kib", 0)
    # Without aggregates (one repetition), the runs themselves.
    for pictures in figures.values():
        for sides in pictures.values():
            for cell in sides.values():
                runs = sorted(cell.pop("runs", []))
                if runs and "median" not in cell:
                    cell.update(median=runs[len(runs) // 2], min=runs[0], max=runs[-1])
    known = [p for p in PICTURES if p in order]
    return figures, known + sorted(p for p in order if p not in known)


def load_runs(paths):
    """As load, over several runs' results: each cell's median is the median
    of the runs' medians, its min and max the lowest and highest run's, and
    "runs" the runs' medians in order."""
    loaded = [load(p) for p in paths]
    if len(loaded) == 1:
        return loaded[0]
    merged = {}
    for setting, pictures in loaded[0][0].items():
        for picture, sides in pictures.items():
            for side in sides:
                cells = [r[0].get(setting, {}).get(picture, {}).get(side) for r in loaded]
                if not all(cells):
                    continue
                medians = [c["median"] for c in cells]
                merged.setdefault(setting, {}).setdefault(picture, {})[side] = {
                    "median": median(medians), "min": min(medians), "max": max(medians),
                    "huge_kib": median(c.get("huge_kib", 0) for c in cells), "runs": medians}
    return merged, loaded[0][1]


def _time(cell):
    if not cell:
        return "—"
    digits = 3 if cell["median"] < 1 else 1
    return "%.*f (%.*f–%.*f)" % (digits, cell["median"], digits, cell["min"], digits, cell["max"])


def _ratio_of(a, b):
    """a ÷ b as one number: over several runs, the median of the runs' ratios."""
    if "runs" in a and "runs" in b:
        return median(x / y for x, y in zip(a["runs"], b["runs"]))
    return a["median"] / b["median"]


def _ratio(a, b):
    """a ÷ b: the ratio of the medians, and the widest ratio the spreads allow;
    over several runs, the median of the runs' ratios and their range."""
    if not a or not b:
        return "—"
    if "runs" in a and "runs" in b:
        ratios = [x / y for x, y in zip(a["runs"], b["runs"])]
        return "%.2f× (%.2f–%.2f)" % (median(ratios), min(ratios), max(ratios))
    return "%.2f× (%.2f–%.2f)" % (a["median"] / b["median"], a["min"] / b["max"],
                                  a["max"] / b["min"])


def section(results_dir, *more_dirs):
    dirs = (results_dir,) + more_dirs
    figures, order = load_runs([os.path.join(d, "reader.json") for d in dirs])
    if len(dirs) == 1:
        how = ["Times in ms: median of the repetitions (interleaved at random with every",
               "other row's, so that the machine's drift falls on all sides alike), with the",
               "least and the most in brackets; a ratio is that of the medians, with the",
               "widest ratio the two spreads allow in brackets."]
    else:
        how = ["Times in ms: the median over %d runs of the benchmark of each run's median"
               % len(dirs),
               "of 5 repetitions (interleaved at random with every other row's, so that the",
               "machine's drift falls on all sides alike), with the lowest and the highest",
               "run in brackets; a ratio is taken within each run, and given as the median",
               "over the runs with the lowest and the highest run's in brackets."]
    lines = ["## The frame reader", "",
             "4096 × 4096 pictures the benchmark makes, and a shipped 100 × 100 frame, decoded",
             "from memory (`bench/reader_bench.cpp`). Every side writes into memory allocated",
             "the same way, fresh for every decoding: once all in 4 KiB pages, once all in",
             "huge pages where the system has them."] + how + [
             "Most of a 4 KiB-page figure is the system's page faults, and a huge-page",
             "figure can catch the system compacting memory to find a huge page: ratios",
             "between the two tables, and between machines, move with those costs.", "",
             "- *ours*: our reader, into the 32-bit rows the program draws from.",
             "- *Qt read*: `QImageReader` on the same bytes, decoding into a `QImage` of",
             "  Qt's own form for the picture over memory allocated as ours (Indexed8 for",
             "  8-bit, 4-bit and run-length pictures, Mono for 1-bit, RGB32 for the rest).",
             "- *Qt + RGB32*: the same, then `convertTo(Format_RGB32)`, our 32-bit form;",
             "  only where Qt's own form is another. Qt allocates the converted picture",
             "  itself (`malloc`, so 4 KiB pages): in the huge-page table this row is not",
             "  like for like, as only its decoding writes into huge pages.",
             "- *copy*: the floor, a copy of the decoded picture's bytes (4 a pixel) from",
             "  warm memory into fresh memory allocated the same way.", ""]
    slower, floors, converted = [], [], []
    for setting, title in SETTINGS:
        pictures = figures.get(setting)
        if not pictures:
            if setting == "huge":
                lines += ["The system gives no huge pages, so there is no huge-page table.", ""]
            continue
        got_huge = any(sides.get("ours", {}).get("huge_kib", 0) > 0 for sides in pictures.values())
        lines += ["### All in %s" % title, ""]
        if setting == "huge" and not got_huge:
            lines += ["The system was asked for huge pages but gave none: these are 4 KiB "
                      "pages too.", ""]
        lines += ["| picture | ours | Qt read | Qt + RGB32 | copy | Qt read ÷ ours "
                  "| Qt + RGB32 ÷ ours | ours ÷ copy |",
                  "|---|---:|---:|---:|---:|---:|---:|---:|"]
        for picture in order:
            sides = pictures.get(picture)
            if not sides:
                continue
            ours, qt, conv, copy = (sides.get(s) for s in SIDES)
            lines.append("| %s | %s | %s | %s | %s | %s | %s | %s |" % (
                picture, _time(ours), _time(qt), _time(conv), _time(copy), _ratio(qt, ours),
                _ratio(conv, ours), _ratio(ours, copy)))
            if not ours:
                continue
            for side, label in ((qt, "Qt's read into its own form"),
                                (conv, "Qt's read and conversion")):
                if side and ours["median"] > side["median"]:
                    slower.append("%s, %s: ours %.2f× the time of %s" % (
                        picture, title, ours["median"] / side["median"], label))
            if copy:
                floors.append(ours["median"] / copy["median"])
            if conv and setting == "4k":
                converted.append(conv["median"] / ours["median"])
        lines.append("")
    if floors:
        lines += ["Ours takes %.2f× to %.2f× the time of the copy into the same memory."
                  % (min(floors), max(floors))]
    if slower:
        lines += ["", "Where ours is slower than Qt:", ""] + ["- %s." % s for s in slower]
    lines += ["", "Qt's own form holds 1 byte a pixel for 8-bit, 4-bit and run-length pictures",
              "and 1 bit for 1-bit ones, where ours and the copy hold 4: its read writes a",
              "quarter or a thirty-second of the memory."]
    if converted:
        faster = [c for c in converted if c < 1]
        lines += ["Read and converted to our 32-bit form, all in 4 KiB pages (the one table",
                  "where the conversion too is like for like), Qt takes %.2f× to %.2f× our time%s."
                  % (min(converted), max(converted),
                     "" if not faster else " (less than ours in %d rows)" % len(faster))]
    lines.append("")
    fitting = figures.get("fitting")
    if fitting:
        lines += ["### As the program loads", "",
                  "When the program loads a frame, our reader picks the pages itself: huge",
                  "pages only where the file's data writes at least half of the picture, 4 KiB",
                  "pages otherwise, so that pixels a file does not reach cost no memory. For",
                  "run-length data, which the file's size cannot tell, it picks 2 MiB region",
                  "by region as it decodes, in the one pass.", "",
                  "| picture | ours, its own pages | pages taken | ÷ ours in 4 KiB pages "
                  "| ÷ ours in huge pages |", "|---|---:|---|---:|---:|"]
        for picture in order:
            cell = fitting.get(picture, {}).get("ours")
            if not cell:
                continue
            small = figures.get("4k", {}).get(picture, {}).get("ours")
            huge = figures.get("huge", {}).get(picture, {}).get("ours")
            lines.append("| %s | %s | %s | %s | %s |" % (
                picture, _time(cell), "huge" if cell.get("huge_kib", 0) > 0 else "4 KiB",
                _ratio(cell, small), _ratio(cell, huge)))
        lines.append("")
    lines += _load_section(figures, order)
    lines += _memory_section(dirs)
    return lines


def _verdict(value, limit):
    return ("met" if value <= limit else "**not met**") + " (%.2f×)" % value


def _load_section(figures, order):
    load = figures.get("load")
    if not load:
        return []
    lines = ["### Loading a big picture from its file", "",
             "An 8192 × 8192 picture loaded as the program loads it (`bmp::LoadFile`, from",
             "a file in the page cache), against the same bytes decoded from memory, and",
             "against the copy floor in huge pages (which is what ours picks for both),",
             "in a run of the benchmark of their own (`bench/run.sh` says why).",
             "The file is read a bounded piece at a time (`bmp::kChunkBytes`, 256 KiB) and",
             "decoded from there, never read whole into a buffer first.", "",
             "| picture | from memory | from the file | copy | file ÷ memory | file ÷ copy |",
             "|---|---:|---:|---:|---:|---:|"]
    goals = []
    for picture in (p for p in order if p in load):
        sides = load[picture]
        memory, file, copy = (sides.get(s) for s in ("memory", "file", "copy"))
        lines.append("| %s | %s | %s | %s | %s | %s |" % (
            picture, _time(memory), _time(file), _time(copy), _ratio(file, memory),
            _ratio(file, copy)))
        if memory and file and "24-bit" in picture:
            goals.append("from the file ≤ 1.5× from memory for 24-bit: " +
                         _verdict(_ratio_of(file, memory), 1.5))
        if file and copy and "run-length" in picture:
            goals.append("run-length from the file ≤ 1.3× the copy: " +
                         _verdict(_ratio_of(file, copy), 1.3))
    huge = figures.get("huge", {}).get("8-bit run-length", {})
    if huge.get("ours") and huge.get("copy"):
        goals.append("run-length ≤ 1.3× the copy, 4096 × 4096 in huge pages: " +
                     _verdict(_ratio_of(huge["ours"], huge["copy"]), 1.3))
    small = figures.get("4k", {}).get("8-bit run-length", {})
    if small.get("ours") and small.get("copy"):
        goals.append("the same in 4 KiB pages: " +
                     _verdict(_ratio_of(small["ours"], small["copy"]), 1.3))
    lines += [""] + ["Goal, %s." % g for g in goals] + [""]
    return lines


def _memory_section(dirs):
    data = None
    for d in dirs:
        path = os.path.join(d, "reader_memory.json")
        if not os.path.exists(path):
            continue
        with open(path) as f:
            run = json.load(f)
        if data is None:
            data = run
            continue
        data["shipped"] += run["shipped"]
        for picture, peaks in run["pictures"].items():
            data["pictures"].setdefault(picture, []).extend(peaks)
    if data is None:
        return []
    pixels = data["pixel_kib"]
    floor = median(data["shipped"])
    lines = ["### Peak memory of a load", "",
             "`veltrano-frames check` on the six frames with K0.bmp an 8192 × 8192 picture",
             "(%d KiB of pixels), %d runs interleaved with runs on the shipped frames alone"
             % (pixels, len(data["shipped"])) + (" (over %d runs of the benchmark)" % len(dirs)
                                                 if len(dirs) > 1 else ""),
             "(the process's floor: %.0f KiB); peak resident memory from the kernel's" % floor,
             "accounting of the child.", "",
             "| picture | peak, KiB | ÷ the picture's pixels | above the floor, KiB |",
             "|---|---:|---:|---:|"]
    goals = []
    for picture, peaks in data["pictures"].items():
        m = median(peaks)
        lines.append("| %s | %.0f (%d–%d) | %.3f× | %.0f |" % (
            picture, m, min(peaks), max(peaks), m / pixels, m - floor))
        goals.append("%s ≤ 1.1× its pixels: %s" % (picture, _verdict(m / pixels, 1.1)))
    lines += ["", "Goal, peak memory of a load: " + "; ".join(goals) + ".", ""]
    return lines


if __name__ == "__main__":
    import sys
    print("\n".join(section(*sys.argv[1:])))
