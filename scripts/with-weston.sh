#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Runs a command beside a private Wayland compositor (weston, headless backend, 1280x1024), then
# stops it. Exports WAYLAND_DISPLAY as the socket's full path, so that the command may keep an
# XDG_RUNTIME_DIR of its own; whatever DISPLAY holds is left as it is.
set -euo pipefail

runtime=$(mktemp -d)
chmod 700 "$runtime"
cleanup() {
    [[ -n "${weston_pid:-}" ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

socket=chimlark-wayland
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
    --width=1280 --height=1024 --shell=desktop-shell.so --no-config \
    </dev/null >"$runtime/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 1 100); do
    [[ -S "$runtime/$socket" ]] && break
    sleep 0.05
done
if [[ ! -S "$runtime/$socket" ]]; then
    echo "weston did not start:" >&2
    cat "$runtime/weston.log" >&2 || true
    exit 1
fi
export WAYLAND_DISPLAY=$runtime/$socket

status=0
"$@" || status=$?
exit $status
