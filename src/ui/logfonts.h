// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QFont>
#include <QList>
#include <QStringList>

// The fonts the receive log draws with: a fixed list of families, and a
// warm-up that loads them before the first line needs them. Left to itself,
// Qt looks for a font for an unusual script the first time a line holds
// one, trying one installed font after another on the GUI thread, which
// can hold the window for seconds.
class LogFonts
{
public:
    // Of the families the log needs beside the window's own (Chinese, the
    // control pictures, right-to-left scripts), those installed, in order.
    static QStringList textFamilies(const QStringList &windowFamilies);
    // A fixed-width family for hex dump lines.
    static QStringList dumpFamilies();
    // Characters of the scripts the families above are there for.
    static QString neededScripts();
    // Characters of every script the log may show, one of each, in slices
    // of about perSlice scripts.
    static QStringList everyScript(int perSlice);

    // Loads what font draws sample, and keeps it loaded while this lives.
    // Returns the milliseconds it took.
    qint64 warm(const QFont &font, const QString &sample);

private:
    QList<QFont> m_warm;
};
