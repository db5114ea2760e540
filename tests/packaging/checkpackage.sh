#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Builds the Debian source and binary packages from the tree (debian/, without the tests: the
# suite running this is them) and checks them as Debian would: lintian on the .changes, the
# AppStream metadata, the desktop entry and the icons, the manual page, the hardening of every
# executable and library, and that the program in the package runs from where the package puts it.
# Usage: checkpackage.sh SOURCE_DIR [PACKAGE.deb|PACKAGE.changes]: the package given is checked
# instead of one built here. Exits 77 (skipped) when a tool is missing and all else passed.
set -euo pipefail
source_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
skipped=()
skip() {
    echo "SKIP   : packagecheck: $*"
    skipped+=("$1")
}

if [[ $# -ge 2 ]]; then
    given=$(realpath "$2")
    if [[ "$given" == *.changes ]]; then
        changes=("$given")
        deb="$(dirname "$given")/$(sed -n 's/^ [0-9a-f]\{64\} [0-9]* \(chimlark32_[^ ]*\.deb\)$/\1/p' "$given")"
    else
        changes=("$given")
        deb=$given
    fi
    [[ -f "$deb" ]] || { echo "FAIL: no chimlark32 .deb in $given"; exit 1; }
else
    if ! command -v dpkg-buildpackage >/dev/null || ! command -v dh >/dev/null; then
        skip "building the package needs dpkg-buildpackage and debhelper (scripts/install-deps.sh installs them)"
        exit 77
    fi
    if ! DEB_BUILD_OPTIONS="nocheck parallel=${CHIMLARK_JOBS:-4}" "$source_dir/scripts/build-package.sh" \
        "$work/out" >"$work/build.log" 2>&1; then
        tail -n 60 "$work/build.log"
        echo "FAIL: dpkg-buildpackage could not build the package"
        exit 1
    fi
    debs=("$work"/out/chimlark32_*.deb)
    deb=${debs[0]}
    changes=("$work"/out/chimlark32_*.changes)
    [[ -f "$deb" && -f "${changes[0]}" ]] ||
        { echo "FAIL: dpkg-buildpackage built no chimlark32_*.deb and .changes"; exit 1; }
fi
echo "package: $(basename "$deb")"
root="$work/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"

# The control data: a maintainer who can be written to, and no maintainer scripts running ldconfig
# (the libraries lie in a folder of their own).
maintainer=$(dpkg-deb -f "$deb" Maintainer)
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}
if [[ ! "$maintainer" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]]; then
    fail "Maintainer is not \"Name <address>\": $maintainer"
elif [[ "$maintainer" =~ @(localhost|[^\>]*\.(invalid|example|test|localhost|local))\> ||
    "$maintainer" =~ @example\.(com|org|net)\> ]]; then
    fail "Maintainer has an address nobody reads: $maintainer"
fi
for script in preinst postinst prerm postrm; do
    if [[ -f "$work/control/$script" ]] && grep -q ldconfig "$work/control/$script"; then
        fail "$script calls ldconfig"
    fi
done
# Each library the program needs once, as dpkg-shlibdeps versions it; Qt's Wayland platform for a
# session without X.
depends=$(dpkg-deb -f "$deb" Depends)
[[ -n "$depends" ]] || fail "the package depends on nothing"
duplicates=$(tr ',' '\n' <<<"$depends" | sed -E 's/^ *([^ (|]+).*/\1/' | sort | uniq -d | paste -sd ' ')
[[ -z "$duplicates" ]] || fail "Depends names $duplicates more than once: $depends"
grep -Eq '(^|, )qt6-wayland(,|$)' <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "the package does not recommend qt6-wayland"

doc="$root/usr/share/doc/chimlark32"
for file in "$doc/copyright" "$doc/changelog.Debian.gz" usr/share/man/man1/chimlark32.1.gz \
    usr/share/applications/chimlark32.desktop usr/share/chimlark32/Chimlark32.html \
    usr/share/icons/hicolor/scalable/apps/chimlark32.svg \
    usr/share/lintian/overrides/chimlark32; do
    [[ "$file" == /* ]] || file="$root/$file"
    [[ -f "$file" ]] || fail "the package lacks ${file#"$root"}"
done
# The help document is read by the program, so it is not where a system may leave documentation out.
if [[ -n "$(find "$doc" -name '*.html' 2>/dev/null)" ]]; then
    fail "the help document lies under /usr/share/doc"
fi
if [[ -f "$doc/copyright" ]]; then
    head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "copyright is not in the machine-readable format"
    grep -qE '^Copyright: [0-9]{4}(-[0-9]{4})? The Chimlark32 developers$' "$doc/copyright" ||
        fail "copyright does not name the years and the holder"
    grep -qx 'License: MIT' "$doc/copyright" || fail "copyright does not name the MIT licence"
    grep -q '^ Permission is hereby granted' "$doc/copyright" || fail "copyright lacks the licence text"
fi
if [[ -f "$doc/changelog.Debian.gz" ]]; then
    entry=$(gzip -dc "$doc/changelog.Debian.gz" | head -n 1)
    [[ "$entry" == "chimlark32 ($version) "* ]] ||
        fail "the changelog's latest entry is not for $version: $entry"
fi

# A bitmap of the icon at each size the icon theme has a folder for, of that size.
for size in 16 22 24 32 48 64 128 256; do
    icon="$root/usr/share/icons/hicolor/${size}x$size/apps/chimlark32.png"
    if [[ ! -f "$icon" ]]; then
        fail "the package lacks the ${size}x$size icon"
    elif [[ "$(file -b "$icon")" != "PNG image data, $size x $size,"* ]]; then
        fail "the ${size}x$size icon is $(file -b "$icon")"
    fi
done

# The desktop entry offers the program for WAVE files only: one claiming folders would open every
# folder a user opens from the desktop.
desktop="$root/usr/share/applications/chimlark32.desktop"
if [[ -f "$desktop" ]]; then
    mime=$(sed -n 's/^MimeType=//p' "$desktop")
    [[ -n "$mime" ]] || fail "the desktop entry lists no MIME type"
    for type in ${mime//;/ }; do
        [[ "$type" =~ ^audio/(x-wav|wav|vnd\.wave|x-wave|wave)$ ]] || fail "the desktop entry claims $type"
    done
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || fail "desktop-file-validate"
    else
        skip "desktop-file-validate is not installed (desktop-file-utils)"
    fi
fi

metainfos=("$root"/usr/share/metainfo/*.metainfo.xml)
metainfo=${metainfos[0]}
if [[ ! -f "$metainfo" ]]; then
    fail "the package has no AppStream metadata in /usr/share/metainfo"
else
    grep -q '<launchable type="desktop-id">chimlark32.desktop</launchable>' "$metainfo" ||
        fail "the AppStream metadata does not name the desktop entry"
    # Every version the Debian changelog names has its release in the metadata.
    for released in $(dpkg-parsechangelog -l "$source_dir/debian/changelog" --all -S Version | sed 's/-[^-]*$//' | sort -u); do
        grep -q "<release version=\"$released\"" "$metainfo" ||
            fail "the AppStream metadata has no release $released"
    done
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate"
        # With the desktop entry and the icon it names, as a software centre reads the package.
        appstreamcli validate-tree --no-net --explain "$root" || fail "appstreamcli validate-tree"
    else
        skip "appstreamcli is not installed (appstream)"
    fi
fi

page="$root/usr/share/man/man1/chimlark32.1.gz"
if [[ -f "$page" ]]; then
    if command -v man >/dev/null; then
        # As lintian reads it: any message from groff is a fault of the page.
        messages=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        [[ -z "$messages" ]] || fail "the manual page provokes groff messages: $messages"
        rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
        grep -q "Chimlark32 $upstream" <<<"$rendered" || fail "the manual page is not for version $upstream"
        for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT; do
            grep -qx "$section" <<<"$rendered" || fail "the manual page has no $section section"
        done
    else
        skip "man is not installed (man-db)"
    fi
fi

# The program as installed: it finds its library from /usr/bin, and every option it knows is in
# the manual page.
program="$root/usr/bin/chimlark32"
if [[ -x "$program" ]]; then
    reported=$("$program" --version 2>&1) || fail "chimlark32 --version from the package: $reported"
    [[ "$reported" == "Chimlark32 $upstream" ]] || fail "chimlark32 --version says \"$reported\", not $upstream"
    if usage=$("$program" --help 2>&1); then
        if [[ -n "${rendered:-}" ]]; then
            for option in $(grep -oE -- '(^|[[:space:]])--?[a-z][a-z-]*' <<<"$usage" | tr -d ' \t' | sort -u); do
                grep -qE -- "(^|[[:space:],])$option([[:space:],]|$)" <<<"$rendered" ||
                    fail "the manual page does not describe $option"
            done
        fi
    else
        fail "chimlark32 --help from the package: $usage"
    fi
fi

# Built as Debian builds: read-only relocations bound at load, and stack guards.
while IFS= read -r -d '' elf; do
    head -c 4 "$elf" | grep -q $'\x7fELF' || continue
    name=${elf#"$root"}
    headers=$(readelf -lW "$elf")
    dynamic=$(readelf -dW "$elf")
    symbols=$(readelf --dyn-syms -W "$elf")
    grep -q GNU_RELRO <<<"$headers" || fail "$name has no read-only relocations (-z relro)"
    grep -qE 'FLAGS.*(BIND_NOW|NOW)' <<<"$dynamic" || fail "$name is not bound at load (-z now)"
    grep -q __stack_chk_fail <<<"$symbols" || fail "$name has no stack guard"
    # The compiler's notes are no use to anyone running the program.
    ! readelf -SW "$elf" | grep -q ' \.comment ' || fail "$name keeps its .comment section"
done < <(find "$root/usr/bin" "$root/usr/lib" -type f -print0)

if command -v lintian >/dev/null; then
    # The source and the binary packages, every tag shown down to the pedantic ones: errors,
    # warnings and pedantic tags fail, and so do the hardening tags (only informational to lintian),
    # and so does an override without a reason of its own. A comment block before an override is
    # its reason up to a blank line, so the files' licence lines must be set apart from the first.
    # Lintian's status counts overridden tags too once it shows them, hence two runs.
    lintian --pedantic --display-info --fail-on error,warning,pedantic "${changes[0]}" >/dev/null 2>&1 ||
        fail "lintian reports errors, warnings or pedantic tags"
    lintian --pedantic --display-info --show-overrides --fail-on none "${changes[0]}" >"$work/lintian.log" 2>&1 ||
        fail "lintian could not check the package"
    grep -v 'running with root privileges is not recommended' "$work/lintian.log" || true
    if grep -q '^[EWIP]: .*hardening-' "$work/lintian.log"; then
        fail "lintian finds hardening missing"
    fi
    reason=
    while IFS= read -r line; do
        case "$line" in
        N:\ *) reason+="${line#N: }" ;;
        O:\ *)
            if [[ -z "$reason" ]]; then
                fail "lintian override without a reason: ${line#O: }"
            elif [[ "$reason" == *SPDX-* ]]; then
                fail "lintian reads the licence lines as the reason of ${line#O: }"
            fi
            reason=
            ;;
        *) reason= ;;
        esac
    done <"$work/lintian.log"
else
    skip "lintian is not installed (scripts/install-deps.sh installs it)"
fi

# Installed and purged for real, where this runs as root: it installs, starts, and purging leaves
# none of its files. Never where chimlark32 is installed already (someone's own installation), and
# one run at a time on the machine, since the package system is shared.
known() {
    local state
    state=$(dpkg-query -W -f='${db:Status-Status}' chimlark32 2>/dev/null) || true
    [[ -n "$state" && "$state" != not-installed ]]
}
install_and_purge() {
    if ! DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
        --no-install-recommends "$deb" >"$work/install.log" 2>&1; then
        cat "$work/install.log"
        fail "apt-get install of the package"
        return
    fi
    installed=1
    dpkg -L chimlark32 >"$work/files"
    reported=$(/usr/bin/chimlark32 --version 2>&1) || true
    [[ "$reported" == "Chimlark32 $upstream" ]] || fail "the installed chimlark32 --version says \"$reported\""
    [[ -f /usr/share/chimlark32/Chimlark32.html ]] || fail "the installed help document is missing"
    if grep -qs '^inode/directory=.*chimlark32\.desktop' /usr/share/applications/mimeinfo.cache; then
        fail "the installed desktop entry opens folders"
    fi
    if ! DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 purge -y -qq chimlark32 \
        >"$work/purge.log" 2>&1; then
        cat "$work/purge.log"
        fail "apt-get purge chimlark32"
        return
    fi
    installed=0
    ! known || fail "chimlark32 is still known to dpkg after the purge"
    while IFS= read -r path; do
        [[ -d "$path" || ! -e "$path" ]] || fail "the purge left $path"
    done <"$work/files"
    for path in /usr/lib/chimlark32 /usr/share/chimlark32 /usr/share/doc/chimlark32; do
        [[ ! -e "$path" ]] || fail "the purge left $path"
    done
}
installed=0
if [[ $(id -u) -ne 0 ]]; then
    skip "installing and purging the package needs root"
elif ! command -v apt-get >/dev/null || ! command -v flock >/dev/null; then
    skip "installing and purging the package needs apt-get and flock"
else
    exec 9>/run/lock/chimlark32-packagecheck.lock
    flock 9
    if known; then
        skip "chimlark32 is installed on this machine already, so the package is not installed over it"
    else
        trap 'if [[ $installed -eq 1 ]]; then apt-get -o DPkg::Lock::Timeout=900 purge -y -qq chimlark32 >/dev/null 2>&1; fi; rm -rf "$work"' EXIT
        install_and_purge
    fi
    flock -u 9
fi

if [[ $failures -gt 0 ]]; then
    echo "packagecheck: $failures failures"
    exit 1
fi
[[ ${#skipped[@]} -eq 0 ]] || exit 77
echo "packagecheck: all checks passed"
