// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

// The file that path names, through any symbolic links, for a save that
// writes a file of its own there. Throws std::runtime_error for a link that
// leads nowhere and for anything but a regular file (a device, a FIFO, a
// socket, a folder), which the save would replace or never finish writing.
// A path that names nothing yet is returned as it is.
QString regularFileAt(const QString &path);
