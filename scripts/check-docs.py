#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
"""Fails when README.md, CONTRIBUTING.md or docs/ARCHITECTURE.md names in backticks something the
tree does not have: a path, a CMake target, a ctest label or test, a symbol of the code, an option.

Each backticked token is sorted by its shape alone and looked up in the files git tracks (the
three pages themselves left out, so that a name cannot vouch for itself):
- path: holds a '/' or ends in a file extension; found from the top, from src/ (as includes
  name them), or by its file name anywhere; '*' may stand for any part of a name;
- target: chimlark_* or chimlark32_*, declared by add_library, add_executable or a launcher;
- word: one lower-case word, a folder of src/ or a file's stem there, a target, a test, a label,
  or a Debian package that debian/control or scripts/install-deps.sh names;
- option: begins with '-'; -DNAME=... names a CMake option, the rest must occur in the tree;
- absolute: a place on the installed system, not looked up;
- part: begins or ends with '_', a prefix or suffix some name of the tree has;
- command: holds a space; each word of it that is a path of the tree must exist, and a ctest
  command's -L, -LE and -R name a label and a test;
- symbol: anything else (A::b, m_name, UpperCamelCase, NAME=value) occurs as a word in the tree.
ALLOWED lists what names something outside the tree, each with its reason."""
import fnmatch
import pathlib
import re
import subprocess
import sys

DOCS = ["README.md", "CONTRIBUTING.md", "docs/ARCHITECTURE.md"]

ALLOWED = {
    # Places outside the source tree: the build's outputs, installed files, the user's home.
    "build/src/app/": "the launcher's folder in the build tree",
    "build/src/lib/chimlark32": "the libraries' folder in the build tree",
    "build/": "the build folder scripts/build.sh makes",
    "lib/chimlark32/libchimlark32.so": "the program library, built",
    "libchimlark32.so": "the program library, built",
    "libchimlark32-media.so": "the media module, built",
    "../shared/corpus": "an optional folder beside the clone",
    "../packages": "the folder build-package.sh is given",
    "../packages/chimlark32-VERSION": "a folder build-package.sh makes",
    "../packages/chimlark32_*.deb": "the package build-package.sh makes",
    "../chroot-build": "the folder build-in-chroot.sh is given",
    "$XDG_CONFIG_HOME/Chimlark32/Chimlark32.conf": "the settings file in the user's home",
    "~/.config/Chimlark32/Chimlark32.conf": "the settings file in the user's home",
    "chimlark32 FILE.wav": "a command line, FILE a placeholder",
    "--odd-name.wav": "an example of a file name",
    # Other programs' commands, options and settings.
    "QT_LOGGING_RULES": "Qt's environment variable for logging rules",
    "QT_QPA_PLATFORM=offscreen": "Qt's environment variable for the platform",
    "chimlark.*.info=true": "a value of QT_LOGGING_RULES",
    "QT_LOGGING_RULES=\"chimlark.*.info=true\"": "a value of QT_LOGGING_RULES",
    "-us -uc": "options of dpkg-buildpackage",
    "-b": "an option of dpkg-buildpackage",
    "parallel=N": "a DEB_BUILD_OPTIONS word",
    "-Werror": "the compiler's option",
    "dh": "debhelper's command",
    "man": "the manual page reader",
    "--no-undefined": "the linker's option",
    "QSKIP": "Qt Test's macro",
    "NOLINT": "clang-tidy's marker",
    "UpperCamelCase": "a naming style",
    "lowerCamelCase": "a naming style",
    "#": "the comment sign of scripts and CMake",
    "sudo": "the command",
    "paplay": "PulseAudio's player, measured against",
    ".deb": "a kind of file dpkg-buildpackage makes",
    ".changes": "a kind of file dpkg-buildpackage makes",
}

root = pathlib.Path(__file__).resolve().parent.parent
EXTENSION = re.compile(r"\.(cpp|h|py|sh|md|txt|png|svg|html|xml|desktop|conf|so|deb|wav|cmake|in)$|^\.")
failures = []


def tracked():
    try:
        out = subprocess.run(["git", "ls-files", "-z"], cwd=root, capture_output=True, check=True).stdout
        names = [n for n in out.decode("utf-8", "replace").split("\0") if n]
    except (OSError, subprocess.CalledProcessError):
        names = [str(p.relative_to(root)) for p in root.rglob("*") if p.is_file()
                 and not any(part.startswith(("build", ".git")) for part in p.relative_to(root).parts)]
    return [n for n in names if (root / n).exists()]


files = tracked()
dirs = {str(p) for n in files for p in pathlib.PurePosixPath(n).parents if str(p) != "."}
texts = {}
for name in files:
    if name in DOCS:
        continue
    try:
        texts[name] = (root / name).read_text(encoding="utf-8")
    except (UnicodeDecodeError, OSError):
        pass
