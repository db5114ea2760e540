#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
"""The program's accessible tree and events as a screen reader reads them, through AT-SPI, and
what Orca speaks of them.

Run by scripts/with-desktop.sh under scripts/with-atspi.sh: the built program (the first argument,
or CHIMLARK_TEST_PROGRAM) on a real X server, read over the accessibility bus.
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

PROGRAM = sys.argv.pop(1) if len(sys.argv) > 1 else ""
# Another build to test (an older one, say) takes the place of the one given.
PROGRAM = os.environ.get("CHIMLARK_TEST_PROGRAM") or PROGRAM
CAPTION = "Chimlark32:ＷＡＶＥファイルをどんどん聞く"
LOG_NAME = "操作の記録"


def write_wave(path, seconds=0.05, rate=8000):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(struct.pack("<h", 0) * int(seconds * rate))


def pump(seconds):
    """Runs the event loop that delivers AT-SPI events for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.005)


def pump_until(condition, timeout):
    context = GLib.MainContext.default()
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        if not context.iteration(False):
            time.sleep(0.005)
    return condition()


def walk(node, depth=0):
    """Every object below node, as (object, role name, name, depth)."""
    found = [(node, node.get_role_name(), node.get_name(), depth)]
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            found.extend(walk(child, depth + 1))
    return found


def describe(nodes):
    return "\n".join("  " * depth + f"{role} {name!r}" for _, role, name, depth in nodes)


class ProgramCase(unittest.TestCase):
    """The program started on a folder of two files, its main window found on the bus."""

    def setUp(self):
        if not PROGRAM:
            self.skipTest("no program given")
        self.dir = tempfile.TemporaryDirectory()
        root = self.dir.name
        self.music = os.path.join(root, "music")
        self.copies = os.path.join(root, "copies")
        write_wave(os.path.join(self.music, "a.wav"))
        write_wave(os.path.join(self.music, "b.wav"))
        os.makedirs(self.copies)
        config = os.path.join(root, "config", "Chimlark32")
        os.makedirs(config)
        with open(os.path.join(config, "Chimlark32.conf"), "w", encoding="utf-8") as settings:
            settings.write(f"[StartUp]\nInitDirectory={self.music}\nCopyDirectory={self.copies}\n")
        environment = dict(os.environ)
        environment.update(
            XDG_CONFIG_HOME=os.path.join(root, "config"),
            XDG_DATA_HOME=os.path.join(root, "data"),
            QT_QPA_PLATFORM="xcb",
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
        )
        self.program = subprocess.Popen([PROGRAM], env=environment, stdin=subprocess.DEVNULL)
        self.frame = self.find_frame()

    def tearDown(self):
        if getattr(self, "program", None):
            self.program.terminate()
            try:
                self.program.wait(10)
            except subprocess.TimeoutExpired:
                self.program.kill()
                self.program.wait()
        if getattr(self, "dir", None):
            self.dir.cleanup()

    def find_frame(self):
        """The program's main window, once the program is on the accessibility bus with it."""
        desktop = Atspi.get_desktop(0)
        end = time.monotonic() + 20
        while time.monotonic() < end:
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                try:
                    if app is None or app.get_process_id() != self.program.pid:
                        continue
                    for j in range(app.get_child_count()):
                        window = app.get_child_at_index(j)
                        if window is not None and window.get_name() == CAPTION:
                            # Start-up is over once the file list holds the folder's files.
                            if any(name == "b.wav" for _, _, name, _ in walk(window)):
                                return window
                except GLib.Error:
                    pass
            pump(0.05)
        self.fail("the program's window did not appear on the accessibility bus")

    def named(self, name, role=None):
        return [
            node
            for node, node_role, node_name, _ in walk(self.frame)
            if node_name == name and (role is None or node_role == role)
        ]

