#!/bin/sh
# Runs a test inside a fresh network namespace (made by `unshare --net`):
# bring up loopback, nothing else, so no datagram can leave the machine.
set -e
ip link set lo up
exec "$@"
