#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 TamselUDP developers
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Builds the Debian package from a built tree and checks it: lintian finds no
# error or warning; the installed AppStream metadata, desktop entry and
# manual page pass their own checkers; the package, its changelog, its
# metadata, its manual page and the program name one version; and every
# source file carries its licence (reuse lint). One line per check, and the
# checker's own words when one fails.
#
#   scripts/check-package.sh BUILD_DIR    (build/package, or build/default)
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:?usage: $0 BUILD_DIR}")
if [ ! -f "$build/CPackConfig.cmake" ]; then
    echo "$build: not a configured build folder" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

pass() { echo "  ok      $1"; }
fail() {
    echo "  FAILED  $1"
    if [ -n "${2:-}" ]; then printf '%s\n' "$2" | sed 's/^/          /'; fi
    status=1
}

# silent WHAT COMMAND...: COMMAND must succeed and print nothing at all.
silent() {
    local what=$1 out
    shift
    if out=$("$@" 2>&1) && [ -z "$out" ]; then pass "$what"; else fail "$what" "$out"; fi
}

rm -f "$build"/tamseludp_*.deb
if ! out=$(cd "$build" && cpack -G DEB 2>&1); then
    fail "cpack" "$out"
    exit 1
fi
deb=$(ls "$build"/tamseludp_*.deb)
pass "package $deb"

# lintian warns on stderr that it runs as root; that is no finding.
if out=$(lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" \
         2>"$work/lintian.stderr"); then
    info=$(printf '%s\n' "$out" | sed -n 's/^I: [^ ]* \([^ ]*\).*/\1/p' | sort -u | paste -sd, -)
    pass "lintian: no error or warning${info:+ (informational: $info)}"
else
    fail "lintian" "$out$(grep -v 'root privileges' "$work/lintian.stderr" || true)"
fi

root=$work/root
dpkg-deb -x "$deb" "$root"
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
manpage=$root/usr/share/man/man1/tamseludp.1.gz

if out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) \
    && out=$(appstreamcli validate-tree --no-net "$root" 2>&1); then
    pass "appstreamcli validate, validate-tree"
else
    fail "appstreamcli" "$out"
fi
silent "desktop-file-validate" desktop-file-validate "$root"/usr/share/applications/*.desktop
silent "man --warnings" sh -c 'man --warnings -E UTF-8 -l -Tutf8 -Z "$1" >/dev/null' sh "$manpage"

package_version=$(dpkg-deb --field "$deb" Version)
upstream=${package_version%-*}
changelog_version=$(zcat "$root/usr/share/doc/tamseludp/changelog.Debian.gz" \
                    | dpkg-parsechangelog --file - --show-field Version)
metainfo_version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
manpage_version=$(zcat "$manpage" | sed -n 's/^\.TH .*"tamseludp \([^"]*\)".*/\1/p')
program_version=$(QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
                  "$root/usr/bin/tamseludp" --version 2>&1 || true)
if [ "$changelog_version" = "$package_version" ] && [ "$metainfo_version" = "$upstream" ] \
    && [ "$manpage_version" = "$upstream" ] && [ "$program_version" = "tamseludp $upstream" ]; then
    pass "one version: $package_version"
else
    fail "one version" "package $package_version, changelog $changelog_version,
metadata $metainfo_version, manual page $manpage_version, --version: $program_version"
fi

if out=$(reuse lint 2>&1); then
    pass "reuse lint"
else
    missing=$(printf '%s\n' "$out" \
              | sed -n '/^# MISSING COPYRIGHT AND LICENSING INFORMATION/,/^# SUMMARY/p' | grep -c '^\* ' || true)
    fail "reuse lint: $missing files without their SPDX lines (scripts/spdx-headers.sh adds them)" \
         "$(printf '%s\n' "$out" | sed -n '/^# SUMMARY/,$p' | grep -v '^$')"
fi

exit $status
