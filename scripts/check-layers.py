#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
"""Fails when a folder of src/ includes from a folder it may not use, or when its CMake target's
link line and its includes disagree: an arrow running back up the layers, or a dependency that only
happens to build because another target brought it in."""
import pathlib
import re
import sys

# Each folder and the folders it may use. docs/ARCHITECTURE.md draws the same layers.
ALLOWED = {
    "core": set(),
    "decoder": {"core"},
    "services": {"core"},
    "system": {"services", "core"},
    "widgets": {"services", "core"},
    "media": {"decoder", "services", "core"},
    "layout": {"widgets", "core"},
    "commands": {"layout", "widgets", "services", "core"},
    "copy_directory_dialog": {"layout", "widgets", "services", "core"},
    "main_window": {"commands", "copy_directory_dialog", "layout", "widgets", "services", "core"},
    "app": {"main_window", "commands", "copy_directory_dialog", "layout", "media", "widgets", "system",
            "services", "core"},
}

root = pathlib.Path(__file__).resolve().parent.parent / "src"
include = re.compile(r'^#include "([a-z_]+)/', re.M)
target = re.compile(r"\bchimlark_([a-z_]+)")
failures = []

folders = {p.name for p in root.iterdir() if p.is_dir()}
for unknown in sorted(folders - ALLOWED.keys()):
    failures.append(f"src/{unknown}: a folder without a place in the layers")

for folder, allowed in ALLOWED.items():
    used = {}
    for source in sorted((root / folder).glob("*.[ch]*")):
        for name in include.findall(source.read_text(encoding="utf-8")):
            used.setdefault(name, source.name)
            if name != folder and name not in allowed:
                failures.append(f"src/{folder}/{source.name} includes from src/{name}")
    # The folder's own targets and what they link, read from its CMakeLists.txt.
    cmake = (root / folder / "CMakeLists.txt").read_text(encoding="utf-8")
    links = set()
    for call in re.findall(r"target_link_libraries\(([^)]*)\)", cmake):
        words = call.split()
        links |= {m for w in words[1:] for m in target.findall(w)}
    own = {m for m in re.findall(r"add_library\(chimlark_([a-z_]+)", cmake)}
    linked = {name for name in links - own if name in ALLOWED}
    for name in sorted(linked - allowed):
        failures.append(f"src/{folder}/CMakeLists.txt links chimlark_{name}, which it may not use")
    for name in sorted(linked - set(used)):
        failures.append(f"src/{folder}/CMakeLists.txt links chimlark_{name}, which none of its files includes")
    for name in sorted(set(used) - {folder} - linked):
        if name in ALLOWED and folder != "app":
            failures.append(f"src/{folder}/{used[name]} includes from src/{name}, which its target does not link")

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