class AccessibilityTest(ProgramCase):
    def test_tree_names_and_roles(self):
        nodes = walk(self.frame)
        tree = describe(nodes)
        self.assertEqual(self.frame.get_role(), Atspi.Role.FRAME, tree)
        spin = self.named("ファイルの移動")
        self.assertEqual(len(spin), 1, tree)
        self.assertEqual(spin[0].get_role(), Atspi.Role.SPIN_BUTTON, tree)
        self.assertEqual([child.get_name() for child in (spin[0].get_child_at_index(i) for i in range(spin[0].get_child_count()))
                          if child.get_role() == Atspi.Role.PUSH_BUTTON],
                         ["前のファイル", "次のファイル"], tree)
        drives = [node for node, role, _, _ in nodes if node.get_role() == Atspi.Role.COMBO_BOX]
        self.assertEqual([drive.get_name() for drive in drives], ["ドライブ"], tree)
        # Nothing named by a number or by the measuring glyph.
        self.assertEqual([(role, name) for _, role, name, _ in nodes if name in ("1", "愛")], [], tree)
        headers = [name for node, _, name, _ in nodes
                   if node.get_role() in (Atspi.Role.TABLE_COLUMN_HEADER, Atspi.Role.COLUMN_HEADER)]
        self.assertNotIn("1", headers, tree)
        # The spin control holds its two arrows and nothing else (its focus frame is drawing only).
        self.assertEqual(spin[0].get_child_count(), 2, tree)

    def test_log_line_announced_once(self):
        inserted = []
        notified = []

        def on_insert(event):
            try:
                if event.source.get_name() == LOG_NAME:
                    inserted.append(event.any_data)
            except GLib.Error:
                pass

        # A screen reader ignores text changes away from the focus; a notification that shows it
        # speaks.
        def on_showing(event):
            try:
                if event.detail1 == 1 and event.source.get_role() == Atspi.Role.NOTIFICATION:
                    notified.append(event.source.get_name())
                    order.append("notification")
            except GLib.Error:
                pass

        # The file the copy selects is named first: a screen reader cuts off what it says for that.
        order = []

        def on_focus(event):
            try:
                order.append(event.source.get_name())
            except GLib.Error:
                pass

        listener = Atspi.EventListener.new(on_insert)
        listener.register("object:text-changed:insert")
        shown = Atspi.EventListener.new(on_showing)
        shown.register("object:state-changed:showing")
        focus = Atspi.EventListener.new(on_focus)
        focus.register("focus:")
        try:
            copy = self.named("コピー(Copy)", "push button")
            self.assertEqual(len(copy), 1, describe(walk(self.frame)))
            copy[0].do_action(0)
            copied = os.path.join(self.copies, "a.wav")
            self.assertTrue(pump_until(lambda: os.path.exists(copied) and inserted and notified, 10),
                            f"copied: {os.path.exists(copied)}, inserted: {inserted}, announced: {notified}")
            # A second announcement, where there is one, follows at once.
            pump(1.0)
        finally:
            listener.deregister("object:text-changed:insert")
            shown.deregister("object:state-changed:showing")
            focus.deregister("focus:")
        lines = [text for text in inserted if "にコピーしました" in text]
        self.assertEqual(len(lines), 1, inserted)
        self.assertIn("a.wav", lines[0])
        self.assertEqual(notified, [lines[0]])
        self.assertEqual(order, ["b.wav", "notification"])
        # The notification stays in the window's tree, with the last line.
        self.assertEqual([name for _, role, name, _ in walk(self.frame) if role == "notification"], [lines[0]])

    def test_spin_step_tells_one_focus(self):
        spin = self.named("ファイルの移動")
        self.assertEqual(len(spin), 1, describe(walk(self.frame)))
        spin = spin[0]
        events = []

        def on_event(event):
            try:
                events.append((event.type, event.detail1, event.source.get_name()))
            except GLib.Error:
                pass

        listener = Atspi.EventListener.new(on_event)
        kinds = ("focus:", "object:state-changed:focused", "object:state-changed:sensitive")
        for kind in kinds:
            listener.register(kind)
        try:
            spin.grab_focus()
            self.assertTrue(pump_until(lambda: ("focus:", 0, "ファイルの移動") in events, 10), events)
            del events[:]
            Atspi.generate_keyboard_event(0xFF54, None, Atspi.KeySynthType.SYM)  # Down
            # Once the file has played the spin control is enabled again; the focus given to the copy
            # button after that marks the end of what the step told.
            self.assertTrue(pump_until(lambda: ("object:state-changed:sensitive", 1, "ファイルの移動") in events,
                                       10), events)
            copy = self.named("コピー(Copy)", "push button")
            copy[0].grab_focus()
            self.assertTrue(pump_until(lambda: ("focus:", 0, "コピー(Copy)") in events, 10), events)
        finally:
            for kind in kinds:
                listener.deregister(kind)
        told = events[:next(i for i, (_, _, name) in enumerate(events) if name == "コピー(Copy)")]
        self.assertEqual([name for kind, _, name in told if kind == "focus:"], ["b.wav"], told)
        self.assertEqual([name for kind, detail, name in told if kind == "object:state-changed:focused" and detail == 1],
                         ["b.wav"], told)

    def test_spin_control_tells_the_file_position(self):
        spin = self.named("ファイルの移動")[0]
        self.assertIn("Value", spin.get_interfaces(), "the spin control has no value interface")
        self.assertEqual((spin.get_minimum_value(), spin.get_current_value(), spin.get_maximum_value()),
                         (1.0, 1.0, 2.0))
        self.named("次のファイル", "push button")[0].do_action(0)
        self.assertTrue(pump_until(lambda: spin.get_current_value() == 2.0, 10), spin.get_current_value())

    def test_access_keys(self):
        def keys(node):
            """The keys of every action of the object, as the toolkit writes them."""
            if "Action" not in node.get_interfaces():
                return set()
            return {node.get_key_binding(i).lower() for i in range(node.get_n_actions())} - {""}

        tree = describe(walk(self.frame))
        # The drive list and the spin control sit in the frame whose key focuses the directory list.
        for name, expected in (("ドライブ", set()), ("ファイルの移動", set()), ("コピー(Copy)", {"alt+c"}),
                               ("削除(Delete)", {"alt+d"}), ("参照(Browse)...", {"alt+b"})):
            found = self.named(name)
            self.assertEqual(len(found), 1, tree)
            self.assertEqual(keys(found[0]), expected, name)


