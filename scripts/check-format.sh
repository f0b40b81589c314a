#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 TamselUDP developers
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Checks that every C++ source follows .clang-format, with clang-format-14:
# prints each place that does not and fails on any. The sources are the
# *.cpp and *.h files git tracks, or without git those under src, tests,
# bench and fuzz. Fix a file with `clang-format-14 -i FILE`; data tables
# kept one row to a line sit between `// clang-format off` and `on`.
#
#   scripts/check-format.sh [SOURCE_DIR]    (the project's folder by default)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

files=()
if command -v git >/dev/null 2>&1 \
    && [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    mapfile -d '' listed < <(git ls-files -z -- '*.cpp' '*.h')
else
    mapfile -d '' listed < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) \
        -print0 | sort -z)
fi
# A tracked file deleted in the work tree is not checked.
for f in "${listed[@]}"; do
    [ -f "$f" ] && files+=("$f")
done
if [ ${#files[@]} -eq 0 ]; then
    echo "no C++ sources found in $(pwd)" >&2
    exit 1
fi

clang-format-14 --dry-run --Werror "${files[@]}"
echo "${#files[@]} files follow .clang-format"
