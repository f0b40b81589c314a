// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/savedsends.h"

#include "core/encodingchoice.h"
#include "core/failurerule.h"
#include "core/quotedtext.h"
#include "core/udpendpoint.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <stdexcept>

namespace {

// Keeps the saved payloads of one file in memory, sends them or plays their sequences, and offers
// all this as menu entries. The file is read on first need by payloads(), and changes go through
// replace, which writes the file before the copy in memory. A send by name leads to the endpoint
// or to m_play, which calls back into send for its steps. Errors travel as exceptions up to
// runTelling for menu actions, or through m_play's second callback for a running sequence.
QString payloadsFileFilter()
{
    return QCoreApplication::translate("SavedSends", "常用数据 (*.json);;所有文件 (*)");
}

[[noreturn]] void refuse(const QString &what)
{
    throw std::invalid_argument(what.toStdString());
}

} // namespace

// destination is kept as a function and asked at each send, so a payload without its own goes to
// whatever is current then.
SavedSends::SavedSends(UdpEndpoint &endpoint, FailureRule &failures,
                       std::function<Destination()> destination, const EncodingChoice &encoding,
                       QObject *parent)
    : QObject(parent)
    , m_endpoint(endpoint)
    , m_failures(failures)
    , m_destination(std::move(destination))
    , m_encoding(encoding)
    , m_play([this](const QString &name) { send(name); },
             [this](const QString &cause) { m_failures.reportExplained(cause, {}); })
{
    connect(&m_play, &SequencePlay::finished, this, &SavedSends::finished);
    // 停止 ends a sequence as it ends the endpoint.
    connect(&endpoint, &UdpEndpoint::closed, this, &SavedSends::stop);
}

// Stops first, as a running sequence would look up its next step in the new file. That file is
// read only at the next payloads().
void SavedSends::setPath(const QString &path)
{
    stop();
    m_path = path;
    m_saved.reset();
    emit changed();
}

// If the read throws, m_saved stays empty and the next call tries again. It is set before changed
// is emitted, so a slot that calls back here finds it and does not read again.
const SavedPayloads &SavedSends::payloads()
{
    if (!m_saved) {
        m_saved = readSavedPayloadsFile(m_path);
        emit changed();
    }
    return *m_saved;
}

void SavedSends::setShown(bool shown)
{
    // Loads before m_shown changes: an unreadable file throws and leaves the state as it was.
    if (shown)
        payloads();
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged(shown);
}

void SavedSends::send(const QString &name)
{
    const SavedPayloads &saved = payloads();
    if (const SavedPayload *payload = saved.payload(name))
        sendPayload(*payload);
    else if (const PayloadSequence *sequence = saved.sequence(name))
        m_play.start(*sequence);
    else
        refuse(QStringLiteral("no payload or sequence named ") + quotedText(name));
}

void SavedSends::sendAt(qsizetype index)
{
    const SavedPayloads &saved = payloads();
    // index counts from 0 and the message from 1, so index 4 of four payloads is refused as number
    // 5.
    if (index < 0 || index >= saved.payloads.size())
        refuse(QStringLiteral("no payload number %1").arg(index + 1));
    sendPayload(saved.payloads.at(index));
}

void SavedSends::sendPayload(const SavedPayload &payload)
{
    const QByteArray bytes =
        savedPayloadBytes(payload, m_encoding.encoding(), &m_fields[payload.name]);
    const Destination to = payload.to ? *payload.to : m_destination();
    try {
        m_endpoint.send(to, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const std::exception &error) {
        throw std::runtime_error((QStringLiteral("send of ") + quotedText(payload.name)
                                  + QStringLiteral(" to ") + destinationText(to)
                                  + QStringLiteral(": "))
                                     .toStdString()
                                 + error.what());
    }
}

QString SavedSends::progressNote() const
{
    if (!playing())
        return {};
    return tr("序列 %1 %2").arg(m_play.sequence().name).arg(m_play.sentSteps());
}

void SavedSends::keep(const SavedPayload &payload)
{
    // Works on a copy, so m_saved stays untouched if replace refuses the change.
    SavedPayloads saved = payloads();
    if (saved.sequence(payload.name))
        refuse(QStringLiteral("the name ") + quotedText(payload.name)
               + QStringLiteral(" is a sequence's"));
    bool replaced = false;
    // A payload of the same name is overwritten where it stands, which keeps the positions that
    // sendAt uses; a new one goes to the end.
    for (SavedPayload &each : saved.payloads)
        if (each.name == payload.name) {
            each = payload;
            replaced = true;
        }
    if (!replaced)
        saved.payloads.append(payload);
    replace(saved);
}

void SavedSends::importFrom(const QString &path)
{
    // A missing file would read as an empty set and the import would then wipe the saved payloads,
    // so it is refused beforehand.
    if (!QFileInfo(path).isFile())
        refuse(quotedText(path) + QStringLiteral(": not a file"));
    const SavedPayloads imported = readSavedPayloadsFile(path);
    // Called for its exception: if the present file cannot be read, the import ends here instead
    // of overwriting it.
    payloads();
    replace(imported);
}

void SavedSends::exportTo(const QString &path)
{
    writeSavedPayloadsFile(path, payloads());
}

// The file is written first: a change that cannot be kept is no change. What
// the file could not be read back as (a blank name, hex that is not whole
// pairs) is refused as a read would refuse it.
void SavedSends::replace(const SavedPayloads &payloads)
{
    savedPayloadsFromJson(savedPayloadsJson(payloads));
    writeSavedPayloadsFile(m_path, payloads);
    // Comes after the write, so a failed write leaves a running sequence playing.
    stop();
    m_saved = payloads;
    emit changed();
}

void SavedSends::runTelling(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &error) {
        m_failures.reportExplained(QString::fromLocal8Bit(error.what()), {});
    }
}

QList<MenuEntry> SavedSends::menuEntries(MenuHost host)
{
    if (host != MenuHost::SendBox)
        return {};
    QList<MenuEntry> entries{MenuEntry::toggle(
        tr("常用数据"), m_shown, [this](bool shown) { runTelling([&] { setShown(shown); }); })};
    if (m_sendBox)
        entries << MenuEntry::askLine(tr("存为常用数据…"), tr("存为常用数据"), tr("名称"),
                                      [this](const QString &name) {
                                          runTelling([&] {
                                              SavedPayload payload = m_sendBox();
                                              payload.name = name;
                                              keep(payload);
                                          });
                                      });
    entries << MenuEntry::askOpenPath(
        tr("导入常用数据…"), tr("导入常用数据"), payloadsFileFilter(),
        [this](const QString &path) { runTelling([&] { importFrom(path); }); })
            << MenuEntry::askSavePath(tr("导出常用数据…"), tr("导出常用数据"), payloadsFileFilter(),
                                      QStringLiteral("json"), [this](const QString &path) {
                                          runTelling([&] { exportTo(path); });
                                      });
    // Sequences are offered only once the file has been loaded; m_saved is tested directly, so
    // that building the menu never reads it.
    if (playing())
        entries << MenuEntry::action(tr("停止序列"), [this] { stop(); });
    else if (m_saved && !m_saved->sequences.isEmpty()) {
        QList<MenuEntry> sequences;
        // Each action holds its own copy of the name, since the list may be replaced while the
        // entry still exists.
        for (const PayloadSequence &sequence : m_saved->sequences)
            sequences << MenuEntry::toggle(
                sequence.name, false,
                [this, name = sequence.name](bool) { runTelling([&] { send(name); }); });
        entries << MenuEntry::choicesOf(tr("播放序列"), sequences);
    }
    return entries;
}
