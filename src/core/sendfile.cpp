// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/sendfile.h"

#include "core/failurerule.h"
#include "core/hostlookupwait.h"
#include "core/quotedtext.h"
#include "core/repeattimer.h"
#include "core/udpendpoint.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Datagrams sent in one turn of the event loop at most, so that a late
// schedule does not hold the loop.
constexpr int MostPerTurn = 64;

// Both start and setPace call this before anything else, so a value out of range throws while
// nothing has changed yet. A chunk of at least 1 also keeps the division in start from dividing by
// zero.
void checkPace(qint64 chunk, qint64 perSecond)
{
    if (chunk < 1 || chunk > SendFile::LargestChunk)
        throw std::out_of_range("chunk size out of range");
    if (perSecond < 0 || perSecond > SendFile::MostPerSecond)
        throw std::out_of_range("rate out of range");
}

} // namespace

SendFile::SendFile(UdpEndpoint &endpoint, FailureRule &failures,
                   std::function<Destination()> destination, QObject *parent)
    : QObject(parent)
    , m_endpoint(endpoint)
    , m_failures(failures)
    , m_destination(std::move(destination))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SendFile::onTimeout);
}

void SendFile::start(const QString &path, qint64 chunk, qint64 perSecond, qint64 count)
{
    checkPace(chunk, perSecond);
    auto file = std::make_unique<QFile>(path);
    // A pipe or terminal may open but has no fixed size to count chunks from, so it is refused
    // too; isOpen() then tells which of the two causes to name.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file->isSequential())
        throw std::runtime_error(
            (quotedText(path) + QStringLiteral(": ")
             + (file->isOpen() ? QStringLiteral("not a regular file") : file->errorString()))
                .toStdString());
    // Asking for the destination may throw, so it comes before stop(): up to here a send still
    // going is untouched.
    Destination to = m_destination();
    stop();
    m_file = std::move(file);
    m_to = std::move(to);
    m_size = m_file->size();
    m_sendChunk = chunk;
    m_sendRate = perSecond;
    m_next = 0;
    // Rounded up so that the remainder gets its own datagram: 2500 bytes in chunks of 1024 give
    // (2500 + 1023) / 1024 = 3. An empty file gives 0, and the first timeout ends it as succeeded.
    m_total = (m_size + chunk - 1) / chunk;
    if (count > 0)
        m_total = std::min(m_total, count);
    m_start = Clock::now();
    m_timer.start(0);
}

void SendFile::stop()
{
    if (active())
        end(false);
}

// Applies to the next file started from the menu; one under way keeps its own values in
// m_sendChunk and m_sendRate.
void SendFile::setPace(qint64 chunk, qint64 perSecond)
{
    checkPace(chunk, perSecond);
    m_chunk = chunk;
    m_perSecond = perSecond;
}

QString SendFile::progressNote() const
{
    if (!active())
        return {};
    return tr("发送文件 %1/%2").arg(m_next).arg(m_total);
}

// When the chunk of that index is due, counted from m_start. Whole seconds and the rest are worked
// out apart, so that index * second cannot overflow on long files: at 3 a second, index 7 gives 2
// s + 1000000000 / 3 ns, about 2.333 s.
std::chrono::nanoseconds SendFile::pointOf(qint64 index) const
{
    constexpr qint64 second = 1000000000;
    if (m_sendRate == 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::nanoseconds(index / m_sendRate * second
                                    + index % m_sendRate * second / m_sendRate);
}

void SendFile::onTimeout()
{
    // Another send waits for its look-up: this one comes after it.
    if (HostLookupWait::outstanding()) {
        // m_start stays as it was, so chunks that fall due during this wait go out without pause
        // afterwards.
        m_timer.start(RepeatTimer::HoldRetry);
        return;
    }
    // active() is asked again in each round because a failure in sendChunk ends the send and drops
    // m_file.
    for (int sent = 0; active() && m_next < m_total; ++sent) {
        const std::chrono::nanoseconds elapsed = Clock::now() - m_start;
        if (pointOf(m_next) > elapsed) {
            m_timer.start(millisecondsUntil(pointOf(m_next), elapsed));
            return;
        }
        if (sent == MostPerTurn) {
            m_timer.start(0);
            return;
        }
        sendChunk();
    }
    if (active())
        end(true);
}

void SendFile::sendChunk()
{
    // The last chunk takes what is left: of 2500 bytes in chunks of 1024, index 2 wants min(1024,
    // 2500 - 2048) = 452.
    const qint64 wanted = std::min(m_sendChunk, m_size - m_next * m_sendChunk);
    const QByteArray bytes = m_file->read(wanted);
    if (bytes.size() != wanted) {
        fail(quotedText(m_file->fileName()) + QStringLiteral(": ")
             + (m_file->error() != QFileDevice::NoError ? m_file->errorString()
                                                        : QStringLiteral("the file got shorter")));
        return;
    }
    try {
        m_endpoint.send(m_to, std::string_view(bytes.constData(), bytes.size()));
    } catch (const std::exception &error) {
        fail(QStringLiteral("send to ") + destinationText(m_to) + QStringLiteral(": ")
             + QString::fromLocal8Bit(error.what()));
        return;
    }
    ++m_next;
}

// Success, failure and stop() all come through here. The file is dropped before the signal, so
// active() is already false for its receivers.
void SendFile::end(bool succeeded)
{
    m_timer.stop();
    m_file.reset();
    emit finished(succeeded);
}

// Ended before the failure is reported: a box's event loop must not send on.
void SendFile::fail(const QString &cause)
{
    end(false);
    m_failures.report(cause);
}

QList<MenuEntry> SendFile::menuEntries(MenuHost host)
{
    if (host != MenuHost::SendBox)
        return {};
    if (active())
        return {MenuEntry::action(tr("停止发送文件"), [this] { stop(); })};
    const QList<MenuEntry::NumberField> fields = {
        {tr("每包字节 (1-65507)"), tr("每包字节"), QString::number(m_chunk)},
        {tr("每秒包数 (0 为不限速)"), tr("每秒包数"), QString::number(m_perSecond)},
    };
    return {
        MenuEntry::askOpenPath(tr("发送文件…"), tr("发送文件"), tr("所有文件 (*)"),
                               [this](const QString &path) { start(path, m_chunk, m_perSecond); }),
        MenuEntry::askNumbers(tr("发送文件设置…"), fields, [this](const QList<qint64> &numbers) {
            setPace(numbers.at(0), numbers.at(1));
        })};
}
