#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 TamselUDP developers
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Writes the project's two SPDX lines (copyright and licence) at the head of
# every file that `reuse lint` finds without them, in the comment style of
# the file's kind, then runs `reuse lint`. Files that cannot hold a comment
# are covered by .reuse/dep5 instead. Running it again changes nothing.
#
#   scripts/spdx-headers.sh
set -euo pipefail
cd "$(dirname "$0")/.."

COPYRIGHT="TamselUDP developers"
YEAR=2026
LICENSE=GPL-2.0-or-later

# The comment style for kinds reuse does not tell by the file's name; "auto"
# for those it does.
style_of() {
    case "$1" in
    *.svg) echo svg ;;
    *.h.in | *.cpp.in) echo c ;;
    *.xml.in | *.qrc | *.ui) echo html ;;
    *.desktop | *.supp | *.h2m) echo python ;;
    *)
        if [[ "$(basename "$1")" != *.* && "$(head -c 2 "$1")" == '#!' ]]; then
            echo python
        else
            echo auto
        fi
        ;;
    esac
}

files_without_spdx() {
    reuse lint | sed -n '/^# MISSING COPYRIGHT AND LICENSING INFORMATION/,/^# SUMMARY/s/^\* //p'
}

# reuse puts an SVG's lines into a .license file beside it; an XML comment
# keeps them in the image, after the XML declaration if there is one.
annotate_svg() {
    # REUSE-IgnoreStart
    local comment="<!--
SPDX-FileCopyrightText: $YEAR $COPYRIGHT
SPDX-License-Identifier: $LICENSE
-->"
    # REUSE-IgnoreEnd
    local file
    for file in "$@"; do
        COMMENT=$comment awk 'NR == 1 && /^<\?xml/ { print; print ENVIRON["COMMENT"]; next }
                              NR == 1 { print ENVIRON["COMMENT"] } { print }' \
            "$file" >"$file.new"
        mv "$file.new" "$file"
        echo "Added the SPDX lines to $file"
    done
}

declare -A by_style=()
while IFS= read -r file; do
    style=$(style_of "$file")
    by_style[$style]+="$file"$'\n'
done < <(files_without_spdx)

for style in "${!by_style[@]}"; do
    mapfile -t files < <(printf '%s' "${by_style[$style]}")
    options=(--copyright "$COPYRIGHT" --year "$YEAR" --license "$LICENSE" --template spdx-lines)
    case "$style" in
    svg) annotate_svg "${files[@]}"; continue ;;
    auto) options+=(--skip-unrecognised) ;;
    *) options+=(--style "$style") ;;
    esac
    reuse annotate "${options[@]}" "${files[@]}"
done

reuse lint
