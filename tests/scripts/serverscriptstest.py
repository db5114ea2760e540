#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
"""The scripts that run a command beside private servers (scripts/with-*.sh), as their callers use
them: the command gets the environment they promise and their status is its status; and however a
run ends (the command's own end, a server that never gets ready, SIGTERM), no server they started
is left running and their temporary folder is gone.

Each run gets a TMPDIR of its own, so that what the scripts leave in it is theirs alone, and every
process seen below the script while it ran is checked again once it has ended.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
MARK = "chimlark-scripts-test-command"


def script(name):
    return os.path.join(SCRIPTS, name)


def process_identity(pid):
    """The pid with its start time, so that a reused pid is not taken for the process seen before."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    if fields[0] == "Z":
        return None
    return pid, fields[19]


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as listing:
            return [int(child) for child in listing.read().split()]
    except OSError:
        return []


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as line:
            return line.read().split(b"\0")
    except OSError:
        return []


class Run:
    """One run of a script chain with a command that records its environment, then waits until it is
    told to end with a status, or is left waiting for a signal to the script."""

    def __init__(self, chain, path_prefix=None):
        self.scratch = tempfile.mkdtemp(prefix="chimlark-scripts-")
        self.tmp = os.path.join(self.scratch, "tmp")
        os.mkdir(self.tmp)
        self.env_file = os.path.join(self.scratch, "env")
        self.go = os.path.join(self.scratch, "go")
        environment = dict(os.environ, TMPDIR=self.tmp)
        if path_prefix:
            environment["PATH"] = path_prefix + ":" + environment["PATH"]
        command = ('env -0 >"$1.part" && mv "$1.part" "$1"; '
                   'while [ ! -e "$2" ]; do sleep 0.05; done; exit "$(cat "$2")"')
        # Into a file, not a pipe: the command may outlive the script.
        self.error_file = os.path.join(self.scratch, "stderr")
        with open(self.error_file, "wb") as error:
            self.process = subprocess.Popen(
                [*map(script, chain), "sh", "-c", command, MARK, self.env_file, self.go],
                env=environment, stdin=subprocess.DEVNULL, stdout=error, stderr=subprocess.STDOUT)
        self.seen = set()
        self.command = None

    def look(self):
        """Notes every process below the script but the command and what it runs."""
        pending = [self.process.pid]
        while pending:
            pid = pending.pop()
            for child in children(pid):
                line = command_line(child)
                if len(line) > 3 and line[3] == MARK.encode():
                    self.command = process_identity(child) or self.command
                    continue
                identity = process_identity(child)
                if identity:
                    self.seen.add(identity)
                pending.append(child)

    def wait_for_command(self, seconds=60):
        deadline = time.monotonic() + seconds
        while not os.path.exists(self.env_file):
            if self.process.poll() is not None or time.monotonic() > deadline:
                return None
            self.look()
            time.sleep(0.05)
        self.look()
        environment = {}
        with open(self.env_file, "rb") as recorded:
            for entry in recorded.read().split(b"\0"):
                if b"=" in entry:
                    name, value = entry.split(b"=", 1)
                    environment[name.decode()] = value.decode(errors="replace")
        return environment

    def end_command(self, status):
        with open(self.go + ".part", "w") as go:
            go.write(str(status))
        os.rename(self.go + ".part", self.go)

    def finish(self, seconds=60):
        """Waits for the script, looking on until it ends; its status, standard error."""
        deadline = time.monotonic() + seconds
        while self.process.poll() is None and time.monotonic() < deadline:
            self.look()
            time.sleep(0.05)
        if self.process.poll() is None:
            self.kill_all()
            self.process.wait()
        with open(self.error_file, "rb") as error:
            return self.process.returncode, error.read().decode(errors="replace")

    def left_running(self):
        # A server being stopped by another may take a moment to go.
        for _ in range(40):
            # The command may have been seen between its fork and its exec, as a copy of the script.
            left = [pid for pid, start in self.seen - {self.command} if process_identity(pid) == (pid, start)]
            if not left:
                return []
            time.sleep(0.05)
        return [f"{pid} {b' '.join(command_line(pid)).decode(errors='replace')}" for pid in left]

    def left_files(self):
        return sorted(os.listdir(self.tmp))

    def kill_all(self):
        if self.process.poll() is None:
            self.process.kill()
        # A signal to the script ends its servers, not its command: that one is ended here.
        if self.command and process_identity(self.command[0]) == self.command:
            os.kill(self.command[0], signal.SIGKILL)
        for pid, start in self.seen:
            if process_identity(pid) == (pid, start):
                os.kill(pid, signal.SIGKILL)

    def close(self):
        self.kill_all()
        self.process.wait()
        subprocess.run(["rm", "-rf", self.scratch], check=False)


DESKTOP = ["with-desktop.sh"]
# Each script alone (with-atspi.sh needs an X server: it runs under with-desktop.sh), and the chains
# the end-to-end layer uses.
CHAINS = {
    "pulse": ["with-pulse.sh"],
    "pipewire": ["with-pipewire.sh"],
    "desktop": DESKTOP,
    "weston": ["with-weston.sh"],
    "mutter": ["with-mutter.sh"],
    "mutter with sound": ["with-mutter.sh", "with-pulse.sh"],
    "atspi": DESKTOP + ["with-atspi.sh"],
    "wayland": DESKTOP + ["with-weston.sh", "with-atspi.sh", "with-pulse.sh"],
}


def under(environment, name, folder):
    value = environment.get(name, "")
    return value.removeprefix("unix:path=").removeprefix("unix:").startswith(folder + "/")


