#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What tools/test.sh checks on another Debian suite, run by root inside
# that suite's chroot (tools/in_suite.sh --root SUITE tools/suite_test.sh):
# the normal build (warnings are errors) and every one of its tests, unit
# and end-to-end, none skipped; then the binary package, built by a normal
# user (builder) from a clean copy of the tree.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${VELTRANO_JOBS:-$(nproc)}"
export VELTRANO_REQUIRE_ALL=1
cd "$root"

echo "== $(sed -n 's/^PRETTY_NAME="\(.*\)"$/\1/p' /etc/os-release): normal build (at ${SECONDS} s)"
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"
log=build/test/ctest.log
ctest --preset test -j "$jobs" 2>&1 | tee "$log"
if grep -q "tests did not run\|\*\*\*Skipped\|Not Run" "$log"; then
    echo "FAILED: tests were skipped (see above)" >&2
    exit 1
fi

echo "== the package, built as a normal user (at ${SECONDS} s)"
package=/home/builder/package/veltrano
install -d -o builder -g builder /home/builder/package "$package"
tar --exclude=./build -cf - . | runuser -u builder -- tar -xf - -C "$package"
(cd "$package" && runuser -u builder -- env DEB_BUILD_OPTIONS="parallel=$jobs" \
    dpkg-buildpackage -us -uc -b)
ls /home/builder/package/*.deb
echo "== passed in ${SECONDS} s"
