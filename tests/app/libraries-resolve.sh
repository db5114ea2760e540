#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The Chimlark32 developers
# Each library given finds every symbol it uses in itself or in the libraries it names: none may
# count on another library that the process happens to have loaded before it.
set -euo pipefail
status=0
for library in "$@"; do
    [[ -f "$library" ]] || { echo "missing: $library"; status=1; continue; }
    # ldd -r names the object that lacks each symbol; only the library's own lacks count here.
    undefined=$(ldd -r "$library" 2>&1 | grep -F "undefined symbol" | grep -F "($library)" || true)
    if [[ -n "$undefined" ]]; then
        echo "$library uses symbols that nothing it names defines:"
        echo "$undefined" | c++filt
        status=1
    fi
done
exit $status
