#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The linters, each over every file of its kind that git tracks:
# - clang-format: the C and C++ files against .clang-format (changes nothing);
# - clang-tidy: the same with .clang-tidy, through the compile databases of
#   the program's and the fuzz target's builds (configured here, in
#   build/lint and build/lint-fuzz, never built);
# - flake8: the Python files, with .flake8 (100 columns);
# - shellcheck: the shell scripts, bash or sh.
# Usage: tools/lint.sh [LINTER...] [FILE...]: the linters named (all four
# when none is), each over the FILEs of its kind when files are given (as
# while working on them: tools/lint.sh $(git diff --name-only)), else over
# every tracked file. Exits non-zero on any finding. tools/test.sh runs it
# over every file before any build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
all=(clang-format clang-tidy flake8 shellcheck)

linters=()
given=()
for argument in "$@"; do
    if [[ " ${all[*]} " == *" $argument "* ]]; then
        linters+=("$argument")
    else
        given+=("$(realpath -m --relative-to="$root" "$argument")")
    fi
done
cd "$root"
((${#linters[@]})) || linters=("${all[@]}")
for f in "${given[@]}"; do
    [[ -f "$f" ]] || { echo "lint: no such file: $f" >&2; exit 2; }
done

# The files to lint, given or else tracked, named *.EXT (one of a list such
# as "c cpp h"), and those with no dot in their name whose first line runs
# an INTERPRETER (a regular expression, or none), such as .ci/run. Fuzz
# inputs are data, never scripts.
files_of_kind() {
    local exts="$1" interpreter="${2:-}" f ext
    if ((${#given[@]})); then
        printf '%s\n' "${given[@]}"
    else
        git ls-files
    fi | while IFS= read -r f; do
        case "$f" in fuzz/corpus/* | tests/fixtures/*) continue ;; esac
        if [[ "${f##*/}" == *.* ]]; then
            for ext in $exts; do
                if [[ "$f" == *."$ext" ]]; then echo "$f"; fi
            done
        elif [[ -n "$interpreter" ]] && head -n 1 "$f" | grep -Eq "^#!.*[/ ]($interpreter)\$"; then
            echo "$f"
        fi
    done
}

failed=()
for linter in "${linters[@]}"; do
    echo "-- $linter"
    case "$linter" in
        clang-format) mapfile -t files < <(files_of_kind "c cpp h") ;;
        clang-tidy) mapfile -t files < <(files_of_kind "c cpp") ;;
        flake8) mapfile -t files < <(files_of_kind py "python3?") ;;
        shellcheck) mapfile -t files < <(files_of_kind sh "(ba)?sh") ;;
        *)
            echo "unknown linter: $linter" >&2
            exit 2
            ;;
    esac
    if ((${#files[@]} == 0)); then
        echo "(no file of its kind)"
        continue
    fi
    case "$linter" in
        clang-format)
            clang-format --dry-run -Werror "${files[@]}" || failed+=("$linter")
            ;;
        clang-tidy)
            cmake --preset lint >/dev/null
            cmake -S fuzz --preset lint >/dev/null
            # Each C or C++ file once, with the flags of the first build
            # that compiles it; a file in neither would go unchecked.
            pairs="$(python3 - "${files[@]}" <<'EOF'
import json, os, sys
sources = sys.argv[1:]
where = {}
for build in ["build/lint", "build/lint-fuzz"]:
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
            flake8 "${files[@]}" || failed+=("$linter")
            ;;
        shellcheck)
            shellcheck "${files[@]}" || failed+=("$linter")
            ;;
    esac
done

if ((${#failed[@]})); then
    echo "lint: findings from ${failed[*]}" >&2
    exit 1
fi
