#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds veltrano with every test and runs them all: the normal build
# (warnings are errors), the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer with leak checking, and the BMP reader's fuzz
# target (replay of the whole corpus, then a bounded fuzz run).
# Exits non-zero when any test fails or is skipped: here every test's
# programs are required (VELTRANO_REQUIRE_ALL, tests/support/needs.py), and
# a test CTest reports as not run fails the run all the same.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
export VELTRANO_REQUIRE_ALL=1

# ctest in folder $1 with the rest as arguments; fails on any test not run.
run_ctest() {
    local dir="$1" log
    shift
    log="$dir/ctest.log"
    (cd "$dir" && ctest --output-on-failure "$@") 2>&1 | tee "$log"
    if grep -q "tests did not run\|\*\*\*Skipped\|Not Run" "$log"; then
        echo "FAILED: tests were skipped in $dir (see above)" >&2
        return 1
    fi
}

"$root/tools/deps.sh" --test

echo "== normal build"
cmake -S "$root" -B "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_WERROR=ON >/dev/null
cmake --build "$root/build/test" -j "$jobs"
E2E_SHOTS="$root/build/test/e2e-shots" run_ctest "$root/build/test" -j "$jobs" --timeout 300

echo "== sanitizer build"
cmake -S "$root" -B "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DVELTRANO_SANITIZE=ON \
    -DVELTRANO_WERROR=ON >/dev/null
cmake --build "$root/build/asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    E2E_SHOTS="$root/build/asan/e2e-shots" run_ctest "$root/build/asan" -j "$jobs" --timeout 600

echo "== fuzzing the BMP reader"
CXX=clang++ cmake -S "$root/fuzz" -B "$root/build/fuzz" -DFUZZ_SECONDS="${FUZZ_SECONDS:-120}" >/dev/null
cmake --build "$root/build/fuzz" -j "$jobs"
run_ctest "$root/build/fuzz"
