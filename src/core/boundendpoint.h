// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/feature.h"

#include <QCoreApplication>

#include <cstdint>
#include <optional>

class Statistics;
class UdpEndpoint;

// Where the endpoint really listens: while it is open, the statistics strip
// notes its bound address and port ("本地 0.0.0.0:40914"), which may differ
// from 本地端口 (0, or a send that opened it on a port of the system's
// choosing).
class BoundEndpoint : public Feature
{
    Q_DECLARE_TR_FUNCTIONS(BoundEndpoint)

public:
    BoundEndpoint(const UdpEndpoint &endpoint, Statistics &statistics);

    // "0.0.0.0:40914", "[::]:40914", "127.0.0.2:5000"; empty while closed.
    QString address() const;
    // Empty while the endpoint is closed.
    QString note() const;
    // What 本地端口's tip says: the note, when the port really bound is not
    // portInBox (the integer of the box's text, none when it holds none) or a
    // send opened the endpoint; empty otherwise.
    QString portTip(std::optional<std::int32_t> portInBox) const;

private:
    const UdpEndpoint &m_endpoint;
};
