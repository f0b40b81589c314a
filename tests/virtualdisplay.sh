#!/bin/sh

# SPDX-FileCopyrightText: 2026 TamselUDP developers
# SPDX-License-Identifier: GPL-2.0-or-later

# Runs a test on a virtual X display of 1280 x 1024 of its own (xvfb-run -a
# takes a free display number), ended after 120 s whatever happens.
set -e
exec timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
