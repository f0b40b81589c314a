// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/destination.h"
#include "core/feature.h"

#include <QFile>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class FailureRule;
class UdpEndpoint;

// Sends a file's bytes as datagrams of a chunk's size, the last with the
// remainder, at a rate a second on a fixed schedule measured from the start:
// a chunk whose time has passed goes at once and none is skipped (a rate of
// 0 sends as fast as the event loop lets it). The file's
// size and the destination are taken once, at the start. The file is read
// unbuffered, a chunk at a time, so a file that shrinks meanwhile gives a
// short read: that or a failed send ends it and is reported once.
class SendFile : public QObject, public Feature
{
    Q_OBJECT

public:
    static constexpr qint64 LargestChunk = 65507;
    static constexpr qint64 MostPerSecond = 10000000;
    static constexpr qint64 DefaultChunk = 1024;
    static constexpr qint64 DefaultPerSecond = 100;

    // destination throws when there is none to be read.
    SendFile(UdpEndpoint &endpoint, FailureRule &failures, std::function<Destination()> destination,
             QObject *parent = nullptr);

    // Starts sending path in chunks of chunk bytes, perSecond a second (0:
    // unpaced), at most count of them (0: all), the first from the event
    // loop; a send still going is stopped. Throws,
    // changing nothing, for a chunk or rate out of range, a file that cannot
    // be opened or no destination. An empty file sends nothing and succeeds.
    void start(const QString &path, qint64 chunk, qint64 perSecond, qint64 count = 0);
    void stop();
    bool active() const { return m_file != nullptr; }
    // The chunk and rate the menu's 发送文件… uses; throws std::out_of_range,
    // changing nothing, outside their ranges.
    void setPace(qint64 chunk, qint64 perSecond);
    qint64 chunk() const { return m_chunk; }
    qint64 perSecond() const { return m_perSecond; }

    // Datagrams sent of the current (or last) file, and of how many.
    qint64 sentChunks() const { return m_next; }
    qint64 totalChunks() const { return m_total; }
    QString progressNote() const override;

    QList<MenuEntry> menuEntries(MenuHost host) override;
    void close() override { stop(); }

signals:
    // Once per file: after its last datagram (succeeded), a failure or stop().
    void finished(bool succeeded);

private:
    using Clock = std::chrono::steady_clock;

    void onTimeout();
    std::chrono::nanoseconds pointOf(qint64 index) const;
    void sendChunk();
    void end(bool succeeded);
    void fail(const QString &cause);

    UdpEndpoint &m_endpoint;
    FailureRule &m_failures;
    std::function<Destination()> m_destination;
    qint64 m_chunk = DefaultChunk;
    qint64 m_perSecond = DefaultPerSecond;

    std::unique_ptr<QFile> m_file;
    Destination m_to;
    qint64 m_size = 0;
    qint64 m_sendChunk = 0;
    qint64 m_sendRate = 0;
    qint64 m_next = 0;
    qint64 m_total = 0;
    Clock::time_point m_start;
    QTimer m_timer;
};
