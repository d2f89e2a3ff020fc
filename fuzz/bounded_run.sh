#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bounded_run.sh FUZZER SECONDS SEED_DIR... : a reproducible, bounded fuzz run
# on a scratch copy of the seeds; exits non-zero on any finding.
set -euo pipefail
fuzzer="$1" seconds="$2"
shift 2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/findings"
for d in "$@"; do
    [[ -d "$d" ]] && find "$d" -maxdepth 1 -type f -exec cp {} "$work/corpus/" \;
done
"$fuzzer" -seed=1 -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -max_len=65536 -artifact_prefix="$work/findings/" -print_final_stats=1 "$work/corpus"
