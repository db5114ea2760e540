#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Builds the exit benchmark and runs it on the offscreen platform with a private PulseAudio: from
# the window's going to the end of the process, on a folder of many entries after a playback.
# Build directory: build/ or $CHIMLARK_BUILD_DIR. Arguments: the number of entries, the run count.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${CHIMLARK_BUILD_DIR:-build}
[[ -f "$build_dir/CMakeCache.txt" ]] || cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target exit_bench exit_app chimlark32_media -j"${CHIMLARK_JOBS:-$(nproc)}" >/dev/null
QT_QPA_PLATFORM=offscreen timeout 900 scripts/with-pulse.sh "$build_dir/bench/exit_bench" "$build_dir/bench/exit_app" \
    "${1:-1000000}" "${2:-5}" 2>/dev/null
