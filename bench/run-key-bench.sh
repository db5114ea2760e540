#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Builds the key-to-sound and held-key benchmarks and runs them on a private X server with a window
# manager, once under a private PulseAudio and once under a private PipeWire. Build directory:
# build/ or $CHIMLARK_BUILD_DIR. With an argument, runs only that benchmark (keytosound_bench or
# heldkey_bench).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${CHIMLARK_BUILD_DIR:-build}
[[ -f "$build_dir/CMakeCache.txt" ]] || cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
benches=(${1:-keytosound_bench heldkey_bench})
for bench in "${benches[@]}"; do
    cmake --build "$build_dir" --target "$bench" -j"${CHIMLARK_JOBS:-$(nproc)}"
done
for bench in "${benches[@]}"; do
    CHIMLARK_SOUND_SERVER=PulseAudio timeout 300 scripts/with-desktop.sh scripts/with-pulse.sh \
        "$build_dir/bench/$bench"
    CHIMLARK_SOUND_SERVER=PipeWire timeout 300 scripts/with-desktop.sh scripts/with-pipewire.sh \
        "$build_dir/bench/$bench"
done
