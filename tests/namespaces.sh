#!/bin/sh

# SPDX-FileCopyrightText: 2026 TamselUDP developers
# SPDX-License-Identifier: GPL-2.0-or-later

# Runs a test that makes network namespaces of its own, named tmsl-*-TAG
# with the TAG given here, and removes them afterwards even when the test
# crashes or is killed. Namespaces left by a run whose wrapper was killed
# too (their TAG no longer a running process) are removed first.
TAG=$$
export TMSL_NAMESPACE_TAG="$TAG"

remove() {
    ip netns list 2>/dev/null | while read -r name _; do
        case "$name" in
        tmsl-*-"$1") ip netns del "$name" 2>/dev/null ;;
        esac
    done
}

ip netns list 2>/dev/null | while read -r name _; do
    case "$name" in
    tmsl-*) [ -d "/proc/${name##*-}" ] || ip netns del "$name" 2>/dev/null ;;
    esac
done

child=
trap 'remove "$TAG"' EXIT
trap '[ -n "$child" ] && kill "$child" 2>/dev/null; exit 143' TERM
trap '[ -n "$child" ] && kill "$child" 2>/dev/null; exit 130' INT
"$@" &
child=$!
wait "$child"
