#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 TamselUDP developers
# SPDX-License-Identifier: GPL-2.0-or-later

# Soaks the window headless: its endpoint takes a loopback flood from a
# sender process for a while (60 s by default) and is stopped and started
# again every few seconds on the same port. Prints what it showed, its peak
# memory and the longest event-loop stall; fails unless the window survives
# and leaves the port free.
#
#   scripts/soak.sh [seconds] [open seconds] [closed milliseconds]
set -euo pipefail
cd "$(dirname "$0")/.."

[ -d build/default ] || cmake --preset default
cmake --build build/default --target soak_window -j2 >/dev/null

export QT_QPA_PLATFORM=offscreen
status=0
timeout --signal=KILL $(( ${1:-60} + 60 )) build/default/bench/soak_window "$@" || status=$?
if [ "$status" -ne 0 ]; then
    echo "soak FAILED (exit status $status)"
    exit 1
fi
echo "soak passed"
