#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Renders the three windows to PNG files (offscreen), on a directory of a few short WAVE files:
#   scripts/render-windows.sh [output directory]    (default: docs/)
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs}")
scripts/build.sh >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
waves=$scratch/サンプル
mkdir -p "$waves"
python3 - "$waves" <<'PY'
import math, struct, sys
for name in ["take1.wav", "take2.wav", "take10.wav", "ドラム ループ.wav", "kick.WAV"]:
    frames = 800
    data = b"".join(struct.pack("<h", int(8000 * math.sin(i / 5))) for i in range(frames))
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, 8000, 16000, 2, 16)
    open(f"{sys.argv[1]}/{name}", "wb").write(header + b"data" + struct.pack("<I", len(data)) + data)
PY
build/tools/chimlark-render "$output" "$waves"