# Orca, with its debug log written line by line, so that what it spoke can be waited for.
ORCA_LAUNCHER = """
import builtins, runpy, sys
log = sys.argv[1]
opened = builtins.open
builtins.open = lambda file, mode="r", *args, **kwargs: (
    opened(file, mode, buffering=1, encoding="utf-8") if file == log else opened(file, mode, *args, **kwargs))
sys.argv = ["orca", "--replace", "--debug-file", log]
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""


class ScreenReaderTest(ProgramCase):
    """What Orca speaks, with speech-dispatcher's dummy output (scripts/install-deps.sh installs both)."""

    @classmethod
    def setUpClass(cls):
        if not shutil.which("orca") or not os.path.exists("/usr/lib/speech-dispatcher-modules/sd_dummy"):
            raise unittest.SkipTest("no orca or speech-dispatcher")
        cls.home = tempfile.TemporaryDirectory()
        config = os.path.join(cls.home.name, "config")
        os.makedirs(os.path.join(config, "speech-dispatcher"))
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w", encoding="utf-8") as conf:
            conf.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n')
        runtime = os.path.join(cls.home.name, "runtime")
        os.makedirs(runtime, mode=0o700)
        cls.runtime = runtime
        environment = dict(os.environ, XDG_CONFIG_HOME=config, XDG_DATA_HOME=os.path.join(cls.home.name, "data"),
                           XDG_CACHE_HOME=os.path.join(cls.home.name, "cache"), XDG_RUNTIME_DIR=runtime,
                           LANG="C.UTF-8", LC_ALL="C.UTF-8")
        cls.log = os.path.join(cls.home.name, "orca.log")
        cls.orca = subprocess.Popen([sys.executable, "-c", ORCA_LAUNCHER, cls.log], env=environment,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not cls.wait_for_speech(lambda said: "Screen reader on." in said, 0, 30):
            cls.tearDownClass()
            raise AssertionError("orca did not start speaking")

    @classmethod
    def tearDownClass(cls):
        cls.orca.terminate()
        try:
            cls.orca.wait(10)
        except subprocess.TimeoutExpired:
            cls.orca.kill()
            cls.orca.wait()
        # speech-dispatcher, which Orca started, would only end a while after its last client.
        try:
            with open(os.path.join(cls.runtime, "speech-dispatcher", "pid", "speech-dispatcher.pid")) as pid_file:
                pid = int(pid_file.read().strip())
            os.kill(pid, signal.SIGTERM)
            end = time.monotonic() + 10
            while os.path.exists(f"/proc/{pid}") and time.monotonic() < end:
                time.sleep(0.05)
        except (FileNotFoundError, ValueError, ProcessLookupError):
            pass
        cls.home.cleanup()

    @classmethod
    def spoken(cls):
        """Everything Orca has spoken so far, in order."""
        try:
            with open(cls.log, encoding="utf-8", errors="replace") as log:
                # SPEECH OUTPUT: 'text'{voice}
                found = (re.search(r"SPEECH OUTPUT: '(.*)'(\{.*\})?\s*$", line) for line in log)
                return [match.group(1) for match in found if match]
        except FileNotFoundError:
            return []

    @classmethod
    def wait_for_speech(cls, condition, start, timeout):
        """Waits until condition holds for what was spoken after the first start utterances."""
        return pump_until(lambda: any(condition(said) for said in cls.spoken()[start:]), timeout)

    def mark(self):
        """Moves the focus to the exit or the help button, whichever does not have it, and waits
        until Orca has named it: what was spoken before that is all it said of what came before."""
        start = len(self.spoken())
        button = self.named("終了(eXit)", "push button")[0]
        if button.get_state_set().contains(Atspi.StateType.FOCUSED):
            button = self.named("ﾍﾙﾌﾟ(?)", "push button")[0]
        name = button.get_name()
        button.grab_focus()
        self.assertTrue(self.wait_for_speech(lambda said: name in said, start, 10), self.spoken()[start:])
        said = self.spoken()[start:]
        return said[:next(i for i, line in enumerate(said) if name in line)]

    def test_log_line_is_spoken_once(self):
        self.mark()
        start = len(self.spoken())
        self.named("コピー(Copy)", "push button")[0].do_action(0)
        self.assertTrue(self.wait_for_speech(lambda said: "にコピーしました" in said, start, 10),
                        self.spoken()[start:])
        said = self.spoken()[start:]
        said += self.mark()
        lines = [line for line in said if "にコピーしました" in line]
        self.assertEqual(len(lines), 1, said)
        self.assertIn("1 / a.wav を", lines[0])
        # Nothing after it cut it off.
        self.assertEqual(said[-1], lines[0], said)

    def test_spin_step_names_the_new_file_only(self):
        spin = self.named("ファイルの移動")[0]
        start = len(self.spoken())
        spin.grab_focus()
        self.assertTrue(self.wait_for_speech(lambda said: "ファイルの移動" in said, start, 10), self.spoken()[start:])
        start = len(self.spoken())
        Atspi.generate_keyboard_event(0xFF54, None, Atspi.KeySynthType.SYM)  # Down
        self.assertTrue(self.wait_for_speech(lambda said: said == "b.wav.", start, 10), self.spoken()[start:])
        # The file has played once the spin control is enabled again.
        self.assertTrue(pump_until(lambda: spin.get_state_set().contains(Atspi.StateType.ENABLED), 10))
        said = self.spoken()[start:] + self.mark()
        self.assertEqual([line for line in said if "参照" in line or "ファイルの移動" in line], [], said)


if __name__ == "__main__":
    unittest.main(verbosity=2)
