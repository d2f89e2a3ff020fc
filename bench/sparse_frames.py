#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The real program with six frames of about 1 KB each whose headers claim
8192 x 8192, beside the same program with the shipped frames, under Xvfb:

    sparse_frames.py VELTRANO SHIPPED_FRAMES_DIR OUT.json

Rounds alternate between the two sets (BENCH_ROUNDS, default 7). Each start
records the peak resident memory (VmHWM of /proc/PID/status) once the window
is up, and the time from exec to the window being mapped: from the
presentation probe's log where bench/libpresent_probe.so is found beside the
program (or named by PRESENT_PROBE), else by polling for the window. Where
veltrano-frames lies beside the program, `check` on each set is measured too
(its peak resident memory, from the kernel's accounting of the child).

section(results_dir) gives the markdown lines of the benchmark page from
results_dir/sparse.json.
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from statistics import median

from program_bench import events, peak_kib
from frames import FRAME_FILES
from xdriver import bmp_file_header as file_header
from xdriver import bmp_info_header as info_header

TITLE = "  Veltrano"
NAMES = FRAME_FILES
SIDE = 8192
FILE_BYTES = 1024


def sparse_frames():
    """Six files of about FILE_BYTES, one of each kind of pixel array, each
    claiming SIDE x SIDE and holding far fewer pixels."""
    def filled(head, pattern):
        body = (pattern * FILE_BYTES)[:max(0, FILE_BYTES - len(head))]
        return head + body

    palette = b"".join(bytes((i * 40 % 256, 255 - i * 30 % 256, i * 7 % 256, 0))
                       for i in range(4))
    rle = b""
    while len(rle) < FILE_BYTES - 54 - 16 - 8:
        rle += bytes((60, 1, 0, 2, 30, 40, 40, 3))  # a run, a jump right and up, a run
    frames = {
        "K0.bmp": filled(file_header(54) + info_header(SIDE, SIDE, 24), b"\x20\x80\xC0"),
        "K15.bmp": filled(file_header(54) + info_header(SIDE, -SIDE, 24), b"\xC0\x80\x20"),
        "K30.bmp": filled(file_header(54 + 16) + info_header(SIDE, SIDE, 8, 0, 4) + palette,
                          b"\x00\x01\x02\x03\x09"),
        "K45.bmp": file_header(54 + 16) + info_header(SIDE, SIDE, 8, 1, 4) + palette + rle,
        "K60.bmp": filled(file_header(66) + info_header(SIDE, -SIDE, 16, 3)
                          + struct.pack("<III", 0xF800, 0x07E0, 0x001F), b"\x1F\x00\xE0\x07"),
        "K75.bmp": filled(file_header(54 + 8) + info_header(SIDE, SIDE, 1, 0, 2)
                          + bytes((0, 0, 0, 0, 255, 255, 255, 0)), b"\x5A"),
    }
    return frames


def probe_path(veltrano):
    named = os.environ.get("PRESENT_PROBE")
    if named:
        return os.path.abspath(named)
    beside = os.path.join(os.path.dirname(veltrano), "bench", "libpresent_probe.so")
    return beside if os.path.exists(beside) else None


def map_time(log):
    return next((t for t, what, _, _ in events(log) if what == "map"), None)


def start(display, veltrano, cwd, probe, log):
    """One start: (peak KiB once the window is up, ms from exec to mapped)."""
    env = dict(display.env)
    if probe:
        if os.path.exists(log):
            os.remove(log)
        env.update(LD_PRELOAD=probe, PRESENT_PROBE_LOG=log)
    started = time.monotonic()
    program = subprocess.Popen([veltrano], cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        if probe:
            wid = display.window(TITLE, 30)
            mapped = display.wait_for(lambda: map_time(log), 10)
        else:
            # Polled as tightly as the X tools allow.
            end = started + 30
            wid = None
            while wid is None and time.monotonic() < end:
                wid = (display.windows(TITLE) or [None])[0]
            mapped = time.monotonic()
            if wid is None:
                raise AssertionError("no window")
        display.wait_for(lambda: display.frame_extents(wid), 5)
        time.sleep(0.5)
        if display.windows("veltrano"):
            raise AssertionError("the program showed a message: a frame did not load")
        return peak_kib(program.pid), (mapped - started) * 1000
    finally:
        program.terminate()
        program.wait(10)


def check_peak_kib(tool, folder):
    """veltrano-frames check on a folder: its exit status and peak KiB."""
    child = subprocess.Popen([tool, "check", folder], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    return child.returncode, usage.ru_maxrss


def main(veltrano, shipped, out):
    from xdriver import Display

    rounds = int(os.environ.get("BENCH_ROUNDS", "7"))
    work = tempfile.mkdtemp(prefix="sparse-frames-")
    try:
        sparse = os.path.join(work, "frames")
        os.mkdir(sparse)
        sizes = {}
        for name, data in sparse_frames().items():
            with open(os.path.join(sparse, name), "wb") as f:
                f.write(data)
            sizes[name] = len(data)
        probe = probe_path(veltrano)
        sets = {"shipped": shipped, "sparse": sparse}
        runs = {name: [] for name in sets}
        display = Display()
        try:
            for _ in range(rounds):  # alternating, so both see the same machine
                for name, folder in sets.items():
                    peak, ms = start(display, veltrano, folder, probe,
                                     os.path.join(work, "probe.log"))
                    runs[name].append({"peak_kib": peak, "exec_to_map_ms": ms})
        finally:
            display.close()
        result = {"rounds": rounds, "side": SIDE, "file_bytes": sizes,
                  "timing": "probe" if probe else "polling", "runs": runs}
        tool = os.path.join(os.path.dirname(veltrano), "veltrano-frames")
        if os.path.exists(tool):
            result["check"] = {}
            for name, folder in sets.items():
                status, peak = check_peak_kib(tool, folder)
                result["check"][name] = {"status": status, "peak_kib": peak}
        with open(out, "w") as f:
            json.dump(result, f, indent=1)
        print("\n".join(section_from(result)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def spread(values, fmt):
    return "%s (%s–%s)" % (fmt % median(values), fmt % min(values), fmt % max(values))


def section(results_dir):
    with open(os.path.join(results_dir, "sparse.json")) as f:
        return section_from(json.load(f))


def section_from(result):
    runs = result["runs"]
    kinds = "24-bit bottom-up and top-down, 8-bit, 8-bit run-length with jumps, 16-bit " \
            "bit fields, 1-bit"
    lines = ["## Frames that claim more than they hold", "",
             "Six frames of about %d bytes each (%s) whose headers claim %d × %d, against"
             % (max(result["file_bytes"].values()), kinds, result["side"], result["side"]),
             "the shipped frames: the real program under Xvfb with openbox, %d rounds"
             % result["rounds"],
             "alternating between the two sets (`bench/sparse_frames.py`). Peak memory is",
             "VmHWM once the window is up; the time runs from exec to the window being mapped",
             "(%s). Median, with the least and the most in brackets; the ratio is taken"
             % ("from the presentation probe" if result["timing"] == "probe"
                else "polled with the X tools"),
             "round by round.", "",
             "| figure | shipped frames | sparse frames | sparse ÷ shipped | target |",
             "|---|---:|---:|---:|---|"]
    for label, key, fmt, target in (("peak memory, KiB", "peak_kib", "%.0f", "≤ 1.5×"),
                                    ("exec to window mapped, ms", "exec_to_map_ms", "%.1f",
                                     "≤ 1.5×")):
        a = [r[key] for r in runs["shipped"]]
        b = [r[key] for r in runs["sparse"]]
        ratios = [y / x for x, y in zip(a, b) if x]
        lines.append("| %s | %s | %s | %s | %s |" % (label, spread(a, fmt), spread(b, fmt),
                                                     spread(ratios, "%.2f×"), target))
    check = result.get("check")
    if check:
        a, b = check["shipped"], check["sparse"]
        lines.append("| `veltrano-frames check`, peak KiB | %d (status %d) | %d (status %d) "
                     "| %.2f× | small |" % (a["peak_kib"], a["status"], b["peak_kib"],
                                            b["status"], b["peak_kib"] / a["peak_kib"]))
    lines += ["", "Stored in full, each such picture would take 256 MiB. The pixels the data",
              "does not reach are never written, so their pages are never held.", ""]
    return lines


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*[os.path.abspath(a) for a in sys.argv[1:]])
