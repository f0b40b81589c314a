// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/regularfile.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include <sys/stat.h>

// Resolves a symbolic link to its final target, so that a save writes there and leaves the link in
// place, then refuses whatever stat reports as existing but not regular.
QString regularFileAt(const QString &path)
{
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.canonicalFilePath() : path;
    if (target.isEmpty())
        throw std::runtime_error("the link leads nowhere");
    struct stat status = {};
    // A failed stat passes, which lets a new file's path through.
    if (::stat(QFile::encodeName(target).constData(), &status) == 0 && !S_ISREG(status.st_mode))
        throw std::runtime_error("no regular file");
    return target;
}
