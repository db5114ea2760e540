#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Builds the sound benchmarks (first sound and memory; CPU while playing a long file, against
# paplay) and runs them against a private PulseAudio server with a null sink.
# Build directory: build/ or $CHIMLARK_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${CHIMLARK_BUILD_DIR:-build}
[[ -f "$build_dir/CMakeCache.txt" ]] || cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target sound_bench --target playback_cpu_bench -j"${CHIMLARK_JOBS:-$(nproc)}"
scripts/with-pulse.sh "$build_dir/bench/sound_bench" "$@"
scripts/with-pulse.sh "$build_dir/bench/playback_cpu_bench"
