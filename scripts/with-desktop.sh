#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Runs a command on a private X server (Xvfb, 1280x1024, 96 DPI) with a window manager (openbox,
# default theme: a 1 px border and a title bar; the usual mouse bindings), then stops both. The
# display is a free one that Xvfb picks itself, so that several runs can share the machine.
# Exports DISPLAY.
set -euo pipefail

runtime=$(mktemp -d)
cleanup() {
    [[ -n "${wm_pid:-}" ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [[ -n "${x_pid:-}" ]] && kill "$x_pid" 2>/dev/null && wait "$x_pid" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset \
    </dev/null >"$runtime/xvfb.log" 2>&1 &
x_pid=$!
display=
read -r -t 10 -u "$display_fd" display || true
exec {display_fd}<&-
if [[ -z "$display" ]]; then
    echo "Xvfb did not start:" >&2
    cat "$runtime/xvfb.log" >&2 || true
    exit 1
fi
export DISPLAY=:$display
unset WAYLAND_DISPLAY

# Openbox's defaults but for the mouse, which an empty configuration leaves without any binding: a
# press focuses and raises, the title bar drags the window, the close box closes it.
cat >"$runtime/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <mouse>
    <dragThreshold>1</dragThreshold>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
  </mouse>
</openbox_config>
EOF
HOME=$runtime XDG_CONFIG_HOME=$runtime/config openbox --config-file "$runtime/rc.xml" --sm-disable \
    </dev/null >"$runtime/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is up once it has claimed the root window.
for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "openbox did not start:" >&2
    cat "$runtime/openbox.log" >&2 || true
    exit 1
fi

status=0
"$@" || status=$?
exit $status
