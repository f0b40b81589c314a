#!/bin/sh

# SPDX-FileCopyrightText: 2026 TamselUDP developers
# SPDX-License-Identifier: GPL-2.0-or-later

# Runs a test inside a fresh network namespace (made by `unshare --net`):
# bring up loopback, nothing else, so no datagram can leave the machine.
set -e
ip link set lo up
exec "$@"
