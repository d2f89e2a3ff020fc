# SPDX-License-Identifier: MIT
"""The programs a test needs. A test script calls require(...) before its
tests run: when one is missing it says which and exits with SKIP, CTest's
skip code (the test's SKIP_RETURN_CODE, see tests/CMakeLists.txt), so that a
packager's build without a display server skips rather than fails. With
VELTRANO_REQUIRE_ALL=1 (tools/test.sh) a missing program fails the test
instead: the project's own test command can never pass by skipping.

    from needs import require
    from xdriver import X_TOOLS
    require(*X_TOOLS, "wmctrl")

A single test that only root can run is decorated with as_root(why): as
another user it is skipped saying why (or fails, as above).
"""
import functools
import os
import shutil
import sys

SKIP = 77
# ImageMagick's converter as the installed release names it: "magick" from
# ImageMagick 7 (Debian 13 on), whose "convert" only warns that it is old;
# ImageMagick 6's own (Debian 12), which "convert" may not be when the
# alternatives point elsewhere.
CONVERT = next((c for c in ("magick", "convert-im6.q16") if shutil.which(c)), "convert")


def missing(*programs):
    """Those of `programs` (names looked up on PATH, or absolute paths) not there."""
    return [p for p in programs if shutil.which(p) is None]


def require(*programs):
    """Returns when every one of `programs` is there; else skips or fails the script."""
    gone = missing(*programs)
    if gone:
        unmet("missing " + ", ".join(gone))


def is_root():
    """Root of the machine: user 0 outside any user namespace of its own
    (`unshare -r` makes a user 0 that may not, among others, mknod)."""
    if os.geteuid() != 0:
        return False
    try:
        with open("/proc/self/uid_map") as f:
            return f.read().split() == ["0", "0", "4294967295"]
    except OSError:
        return True


def require_root(why):
    """Returns when the script runs as root; else skips or fails it, as require does."""
    if not is_root():
        unmet("not root, which " + why)


def as_root(why):
    """A unittest method's decorator: the test runs as root; else it is
    skipped saying why, or fails under VELTRANO_REQUIRE_ALL=1 unless
    VELTRANO_ROOT_TESTS_ELSEWHERE=1 says that another run has root for it
    (debian/tests)."""
    def wrap(test):
        @functools.wraps(test)
        def checked(self, *args, **kwargs):
            if not is_root():
                what = "not root, which " + why
                if os.environ.get("VELTRANO_REQUIRE_ALL") == "1" and \
                        os.environ.get("VELTRANO_ROOT_TESTS_ELSEWHERE") != "1":
                    self.fail("%s (VELTRANO_REQUIRE_ALL=1: every test must run)" % what)
                # unittest names a skip's reason only when verbose.
                print("SKIPPED: %s: %s" % (self.id(), what), file=sys.stderr, flush=True)
                self.skipTest(what)
            return test(self, *args, **kwargs)
        return checked
    return wrap


def unmet(what):
    """Skips the script, or fails it under VELTRANO_REQUIRE_ALL=1, saying what is missing."""
    if os.environ.get("VELTRANO_REQUIRE_ALL") == "1":
        sys.exit("FAILED: %s (VELTRANO_REQUIRE_ALL=1: every test must run)" % what)
    print("SKIPPED: " + what, flush=True)
    sys.exit(SKIP)
