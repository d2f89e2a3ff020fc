# SPDX-License-Identifier: MIT
"""The wheel's frame file names, from the one list the program is built from."""
import os

_LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "app",
                     "frame-files.txt")
with open(_LIST, encoding="utf-8") as _f:
    FRAME_FILES = [line.strip() for line in _f if line.strip() and not line.startswith("#")]