class ServerScriptsTest(unittest.TestCase):
    def run_chain(self, chain, **options):
        run = Run(chain, **options)
        self.addCleanup(run.close)
        return run

    def assert_nothing_left(self, run, error):
        self.assertEqual(run.left_running(), [], error)
        self.assertEqual(run.left_files(), [], error)

    def test_environment_and_status_reach_through(self):
        for name, chain in CHAINS.items():
            for status in (0, 7):
                with self.subTest(chain=name, status=status):
                    run = self.run_chain(chain)
                    environment = run.wait_for_command()
                    if environment is None:
                        self.fail(f"the command did not run: {run.finish()}")
                    self.check_environment(chain, environment, run.tmp)
                    run.end_command(status)
                    code, error = run.finish()
                    self.assertEqual(code, status, error)
                    self.assert_nothing_left(run, error)

    def check_environment(self, chain, environment, tmp):
        if "with-desktop.sh" in chain or "with-mutter.sh" in chain:
            self.assertRegex(environment.get("DISPLAY", ""), r"^:[0-9]+$")
        if "with-mutter.sh" in chain:
            for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"):
                self.assertTrue(under(environment, name, tmp), f"{name}={environment.get(name)}")
            self.assertEqual(environment.get("XDG_SESSION_TYPE"), "wayland")
            self.assertEqual(environment.get("CHIMLARK_TEST_WINDOW_MANAGER"), "mutter")
            frame = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=environment,
                                   capture_output=True, text=True, check=False)
            self.assertIn("window id", frame.stdout, frame.stderr)
        if "with-weston.sh" in chain:
            self.assertTrue(under(environment, "WAYLAND_DISPLAY", tmp), environment.get("WAYLAND_DISPLAY"))
        elif "with-desktop.sh" in chain:
            self.assertNotIn("WAYLAND_DISPLAY", environment)
        if "with-atspi.sh" in chain:
            self.assertEqual(environment.get("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), "1")
            self.assertTrue(environment.get("DBUS_SESSION_BUS_ADDRESS"))
            bus = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                  "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                                 env=environment, capture_output=True, check=False)
            self.assertEqual(bus.returncode, 0, bus.stderr)
        sound = "with-pulse.sh" in chain or "with-pipewire.sh" in chain
        if sound:
            self.assertEqual(environment.get("CHIMLARK_TEST_SINK"), "chimlark_null")
            for name in ("PULSE_SERVER", "CHIMLARK_TEST_MONITOR", "XDG_RUNTIME_DIR"):
                self.assertTrue(under(environment, name, tmp), f"{name}={environment.get(name)}")
            self.assertGreater(os.path.getsize(environment["CHIMLARK_TEST_MONITOR"]), 0)
            info = subprocess.run(["pactl", "info"], env=environment, capture_output=True, text=True,
                                  check=False)
            self.assertIn("Default Sink: chimlark_null", info.stdout, info.stderr)
        if "with-pulse.sh" in chain:
            for name in ("PULSE_COOKIE", "HOME_FOR_PULSE"):
                self.assertTrue(under(environment, name, tmp), f"{name}={environment.get(name)}")
        if "with-pipewire.sh" in chain:
            self.assertIn("PipeWire", info.stdout)
            for name in ("HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "DBUS_SESSION_BUS_ADDRESS"):
                self.assertTrue(under(environment, name, tmp), f"{name}={environment.get(name)}")
            for name in ("PULSE_COOKIE", "PIPEWIRE_REMOTE"):
                self.assertNotIn(name, environment)

    def test_sigterm_stops_the_servers(self):
        for name, chain in CHAINS.items():
            if len(chain) > 1:
                # An outer script stops its own servers only: the scripts inside it are its
                # command, which it does not signal.
                continue
            with self.subTest(chain=name):
                run = self.run_chain(chain)
                if run.wait_for_command() is None:
                    self.fail(f"the command did not run: {run.finish()}")
                run.process.send_signal(signal.SIGTERM)
                code, error = run.finish()
                self.assertEqual(code, -signal.SIGTERM, error)
                self.assert_nothing_left(run, error)

    def test_a_server_that_never_gets_ready(self):
        # A program on the PATH stands in for a server (or for the probe that asks whether it is
        # ready): the script gives up with its message and status 1, without running the command,
        # and stops the stand-in with the servers started before it.
        hangs = "#!/bin/sh\nexec sleep 600\n"
        refuses = "#!/bin/sh\nexit 1\n"
        cases = [
            (["with-pulse.sh"], "pulseaudio", hangs, "PulseAudio did not start"),
            (["with-pipewire.sh"], "pipewire-pulse", hangs, "PipeWire did not start"),
            (["with-desktop.sh"], "Xvfb", hangs, "Xvfb did not start"),
            (["with-desktop.sh"], "openbox", hangs, "openbox did not start"),
            (["with-weston.sh"], "weston", hangs, "weston did not start"),
            (["with-mutter.sh"], "mutter", hangs, "mutter did not start its X server"),
            (DESKTOP + ["with-atspi.sh"], "dbus-daemon", hangs, "dbus-daemon did not start"),
            (DESKTOP + ["with-atspi.sh"], "dbus-send", refuses, "the accessibility bus did not start"),
        ]
        for chain, program, body, message in cases:
            with self.subTest(program=program):
                fakes = tempfile.mkdtemp(prefix="chimlark-fakes-")
                self.addCleanup(subprocess.run, ["rm", "-rf", fakes], check=False)
                fake = os.path.join(fakes, program)
                with open(fake, "w") as file:
                    file.write(body)
                os.chmod(fake, 0o755)
                run = self.run_chain(chain, path_prefix=fakes)
                code, error = run.finish(seconds=90)
                self.assertEqual(code, 1, error)
                self.assertIn(message, error)
                self.assertIsNone(run.command, "the command ran")
                self.assert_nothing_left(run, error)


if __name__ == "__main__":
    unittest.main(verbosity=2)