corpus = "\n".join(texts.values())
cmake = "\n".join(t for n, t in texts.items() if n.endswith(("CMakeLists.txt", ".cmake")))
targets = set(re.findall(r"\b(?:add_library|add_executable|add_custom_target|chimlark_add_launcher)\(\s*"
                         r"([A-Za-z0-9_]+)", cmake))
tests = set(re.findall(r"\b(?:chimlark_add_test|add_test)\(\s*(?:NAME\s+)?([A-Za-z0-9_]+)", cmake))
labels = {label for block in re.findall(r"\bLABELS\s+((?:[a-z0-9_]+\s*)+)", cmake) for label in block.split()}
labels -= {"TIMEOUT", "RUN_SERIAL", "ENVIRONMENT"}
# Debian packages the package or the dependency script names.
packages = set(re.findall(r"[a-z0-9][a-z0-9+.-]+",
                          texts.get("debian/control", "") + texts.get("scripts/install-deps.sh", "")))
stems = {pathlib.PurePosixPath(n).stem for n in files if n.startswith("src/")}
src_folders = {pathlib.PurePosixPath(d).name for d in dirs if d.startswith("src/") and d.count("/") == 1}


def path_exists(token, doc):
    token = token.rstrip("/")
    if token.startswith("./"):
        token = token[2:]
    candidates = [token, "src/" + token, str((pathlib.PurePosixPath(doc).parent / token))]
    for c in candidates:
        pattern = c if "*" in c else None
        if pattern:
            if any(fnmatch.fnmatchcase(n, pattern) for n in files):
                return True
        elif c in files or c in dirs:
            return True
        # Named without its extension, as a unit of .h and .cpp.
        if not pattern and any(n.startswith(c + ".") for n in files):
            return True
    if "/" not in token:
        base = [pathlib.PurePosixPath(n).name for n in files]
        return any(fnmatch.fnmatchcase(b, token) for b in base)
    return False


def occurs(word):
    return re.search(r"(?<![A-Za-z0-9_])" + re.escape(word) + r"(?![A-Za-z0-9_])", corpus) is not None


def member_exists(owner, member):
    declaring = [t for t in texts.values() if re.search(r"\b(?:class|struct|namespace|enum class)\s+"
                                                        + re.escape(owner) + r"\b", t)]
    return any(re.search(r"\b" + re.escape(member) + r"\b", t) for t in declaring) or occurs(f"{owner}::{member}")


def check(token, doc):
    if token in ALLOWED:
        return None
    if " " in token:
        for word in re.findall(r"[\w.$~-]*/[\w./*$~-]*", token):
            if word.split("/")[0] in {p.split("/")[0] for p in files} and not path_exists(word, doc):
                return f"path {word} (in `{token}`)"
        if token.startswith("ctest "):
            for option, value in re.findall(r"(?:^|\s)(-LE?|-R)\s+(\S+)", token):
                if option.startswith("-L") and value not in labels:
                    return f"ctest label {value} (in `{token}`)"
                if option == "-R" and not any(re.search(value, t) for t in tests):
                    return f"test {value} (in `{token}`)"
        return None
    if token.startswith("/"):
        return None
    if token.startswith("_") or token.endswith("_"):
        return None if token in corpus else f"part of a name {token}"
    if token.startswith("-"):
        define = re.match(r"-D([A-Z0-9_]+)=", token)
        if define:
            return None if re.search(r"\b" + define.group(1) + r"\b", cmake) else f"CMake option {define.group(1)}"
        return None if token in corpus else f"option {token}"
    if "/" in token or EXTENSION.search(token) or "*" in token and "." in token:
        return None if path_exists(token, doc) else f"path {token}"
    if re.fullmatch(r"chimlark(?:32)?_[a-z0-9_]+", token):
        return None if token in targets else f"CMake target {token}"
    if re.fullmatch(r"[a-z][a-z0-9_]*", token) and not token.startswith("m_"):
        known = src_folders | targets | tests | labels | stems | packages
        return None if token in known else f"folder, target, test or label {token}"
    symbol = token.rstrip("()")
    if "::" in symbol:
        owner, member = symbol.rsplit("::", 1)
        return None if member_exists(owner.split("::")[-1], member) else f"symbol {token}"
    word = symbol.split("=")[0].strip("[]")
    return None if occurs(word) else f"symbol {token}"


for doc in DOCS:
    text = (root / doc).read_text(encoding="utf-8")
    # Code blocks show commands and pictures, not names to look up.
    text = re.sub(r"^```.*?^```", "", text, flags=re.M | re.S)
    for line in text.splitlines():
        for token in re.findall(r"`([^`]+)`", line):
            missing = check(token.strip(), doc)
            if missing:
                failures.append(f"{doc}: names {missing}, which the tree does not have")

for failure in sorted(set(failures)):
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
