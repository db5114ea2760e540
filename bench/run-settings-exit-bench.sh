#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Builds the settings exit benchmark and runs it on the offscreen platform with a private
# PulseAudio: from the press of Exit to the end of the process, with a big settings file.
# Build directory: build/ or $CHIMLARK_BUILD_DIR. Arguments: the file's size in MB, the run count.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${CHIMLARK_BUILD_DIR:-build}
[[ -f "$build_dir/CMakeCache.txt" ]] || cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target settings_exit_bench exit_app chimlark32_media -j"${CHIMLARK_JOBS:-$(nproc)}" >/dev/null
QT_QPA_PLATFORM=offscreen timeout 900 scripts/with-pulse.sh "$build_dir/bench/settings_exit_bench" \
    "$build_dir/bench/exit_app" "${1:-10}" "${2:-5}" 2>/dev/null
