#!/bin/sh

# SPDX-FileCopyrightText: 2026 TamselUDP developers
# SPDX-License-Identifier: GPL-2.0-or-later

# Runs a test inside fresh network and mount namespaces (`unshare --net
# --mount`) with only loopback up and a resolver configuration that asks
# 127.0.0.1 once, giving up after 2 s: the test binds that name server's port
# itself and never answers.
set -e
ip link set lo up
conf=$(mktemp)
trap 'rm -f "$conf"' EXIT
printf 'nameserver 127.0.0.1\noptions timeout:2 attempts:1\n' >"$conf"
mount --bind "$conf" /etc/resolv.conf
"$@"
