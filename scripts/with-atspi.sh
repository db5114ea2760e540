#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Runs a command with a private D-Bus session bus and the accessibility bus on it (at-spi2-core:
# the bus launcher, which the session bus starts on the first request, and the registry), then
# stops them. Qt programs started under it publish their accessible tree: exports
# QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. Run it on an X server (the launcher notes the accessibility
# bus on the root window as well).
set -euo pipefail

runtime=$(mktemp -d)
cleanup() {
    [[ -n "${launcher_pid:-}" ]] && kill "$launcher_pid" 2>/dev/null && wait "$launcher_pid" 2>/dev/null
    [[ -n "${bus_pid:-}" ]] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

exec {address_fd}<> <(:)
dbus-daemon --session --nofork --nopidfile --print-address="$address_fd" </dev/null \
    >"$runtime/dbus.log" 2>&1 &
bus_pid=$!
address=
read -r -t 10 -u "$address_fd" address || true
exec {address_fd}<&-
if [[ -z "$address" ]]; then
    echo "dbus-daemon did not start:" >&2
    cat "$runtime/dbus.log" >&2 || true
    exit 1
fi
export DBUS_SESSION_BUS_ADDRESS=$address

# Started here rather than by the session bus, so that it is stopped with the bus; it ends the
# accessibility bus and the registry when it ends.
/usr/libexec/at-spi-bus-launcher --launch-immediately </dev/null >"$runtime/launcher.log" 2>&1 &
launcher_pid=$!
for _ in $(seq 1 100); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1 && break
    sleep 0.05
done
if ! dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1; then
    echo "the accessibility bus did not start:" >&2
    cat "$runtime/launcher.log" >&2 || true
    exit 1
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

status=0
"$@" || status=$?
exit $status
