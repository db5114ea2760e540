#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Runs clang-tidy with the repository's .clang-tidy over the sources of src/ and fails on any finding.
# All of src/ takes some 5 CPU-minutes a run, so by default only what changed since the merge base
# with origin/main is checked: the changed .cpp files and those that include a changed header. All of
# src/ is checked with --all, with no merge base, on main itself, or when .clang-tidy changed.
# Uses build/'s (or $CHIMLARK_BUILD_DIR's) compile_commands.json, configuring it when absent.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${CHIMLARK_BUILD_DIR:-build}
jobs=${CHIMLARK_JOBS:-$(nproc)}

all=false
[[ "${1:-}" == "--all" ]] && all=true

if [[ ! -f "$build_dir/compile_commands.json" ]]; then
    extra=()
    [[ "${CHIMLARK_WERROR:-}" == "ON" ]] && extra+=(-DCHIMLARK_WERROR=ON)
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${CHIMLARK_BUILD_TYPE:-RelWithDebInfo} "${extra[@]}" >/dev/null
fi

mapfile -t sources < <(git ls-files 'src/*.cpp')
files=("${sources[@]}")
base=
for ref in origin/main main; do
    base=$(git merge-base HEAD "$ref" 2>/dev/null) && break
done
if ! $all && [[ -n "$base" && "$base" != "$(git rev-parse HEAD)" ]]; then
    # Committed changes and those in the work tree alike.
    mapfile -t changed < <(git diff --name-only "$base" -- src .clang-tidy)
    if printf '%s\n' "${changed[@]}" | grep -qx '.clang-tidy'; then
        echo "check-tidy: .clang-tidy changed since $base: checking all of src/"
    else
        files=()
        for path in "${changed[@]}"; do
            [[ -f "$path" ]] || continue
            case "$path" in
            *.cpp) files+=("$path") ;;
            *.h)
                # Includes are written from src/: "core/paths.h".
                mapfile -t users < <(grep -lF "#include \"${path#src/}\"" "${sources[@]}" || true)
                files+=("${users[@]}")
                ;;
            esac
        done
        mapfile -t files < <(printf '%s\n' "${files[@]}" | grep . | sort -u || true)
        echo "check-tidy: ${#files[@]} source(s) changed since $base (--all checks every one)"
    fi
else
    echo "check-tidy: checking all of src/"
fi
[[ ${#files[@]} -eq 0 ]] && exit 0

# One clang-tidy a file, $jobs at a time; any finding is an error (.clang-tidy's WarningsAsErrors).
printf '%s\0' "${files[@]}" |
    xargs -0 -n1 -P"$jobs" clang-tidy -p "$build_dir" --quiet --warnings-as-errors='*' \
        2> >(grep -v 'warnings\? generated\.$' >&2)
