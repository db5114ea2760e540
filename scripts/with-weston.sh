#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Runs a command beside a private Wayland compositor (weston, headless backend, 1280x1024), then
# stops it. Exports WAYLAND_DISPLAY as the socket's full path, so that the command may keep an
# XDG_RUNTIME_DIR of its own; whatever DISPLAY holds is left as it is.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

make_runtime
chmod 700 "$runtime"
socket=chimlark-wayland
start_server "$runtime/weston.log" env XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so \
    --socket="$socket" --idle-time=0 --width=1280 --height=1024 --shell=desktop-shell.so --no-config
wait_until 100 0.05 test -S "$runtime/$socket" || fail_with_logs "weston did not start:" "$runtime/weston.log"
export WAYLAND_DISPLAY=$runtime/$socket

run_command "$@"
