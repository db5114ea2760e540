#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Installs what Chimlark32 needs, builds the program alone (not the tests nor the benchmarks) and
# starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
CHIMLARK_TARGETS=chimlark32 scripts/build.sh
exec build/src/app/chimlark32 "$@"
