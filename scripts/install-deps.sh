#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Installs the Debian packages that building, testing and running Chimlark32 need.
# Packages already installed are skipped, so a second call is quick.
set -euo pipefail

packages=(
    build-essential cmake pkg-config clang-format clang-tidy
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-qpa-plugins libgl-dev
    libsndfile1-dev libglib2.0-dev libfontconfig-dev
    e2fsprogs mount
    # Recorders' cards in the tests: exFAT images mounted through FUSE, FAT32 where the kernel has vfat.
    exfatprogs exfat-fuse dosfstools
    # A copy cloned where the volume shares blocks: XFS images with reflink.
    xfsprogs
    fonts-ipafont-gothic fonts-noto-cjk
    pulseaudio pulseaudio-utils libpulse-dev
    libbenchmark-dev
    xvfb xauth
    clang libclang-rt-14-dev
    # The desktop: event sounds, the X connection, and the end-to-end layer's X server, window
    # manager and PipeWire sound server.
    libcanberra-dev libcanberra-pulse sound-theme-freedesktop libxcb1-dev libxcb-xtest0-dev libxcb-xfixes0-dev
    openbox x11-utils pipewire wireplumber pipewire-pulse dbus-daemon
    # The package check: the .deb, the AppStream metadata, the desktop entry and the manual page.
    lintian appstream desktop-file-utils man-db
    # The Debian package (debian/): its build, the icons drawn from the SVG, the sound library the
    # player moves to; its installed tests (xdotool, python3-xlib), the clean build in a chroot and the comparison
    # of two builds.
    debhelper librsvg2-bin autopkgtest xdotool python3-xlib debootstrap diffoscope-minimal
    # The end-to-end layer's Wayland compositor and Qt's Wayland platform, and the accessibility
    # bus with the library that reads the accessible tree.
    weston qt6-wayland at-spi2-core dbus-bin gir1.2-atspi-2.0 python3-gi
    # A screen reader, to hear what it says of the program (speech-dispatcher has a dummy output).
    orca speech-dispatcher
    # GNOME's window manager with its X server, for the end-to-end layer's runs under its frames.
    mutter xwayland
    # The end-to-end layer restores a trashed file as a user would (gio trash --restore).
    gvfs libglib2.0-bin
    # The sound benchmarks play under full CPU load.
    stress-ng
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# DPkg::Lock::Timeout waits for dpkg's lock only: the package lists' and the archives' locks fail
# at once while another apt (a second checkout's run, unattended upgrades) holds them.
apt_get() {
    local deadline=$((SECONDS + 900)) errors
    errors=$(mktemp)
    while ! "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 "$@" 2>"$errors"; do
        if ! grep -q 'Could not get lock' "$errors" || ((SECONDS >= deadline)); then
            cat "$errors" >&2
            rm -f "$errors"
            return 1
        fi
        sleep 3
    done
    cat "$errors" >&2
    rm -f "$errors"
}
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
