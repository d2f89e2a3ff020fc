#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds veltrano with every test and runs them all: the normal build
# (warnings are errors), the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer with leak checking, and the BMP reader's fuzz
# target (replay of the whole corpus, then a bounded fuzz run).
# Exits non-zero when any test fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

"$root/tools/deps.sh" --test

echo "== normal build"
cmake -S "$root" -B "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_WERROR=ON >/dev/null
cmake --build "$root/build/test" -j "$jobs"
(cd "$root/build/test" &&
    E2E_SHOTS="$root/build/test/e2e-shots" ctest --output-on-failure -j "$jobs" --timeout 300)

echo "== sanitizer build"
cmake -S "$root" -B "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DVELTRANO_SANITIZE=ON \
    -DVELTRANO_WERROR=ON >/dev/null
cmake --build "$root/build/asan" -j "$jobs"
(cd "$root/build/asan" &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    E2E_SHOTS="$root/build/asan/e2e-shots" ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== fuzzing the BMP reader"
CXX=clang++ cmake -S "$root/fuzz" -B "$root/build/fuzz" -DFUZZ_SECONDS="${FUZZ_SECONDS:-120}" >/dev/null
cmake --build "$root/build/fuzz" -j "$jobs"
(cd "$root/build/fuzz" && ctest --output-on-failure)
