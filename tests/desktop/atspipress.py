#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
"""Presses a button of a running program through AT-SPI, as a screen reader user would.

Usage: atspipress.py PID BUTTON-NAME. Waits up to 20 s for the program's button to appear on the
accessibility bus (scripts/with-atspi.sh); exits 0 once it was pressed, 1 otherwise. Works where
no input can be typed into a window: a headless Wayland compositor has no keyboard.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def find(node, name):
    if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name() == name:
        return node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        found = find(child, name) if child is not None else None
        if found is not None:
            return found
    return None


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    desktop = Atspi.get_desktop(0)
    end = time.monotonic() + 20
    while time.monotonic() < end:
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    button = find(app, name)
                    if button is not None and button.get_state_set().contains(Atspi.StateType.ENABLED):
                        button.do_action(0)
                        return 0
            except GLib.Error:
                pass
        time.sleep(0.05)
    print(f"no button {name!r} of process {pid} on the accessibility bus", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
