# SPDX-License-Identifier: MIT
"""The display numbers the tests' X servers take. Where other X servers run,
VELTRANO_TEST_DISPLAYS=FIRST-LAST keeps every server a test starts (Xvfb,
and the Xwayland of a compositor) to that range; unset, a server takes the
lowest number free, as `Xvfb -displayfd` does. A number is taken by the X
server's own lock file (/tmp/.XN-lock), so tests running side by side, and
anyone else's servers, never get the same one."""
import os
import random
import re
import subprocess

VARIABLE = "VELTRANO_TEST_DISPLAYS"
# X display numbers a server can listen on (its TCP port would be 6000 + N).
HIGHEST = 59535


def display_range(environ=None):
    """(first, last) from VELTRANO_TEST_DISPLAYS, or None where it is unset
    or empty; ValueError naming the variable for anything but FIRST-LAST
    with 0 <= FIRST <= LAST <= 59535."""
    value = (os.environ if environ is None else environ).get(VARIABLE, "").strip()
    if not value:
        return None
    match = re.fullmatch(r"(\d+)-(\d+)", value)
    if not match or not int(match[1]) <= int(match[2]) <= HIGHEST:
        raise ValueError("%s=%r: expected FIRST-LAST, display numbers 0 to %d, FIRST <= LAST"
                         % (VARIABLE, value, HIGHEST))
    return int(match[1]), int(match[2])


def candidates(first, last, start=None):
    """Every number of the range once, from `start` (a random one unless
    given) round to it: tests started together try different ones first."""
    count = last - first + 1
    offset = random.randrange(count) if start is None else start - first
    return [first + (offset + i) % count for i in range(count)]


def read_number(fd):
    """The display number an X server writes to -displayfd once it listens;
    None when it ends without one (the number was taken)."""
    text = b""
    while not text.endswith(b"\n"):
        chunk = os.read(fd, 16)
        if not chunk:
            return None
        text += chunk
    return int(text)


def start_x_server(command, environ=None, **popen):
    """Starts the X server `command` (a program and its arguments, or one
    that runs it, as in unshare --ipc Xvfb ...; without a display) on a free
    number of the range, or on the lowest free one; returns (process,
    number). `popen` goes to subprocess.Popen."""
    chosen = display_range(environ)
    numbers = candidates(*chosen) if chosen else [None]
    for number in numbers:
        r, w = os.pipe()
        display = [":%d" % number] if number is not None else []
        process = subprocess.Popen([*command, *display, "-displayfd", str(w)], pass_fds=(w,),
                                   **popen)
        os.close(w)
        try:
            got = read_number(r)
        finally:
            os.close(r)
        if got is not None:
            return process, got
        process.wait()
    if chosen:
        raise RuntimeError("%s: no free display number in %s=%d-%d"
                           % (" ".join(command), VARIABLE, *chosen))
    raise RuntimeError("%s did not start" % " ".join(command))


# The preloaded library that keeps a compositor's Xwayland to the range
# (tests/support/display_range.cpp); CTest gives its path.
LIBRARY = "VELTRANO_DISPLAY_RANGE_LIBRARY"


def xwayland_in_range(environ):
    """`environ` for a compositor that picks its Xwayland's number itself
    (weston, mutter --wayland): with the range's library preloaded where a
    range is set, unchanged where none is."""
    chosen = display_range(environ)
    if not chosen:
        return environ
    library = environ.get(LIBRARY) or os.environ.get(LIBRARY)
    if not library:
        raise RuntimeError("%s is set, but not %s (tests/CMakeLists.txt gives it to the tests)"
                           % (VARIABLE, LIBRARY))
    preload = " ".join(p for p in (library, environ.get("LD_PRELOAD")) if p)
    return dict(environ, LD_PRELOAD=preload, **{VARIABLE: "%d-%d" % chosen})
