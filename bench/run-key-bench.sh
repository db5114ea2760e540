#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Builds the key-to-sound benchmark and runs it on a private X server with a window manager, once
# under a private PulseAudio and once under a private PipeWire. Build directory: build/ or
# $CHIMLARK_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${CHIMLARK_BUILD_DIR:-build}
[[ -f "$build_dir/CMakeCache.txt" ]] || cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target keytosound_bench -j"$(nproc)"
CHIMLARK_SOUND_SERVER=PulseAudio timeout 300 scripts/with-desktop.sh scripts/with-pulse.sh \
    "$build_dir/bench/keytosound_bench" "$@"
CHIMLARK_SOUND_SERVER=PipeWire timeout 300 scripts/with-desktop.sh scripts/with-pipewire.sh \
    "$build_dir/bench/keytosound_bench" "$@"
