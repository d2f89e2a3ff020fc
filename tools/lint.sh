#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The linters, each over every file of its kind that git tracks:
# - clang-format: the C and C++ files against .clang-format (changes nothing);
# - clang-tidy: the same with .clang-tidy, through the compile databases of
#   the program's and the fuzz target's builds (configured here, in
#   build/lint and build/lint-fuzz, never built);
# - flake8: the Python files, with .flake8 (100 columns);
# - shellcheck: the shell scripts, bash or sh.
# Usage: tools/lint.sh [LINTER...] (all four when none is named). Exits
# non-zero on any finding. tools/test.sh runs it before any build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

linters=("$@")
((${#linters[@]})) || linters=(clang-format clang-tidy flake8 shellcheck)

# Tracked files named *.EXT, and those with no dot in their name whose first
# line runs an INTERPRETER (a regular expression), such as .ci/run. Fuzz inputs are data, never scripts.
tracked() {
    local ext="$1" interpreter="$2" f
    git ls-files -- "*.$ext"
    git ls-files | while IFS= read -r f; do
        case "$f" in fuzz/corpus/* | tests/fixtures/*) continue ;; esac
        [[ "${f##*/}" == *.* ]] && continue
        if head -n 1 "$f" | grep -Eq "^#!.*[/ ]($interpreter)\$"; then echo "$f"; fi
    done
}

failed=()
for linter in "${linters[@]}"; do
    echo "-- $linter"
    case "$linter" in
        clang-format)
            mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
            clang-format --dry-run -Werror "${files[@]}" || failed+=("$linter")
            ;;
        clang-tidy)
            cmake --preset lint >/dev/null
            cmake -S fuzz --preset lint >/dev/null
            # Each tracked C or C++ file once, with the flags of the first
            # build that compiles it; a file in neither would go unchecked.
            pairs="$(python3 - build/lint build/lint-fuzz <<'EOF'
import json, os, subprocess, sys
sources = subprocess.run(["git", "ls-files", "--", "*.c", "*.cpp"], check=True,
                         capture_output=True, text=True).stdout.splitlines()
where = {}
for build in sys.argv[1:]:
    for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
        path = os.path.relpath(os.path.join(entry["directory"], entry["file"]))
        where.setdefault(path, build)
missing = [s for s in sources if s not in where]
if missing:
    sys.exit("not in any compile database: " + " ".join(missing))
for s in sources:
    print(where[s])
    print(s)
EOF
            )" || { failed+=("$linter"); continue; }
            # One clang-tidy a file, as many at once as there are cores; the
            # inner shell expands its own arguments.
            # shellcheck disable=SC2016
            printf '%s\n' "$pairs" |
                xargs -d '\n' -n 2 -P "$(nproc)" bash -c 'clang-tidy --quiet -p "$0" "$1" 2>&1 |
                    grep -v "^[0-9]* warnings\? generated\.$"; exit "${PIPESTATUS[0]}"' ||
                failed+=("$linter")
            ;;
        flake8)
            mapfile -t files < <(tracked py "python3?")
            flake8 "${files[@]}" || failed+=("$linter")
            ;;
        shellcheck)
            mapfile -t files < <(tracked sh "(ba)?sh")
            shellcheck "${files[@]}" || failed+=("$linter")
            ;;
        *)
            echo "unknown linter: $linter" >&2
            exit 2
            ;;
    esac
done

if ((${#failed[@]})); then
    echo "lint: findings from ${failed[*]}" >&2
    exit 1
fi
