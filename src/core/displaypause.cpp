// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/displaypause.h"

DisplayPause::DisplayPause(QObject *parent)
    : QObject(parent)
{
}

void DisplayPause::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    m_unshown = 0;
}

QList<MenuEntry> DisplayPause::menuEntries(MenuHost host)
{
    if (host != MenuHost::ReceiveLog)
        return {};
    return {
        MenuEntry::toggle(tr("暂停显示"), m_paused, [this](bool paused) { setPaused(paused); })};
}

QString DisplayPause::progressNote() const
{
    return m_paused ? tr("显示已暂停，未显示 %1 包").arg(m_unshown) : QString();
}
