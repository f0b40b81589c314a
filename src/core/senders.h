// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"

#include <QCoreApplication>

class LogLineFormat;
class SentLines;

// Who sent each line: while shown, a received datagram's entry begins "← ",
// its peer entry and a space. It also owns the direction marks: a sent
// datagram's entry begins "→ ", its destination's peer entry and a space,
// and while sent datagrams are logged every received entry begins "← ", so
// that no payload can pass for a sent line.
class Senders : public Feature
{
    Q_DECLARE_TR_FUNCTIONS(Senders)

public:
    Senders(LogLineFormat &format, const SentLines &sentLines);

    bool shown() const { return m_shown; }
    void setShown(bool shown) { m_shown = shown; }

    QList<MenuEntry> menuEntries(MenuHost host) override;

private:
    const SentLines &m_sentLines;
    bool m_shown = false;
};
