#!/usr/bin/env bash
# Builds veltrano with every test (warnings are errors) and runs them all.
# Exits non-zero when any test fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/test"

"$root/tools/deps.sh" --test
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
E2E_SHOTS="$build/e2e-shots" ctest --output-on-failure -j "$(nproc)" --timeout 300
