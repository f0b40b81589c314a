#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 TamselUDP developers
# SPDX-License-Identifier: GPL-2.0-or-later

# Checks that each layer includes only what lies beneath it:
#   src/net   no Qt at all, nothing of the layers above
#   src/core  QtCore only (no Gui or Widgets header), no ui/ or app/ header
#   src/ui    no app/ header
# and that src/core links no Qt module but Core. Qt's include root comes with
# Qt Core, so the compiler alone cannot tell a Gui header from a Core one:
# the Gui and Widgets headers are read from Qt's own include folders.
#
#   scripts/check-layers.sh SOURCE_DIR QT_GUI_INCLUDE_DIR QT_WIDGETS_INCLUDE_DIR
set -euo pipefail
src=$1/src
gui_dir=$2
widgets_dir=$3

failed=0
fail() {
    echo "$1" >&2
    failed=1
}

# The names a file includes, one a line, as "<name>" or "\"name\"".
includes() {
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\([<"][^>"]*[>"]\).*/\1/p' "$1"
}

# Every header Qt Gui or Qt Widgets offers, as <Name> and <QtModule/Name>.
# Names are taken apart in the shell itself: a process a header would make
# this check take a minute on a busy machine.
declare -A forbidden_qt
for dir in "$gui_dir" "$widgets_dir"; do
    [ -d "$dir" ] || {
        echo "no such folder: $dir" >&2
        exit 2
    }
    module=${dir##*/}
    for header in "$dir"/*; do
        name=${header##*/}
        forbidden_qt["<$name>"]=1
        forbidden_qt["<$module/$name>"]=1
    done
    forbidden_qt["<$module>"]=1
done

# What one include of src/FOLDER breaks, if anything, into broken.
net_rule() {
    case $1 in
    \<Q* | \<qt* | \"core/* | \"ui/* | \"app/*) broken="src/net uses no Qt and nothing above it" ;;
    esac
}
core_rule() {
    case $1 in
    \"ui/* | \"app/*) broken="src/core includes nothing of the window or the entry" ;;
    \<*) if [ -n "${forbidden_qt[$1]:-}" ]; then broken="src/core uses QtCore only"; fi ;;
    esac
}
ui_rule() {
    case $1 in
    \"app/*) broken="src/ui includes nothing of the entry" ;;
    esac
}

for folder in net core ui; do
    while IFS= read -r -d '' file; do
        while IFS= read -r name; do
            broken=
            "${folder}_rule" "$name"
            [ -z "$broken" ] || fail "$file: $name: $broken"
        done < <(includes "$file")
    done < <(find "$src/$folder" \( -name '*.h' -o -name '*.cpp' \) -print0)
done

if grep -nE 'Qt6?::(Gui|Widgets|[A-Z][A-Za-z]*)' "$src/core/CMakeLists.txt" | grep -v 'Qt6::Core' >&2; then
    fail "src/core/CMakeLists.txt: src/core links Qt Core only"
fi
if grep -nE 'Qt6?::' "$src/net/CMakeLists.txt" >&2; then
    fail "src/net/CMakeLists.txt: src/net links no Qt"
fi

exit $failed
