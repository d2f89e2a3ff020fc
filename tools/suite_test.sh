#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What tools/test.sh checks on another Debian suite, run by root inside
# that suite's chroot (tools/in_suite.sh --root SUITE tools/suite_test.sh):
# the normal build (warnings are errors) and every one of its tests, unit
# and end-to-end, none skipped; then the Debian package test, run by a
# normal user (builder) on a copy of the tree of its own: it builds the
# package twice as that user and checks it, so the package is not built a
# third time by root inside ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${VELTRANO_JOBS:-$(nproc)}"
export VELTRANO_REQUIRE_ALL=1
cd "$root"

echo "== $(sed -n 's/^PRETTY_NAME="\(.*\)"$/\1/p' /etc/os-release): normal build (at ${SECONDS} s)"
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"
log=build/test/ctest.log
ctest --preset test -j "$jobs" -E '^debian_package$' 2>&1 | tee "$log"
if grep -q "tests did not run\|\*\*\*Skipped\|Not Run" "$log"; then
    echo "FAILED: tests were skipped (see above)" >&2
    exit 1
fi

echo "== the package, built and checked by a normal user (at ${SECONDS} s)"
package=/home/builder/package/veltrano
install -d -o builder -g builder /home/builder/package "$package"
tar --exclude=./build -cf - . | runuser -u builder -- tar -xf - -C "$package"
# Without VELTRANO_REQUIRE_ALL: the build's own tests that only root can
# do skip for the normal user, saying so, which the package test allows
# (and nothing else); a program it needs that is missing ends it with 77,
# a failure here. A test of its own that skipped fails the stage too.
(cd "$package" && runuser -u builder -- env -u VELTRANO_REQUIRE_ALL \
    PYTHONPATH="$package/tests/support" python3 tests/package_test.py "$package") 2>&1 |
    tee build/package-test.log
if grep -q "skipped=" build/package-test.log; then
    echo "FAILED: the package test skipped a test (see above)" >&2
    exit 1
fi
echo "== passed in ${SECONDS} s"
