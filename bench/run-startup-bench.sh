#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Builds the start-up benchmark and runs it twice: on the offscreen platform, and on a private X
# server with a window manager, where the window must also be mapped and exposed before it paints,
# as users see it; each time also against the bare window with one caption and a window with the
# same kinds of content. Build directory: build/
# or $CHIMLARK_BUILD_DIR. Argument: the run count.
# With CHIMLARK_STARTUP_FOLDERS (folders separated by spaces, "one" for a one-file folder; see
# bench/bigfolder_bench make), also start to the window's first frame with each folder saved,
# against the same-content window, on both platforms.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${CHIMLARK_BUILD_DIR:-build}
[[ -f "$build_dir/CMakeCache.txt" ]] || cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target startup_bench startup_bare startup_app startup_text startup_same \
    -j"${CHIMLARK_JOBS:-$(nproc)}" >/dev/null
runs=${1:-21}
bench=("$build_dir/bench/startup_bench" "$build_dir/bench/startup_bare" "$build_dir/bench/startup_app" "$runs"
    "$build_dir/bench/startup_text" "$build_dir/bench/startup_same")
QT_QPA_PLATFORM=offscreen "${bench[@]}" 2>/dev/null
QT_QPA_PLATFORM=xcb timeout 600 scripts/with-desktop.sh "${bench[@]}" 2>/dev/null
if [[ -n "${CHIMLARK_STARTUP_FOLDERS:-}" ]]; then
    # shellcheck disable=SC2206 # split on purpose: one folder a word
    folders=($CHIMLARK_STARTUP_FOLDERS)
    drawing=("$build_dir/bench/startup_bench" drawing "$build_dir/bench/startup_app" "$build_dir/bench/startup_same"
        "$runs" "${folders[@]}")
    QT_QPA_PLATFORM=offscreen "${drawing[@]}" 2>/dev/null
    QT_QPA_PLATFORM=xcb timeout 1800 scripts/with-desktop.sh "${drawing[@]}" 2>/dev/null
fi
