#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Installs what the build and the tests need, builds, and runs every test. The sound tests play
# into a private PulseAudio server with a null sink, started here and stopped at the end.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
status=0
logs=build/Testing/Temporary
scripts/with-pulse.sh ctest --test-dir build --output-on-failure -j"${CHIMLARK_JOBS:-$(nproc)}" -LE desktop "$@" || status=$?
cp "$logs/LastTest.log" "$logs/offscreen.log" 2>/dev/null || true
# The end-to-end layer: real windows on a private X server with a window manager, sounds into a
# private PulseAudio and a private PipeWire. Each test starts and stops its own servers.
timeout 600 ctest --test-dir build --output-on-failure -L desktop "$@" || status=$?
cp "$logs/LastTest.log" "$logs/desktop.log" 2>/dev/null || true
# The scripts that start those servers: what they export, their status, and that no server and no
# folder of theirs is left however they end.
timeout 600 tests/scripts/serverscriptstest.py || status=$?
# The decoder over the whole WAVE corpus, and the sound service, once more under AddressSanitizer
# and UndefinedBehaviorSanitizer.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHIMLARK_SANITIZE=ON -DCHIMLARK_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"${CHIMLARK_JOBS:-$(nproc)}" --target wavedecodertest soundservicetest
scripts/with-pulse.sh ctest --test-dir build-asan --output-on-failure -R '^(wavedecodertest|soundservicetest)$' \
    || status=$?
# The decoder and the header reader under libFuzzer, over the generated corpus, for a bounded time.
fuzz/run.sh || status=$?
# What this machine could not try: optional extras that are absent (the shared WAVE corpus beside
# the clone) and cases the sandbox does not allow (mounting a volume, say).
echo "Skipped here:"
grep -h '^SKIP' "$logs/offscreen.log" "$logs/desktop.log" 2>/dev/null | sed 's/^SKIP *: */  /' | sort | uniq -c ||
    echo "  nothing"
exit $status
