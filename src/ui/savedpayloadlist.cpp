// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ui/savedpayloadlist.h"

#include "core/savedsends.h"

#include <QCheckBox>
#include <QEvent>
#include <QPlainTextEdit>
#include <QShortcut>

namespace {

// An item's role that holds the name it sends.
constexpr int NameRole = Qt::UserRole;

} // namespace

// The list keeps a reference to saved, which must outlive it. No items are made here; they come
// with the first shownChanged or changed signal.
SavedPayloadList::SavedPayloadList(SavedSends &saved, QPlainTextEdit *sendBox, QCheckBox *hexSend,
                                   QWidget *parent)
    : QListWidget(parent)
    , m_saved(saved)
{
    setObjectName(QStringLiteral("SavedPayloads"));
    setFixedWidth(Width);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVisible(saved.shown());
    retranslate();
    connect(&saved, &SavedSends::shownChanged, this, [this](bool shown) {
        // Filled first, so the list appears with its items in place. fill() asks m_saved.shown()
        // itself and empties a list that is to be hidden.
        fill();
        setVisible(shown);
    });
    connect(&saved, &SavedSends::changed, this, &SavedPayloadList::fill);
    connect(this, &QListWidget::itemDoubleClicked, this, &SavedPayloadList::sendItem);
    for (int number = 1; number <= MostShortcuts; ++number) {
        // The digit keys follow each other in Qt::Key, so number 3 gives Ctrl+3 and sends index 2.
        // MostShortcuts can't exceed 9, as the codes after Key_9 are no digits.
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + number)), this);
        // Works while the focus is elsewhere in the window, such as in the send box.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, number] { m_saved.runTelling([&] { m_saved.sendAt(number - 1); }); });
    }
    // The widgets are read when the source is called, not now, so both must still exist then.
    saved.setSendBoxSource([sendBox, hexSend] {
        return SavedPayload{{},
                            hexSend->isChecked() ? SavedPayload::Kind::Hex
                                                 : SavedPayload::Kind::Text,
                            sendBox->toPlainText(),
                            false,
                            std::nullopt};
    });
}

// Read before the list is cleared: a first read tells of its change, and
// fills the list, as it returns.
void SavedPayloadList::fill()
{
    if (!m_saved.shown()) {
        clear();
        return;
    }
    // Declared outside the try block, so a failed read leaves it empty and both loops below add
    // nothing.
    SavedPayloads saved;
    try {
        saved = m_saved.payloads();
    } catch (const std::exception &) {
        // Told where it was asked for; the list stays empty.
    }
    clear();
    for (qsizetype i = 0; i < saved.payloads.size(); ++i) {
        // Passing the list as parent appends the item and gives the list ownership; clear()
        // deletes it.
        auto *item = new QListWidgetItem(saved.payloads.at(i).name, this);
        // Sending reads the name from this role, since a sequence's visible text has a mark in
        // front of it.
        item->setData(NameRole, saved.payloads.at(i).name);
        // Row 0 gets Ctrl+1, matching the index the shortcut passes to sendAt().
        if (i < MostShortcuts)
            item->setToolTip(QStringLiteral("Ctrl+%1").arg(i + 1));
    }
    for (const PayloadSequence &sequence : saved.sequences) {
        auto *item = new QListWidgetItem(QStringLiteral("▶ ") + sequence.name, this);
        item->setData(NameRole, sequence.name);
    }
}

void SavedPayloadList::sendItem(const QListWidgetItem *item)
{
    // Copied out first: if the send leads to a changed signal, fill() deletes the item.
    const QString name = item->data(NameRole).toString();
    m_saved.runTelling([&] { m_saved.send(name); });
}

void SavedPayloadList::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QListWidget::changeEvent(event);
}

void SavedPayloadList::retranslate()
{
    setAccessibleName(tr("常用数据"));
    setToolTip(
        tr("双击发送；Ctrl+1 至 Ctrl+9 发送前九项\n右键菜单（发送框）：常用数据、存为常用数据…、"
           "导入常用数据…、导出常用数据…、播放序列\n命令行：--payloads --send-saved"));
}
