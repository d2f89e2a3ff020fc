#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds veltrano with every test and runs them all: the Release build users
# make (no tests, warnings are errors), the normal build (warnings are
# errors), the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer with leak checking, and the BMP reader's fuzz
# target (replay of the whole corpus, then a bounded fuzz run).
# Exits non-zero when any test fails or is skipped: here every test's
# programs are required (VELTRANO_REQUIRE_ALL, tests/support/needs.py), and
# a test CTest reports as not run fails the run all the same.
# Before any build, the linters (tools/lint.sh): a finding fails it too. The
# builds are the presets in CMakePresets.json and fuzz/CMakePresets.json.
# The fuzz stage, which fuzzes on one core for a fixed time, runs beside the
# other two, its output kept in build/fuzz-stage.log and shown at its end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
export VELTRANO_REQUIRE_ALL=1
cd "$root"  # where cmake and ctest find the presets

# ctest with test preset $1 (its build folder $2 keeps the log), the rest as
# arguments; fails on any test not run.
run_ctest() {
    local preset="$1" log="$2/ctest.log"
    shift 2
    ctest --preset "$preset" "$@" 2>&1 | tee "$log"
    if grep -q "tests did not run\|\*\*\*Skipped\|Not Run" "$log"; then
        echo "FAILED: tests were skipped in $2 (see above)" >&2
        return 1
    fi
}

"$root/tools/deps.sh" --test

echo "== lint (at ${SECONDS} s)"
"$root/tools/lint.sh"

mkdir -p "$root/build"
fuzz_log="$root/build/fuzz-stage.log"
# In a process group of its own (job control), so that a failure of the
# other stages ends it and everything it started.
set -m
(
    set -e
    cd "$root/fuzz"
    cmake --preset fuzz -DFUZZ_SECONDS="${FUZZ_SECONDS:-120}" >/dev/null
    cmake --build --preset fuzz -j "$jobs"
    run_ctest fuzz "$root/build/fuzz"
) >"$fuzz_log" 2>&1 &
fuzz_stage=$!
set +m
trap 'kill -TERM -- "-$fuzz_stage" 2>/dev/null || true' EXIT

# --- Other Debian suites -------------------------------------------------
# Debian 13 and unstable (VELTRANO_SUITES, "trixie sid"; empty for none),
# each in a chroot that tools/in_suite.sh makes from the mirror and keeps:
# tools/deps.sh --test there, then tools/suite_test.sh (the normal build,
# its unit and end-to-end tests, the package built by a normal user). Each
# one's output in build/suite-SUITE.log, shown when it ends. With 8 cores
# or more they run beside the host's stages, each on a third of the cores;
# with fewer, after them, one at a time, as the tests' time limits assume
# a machine not loaded three times over. A chroot that cannot be made
# fails the run.
read -r -a suites <<<"${VELTRANO_SUITES-trixie sid}"
suite_jobs="$jobs"
beside=0
if ((jobs >= 8)); then
    beside=1
    suite_jobs=$((jobs / 3))
fi
suite_stage() {
    "$root/tools/in_suite.sh" --root --net "$1" tools/deps.sh --test >"$root/build/suite-$1.log" 2>&1 &&
        "$root/tools/in_suite.sh" --root "$1" env VELTRANO_JOBS="$suite_jobs" tools/suite_test.sh \
            >>"$root/build/suite-$1.log" 2>&1
}
suite_stages=()
if ((beside)); then
    for suite in "${suites[@]}"; do
        set -m
        suite_stage "$suite" &
        suite_stages+=("$suite:$!")
        set +m
    done
fi
trap 'kill -TERM -- "-$fuzz_stage" 2>/dev/null || true
      for s in "${suite_stages[@]}"; do kill -TERM -- "-${s#*:}" 2>/dev/null || true; done' EXIT
run_suites() {
    local suite s status failed=()
    # Suite $1 ended with status $2: its log shown, its failure kept.
    suite_ended() {
        cat "$root/build/suite-$1.log"
        (($2 == 0)) || failed+=("$1")
    }
    if ((!beside)); then
        for suite in "${suites[@]}"; do
            echo "== Debian $suite in its chroot (at ${SECONDS} s)"
            status=0
            suite_stage "$suite" || status=$?
            suite_ended "$suite" "$status"
        done
    fi
    for s in "${suite_stages[@]}"; do
        echo "== Debian ${s%%:*} in its chroot, beside the stages above (at ${SECONDS} s)"
        status=0
        wait "${s#*:}" || status=$?
        suite_ended "${s%%:*}" "$status"
    done
    suite_stages=()
    if ((${#failed[@]})); then
        echo "FAILED: the checks on ${failed[*]} (see above, or build/suite-*.log)" >&2
        return 1
    fi
}
# -------------------------------------------------------------------------

# The build users make (README's, Release), which the test builds are not:
# its optimiser warns where theirs do not.
echo "== release build, warnings are errors (at ${SECONDS} s)"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"

echo "== normal build (at ${SECONDS} s)"
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"
run_ctest test "$root/build/test" -j "$jobs"

echo "== sanitizer build (at ${SECONDS} s)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
run_ctest asan "$root/build/asan" -j "$jobs"

# ---- The package's own tests on a clean testbed (tools/testbed.sh): a
# minimal chroot with only their declared dependencies, as root and as a
# normal user. The chroot needs root: a normal user's run goes through sudo,
# as the other suites' chroots do.
echo "== the package's tests on a clean testbed (at ${SECONDS} s)"
testbed=("$root/tools/testbed.sh")
((EUID != 0)) && testbed=(sudo "${testbed[@]}")
if ! "${testbed[@]}"; then
    echo "FAILED: the package's tests on a clean testbed (see build/testbed)" >&2
    exit 1
fi
# ----

echo "== fuzzing the BMP reader, beside the builds above (at ${SECONDS} s)"
fuzz_status=0
wait "$fuzz_stage" || fuzz_status=$?
cat "$fuzz_log"
if ((fuzz_status)); then
    echo "FAILED: the fuzz stage (see above, or $fuzz_log)" >&2
    exit "$fuzz_status"
fi
run_suites
echo "== all passed in ${SECONDS} s"
