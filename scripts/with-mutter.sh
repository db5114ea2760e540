#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Runs a command on GNOME's window manager (mutter, headless, a 1280x1024 virtual monitor) as a
# Wayland compositor with its X server (Xwayland), on a private D-Bus session bus, then stops them.
# Exports what a GNOME session gives its programs: DISPLAY and XAUTHORITY for the X server,
# WAYLAND_DISPLAY (the socket's full path, so that the command may keep an XDG_RUNTIME_DIR of its
# own), XDG_SESSION_TYPE=wayland and DBUS_SESSION_BUS_ADDRESS; and CHIMLARK_TEST_WINDOW_MANAGER=mutter,
# for the tests that work its frames: it reads the pointer from its compositor, not from the X
# server, so XTest's presses never reach its title bars.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Mutter puts its X server's sockets there and refuses to start unless anyone may (mode 1777, as
# the system makes it at boot); made with that mode where nothing has made it yet.
x11_sockets=/tmp/.X11-unix
if [[ ! -d $x11_sockets ]]; then
    mkdir -m 1777 "$x11_sockets" 2>/dev/null || true
fi
if [[ $(stat -c %a "$x11_sockets" 2>/dev/null) != 1777 ]]; then
    echo "mutter cannot start: $x11_sockets is not a folder of mode 1777" >&2
    exit 1
fi

make_runtime
chmod 700 "$runtime"
mkdir -p "$runtime/home"
start_server "$runtime/dbus.log" dbus-daemon --session --nofork --nopidfile --address="unix:path=$runtime/bus"
wait_until 100 0.02 test -S "$runtime/bus" || fail_with_logs "dbus-daemon did not start:" "$runtime/dbus.log"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus

socket=chimlark-wayland
# GIO_USE_VFS=local: no file system daemon started on the bus for mutter, which would outlive it.
start_server "$runtime/mutter.log" env XDG_RUNTIME_DIR="$runtime" HOME="$runtime/home" \
    XDG_CONFIG_HOME="$runtime/home/config" GIO_USE_VFS=local \
    mutter --headless --wayland --virtual-monitor 1280x1024 --wayland-display="$socket"
# It names its X display once Xwayland is ready for it: "Using public X11 display :N, ...".
# shellcheck disable=SC2317 # called through wait_until
display_named() {
    grep -o 'Using public X11 display :[0-9]*' "$runtime/mutter.log" | grep -o ':[0-9]*$'
}
wait_until 200 0.05 display_named || fail_with_logs "mutter did not start its X server:" "$runtime/mutter.log"
DISPLAY=$(display_named)
XAUTHORITY=$(find "$runtime" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -n 1)
export DISPLAY XAUTHORITY WAYLAND_DISPLAY=$runtime/$socket XDG_SESSION_TYPE=wayland CHIMLARK_TEST_WINDOW_MANAGER=mutter
# The window manager is up once it has claimed the X server's root window.
# shellcheck disable=SC2317 # called through wait_until
window_manager_up() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
wait_until 200 0.05 window_manager_up || fail_with_logs "mutter did not manage its X server:" "$runtime/mutter.log"
wait_until 100 0.05 test -S "$WAYLAND_DISPLAY" || fail_with_logs "mutter made no Wayland socket:" "$runtime/mutter.log"

run_command "$@"
