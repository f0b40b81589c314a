#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 TamselUDP developers
# SPDX-License-Identifier: GPL-2.0-or-later

# Checks the English catalogue translations/tamseludp_en.ts: lupdate, run on
# a copy of it over the sources of src/ui and src/core, changes nothing (it
# holds every text of the sources and none that they no longer have), and
# every entry has its English (none unfinished, vanished, obsolete or empty).
#
#   scripts/check-translations.sh SOURCE_DIR LUPDATE
set -euo pipefail
source_dir=$1
lupdate=$2
catalogue=$source_dir/translations/tamseludp_en.ts

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$catalogue" "$work/"
"$lupdate" -silent -locations none -no-obsolete -I "$source_dir/src" \
    "$source_dir/src/ui" "$source_dir/src/core" -ts "$work/tamseludp_en.ts"

failed=0
if ! diff -u "$catalogue" "$work/tamseludp_en.ts" >&2; then
    echo "translations/tamseludp_en.ts is not current: build the target" \
        "update_translations and write the English of its new entries" >&2
    failed=1
fi
if grep -n 'type="\(unfinished\|vanished\|obsolete\)"' "$catalogue" >&2; then
    echo "translations/tamseludp_en.ts: entries without their English" >&2
    failed=1
fi
if grep -n '<translation\( [^>]*\)\?\(/>\|></translation>\)' "$catalogue" >&2; then
    echo "translations/tamseludp_en.ts: empty translations" >&2
    failed=1
fi
exit $failed
