#!/usr/bin/env bash
# Installs what Chimlark32 needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
exec build/src/app/chimlark32 "$@"
