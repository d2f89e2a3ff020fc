#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Peak memory of loading a big picture from its file, as `veltrano-frames
check` does at start-up:

    reader_memory.py VELTRANO_FRAMES SHIPPED_FRAMES_DIR OUT.json
    reader_memory.py --write PICTURE OUT.bmp   (what the first form runs)

For each picture (8192 x 8192, 24-bit and 8-bit run-length), a directory of
the six frames with K0.bmp replaced by it; `check` runs on it ROUNDS times
(BENCH_ROUNDS, default 5), interleaved with `check` on the shipped frames
alone, the process's own floor. Peak resident memory is the kernel's
accounting of the child (ru_maxrss). The pictures are made by a process of
their own, as the kernel counts what a child held before it became `check`
(this process's own memory) in the child's peak."""
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

from frames import FRAME_FILES

SIDE = 8192


def header(pixel_offset, width, height, bits, compression, image_size, colours):
    return (b"BM" + struct.pack("<IHHI", 0, 0, 0, pixel_offset)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, image_size,
                          2835, 2835, colours, 0))


def picture_24():
    row = (SIDE * 3 + 3) // 4 * 4
    return header(54, SIDE, SIDE, 24, 0, row * SIDE, 0) + os.urandom(row * SIDE)


def picture_rle8():
    """Runs of 1 to 64 pixels of random colours, as bench/reader_bench.cpp makes."""
    r = random.Random(7)
    data = bytearray()
    for _ in range(SIDE):
        x = 0
        while x < SIDE:
            run = min(1 + r.randrange(64), SIDE - x)
            data += bytes((run, r.randrange(256)))
            x += run
        data += b"\0\0"
    data += b"\0\1"
    palette = b"".join(bytes((i, i // 2, 255 - i, 0)) for i in range(256))
    return header(54 + 1024, SIDE, SIDE, 8, 1, len(data), 256) + palette + bytes(data)


PICTURES = [("8192² 24-bit", picture_24), ("8192² 8-bit run-length", picture_rle8)]


def peak_kib(frames_tool, directory):
    child = subprocess.Popen([frames_tool, "check", directory], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        raise SystemExit("check failed on %s" % directory)
    return usage.ru_maxrss


def main():
    if sys.argv[1] == "--write":
        name, path = sys.argv[2:4]
        with open(path, "wb") as f:
            f.write(dict(PICTURES)[name]())
        return
    frames_tool, shipped, out = sys.argv[1:4]
    rounds = int(os.environ.get("BENCH_ROUNDS", "5"))
    results = {"pixel_kib": SIDE * SIDE * 4 // 1024, "shipped": [], "pictures": {}}
    with tempfile.TemporaryDirectory() as scratch:
        dirs = {}
        for name, _ in PICTURES:
            d = os.path.join(scratch, str(len(dirs)))
            os.mkdir(d)
            for f in FRAME_FILES:
                shutil.copy(os.path.join(shipped, f), d)
            subprocess.run([sys.executable, os.path.abspath(__file__), "--write", name,
                            os.path.join(d, FRAME_FILES[0])], check=True)
            dirs[name] = d
            results["pictures"][name] = []
        for _ in range(rounds):
            results["shipped"].append(peak_kib(frames_tool, shipped))
            for name, d in dirs.items():
                results["pictures"][name].append(peak_kib(frames_tool, d))
    with open(out, "w") as f:
        json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
