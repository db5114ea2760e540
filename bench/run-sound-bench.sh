#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Builds the sound benchmark and runs it against a private PulseAudio server with a null sink.
# Build directory: build/ or $CHIMLARK_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${CHIMLARK_BUILD_DIR:-build}
[[ -f "$build_dir/CMakeCache.txt" ]] || cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target sound_bench -j"$(nproc)"
scripts/with-pulse.sh "$build_dir/bench/sound_bench" "$@"
