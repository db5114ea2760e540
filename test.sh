#!/usr/bin/env bash
# Installs what the build and the tests need, builds, and runs every test. The sound tests play
# into a private PulseAudio server with a null sink, started here and stopped at the end.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
scripts/with-pulse.sh ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
