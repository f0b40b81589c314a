// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "ui/feature.h"

class Statistics;
class UdpEndpoint;

// Where the endpoint really listens: while it is open, the statistics strip
// notes its bound address and port ("本地 0.0.0.0:40914"), which may differ
// from 本地端口 (0, or a send that opened it on a port of the system's
// choosing).
class BoundEndpoint : public Feature
{
public:
    BoundEndpoint(const UdpEndpoint &endpoint, Statistics &statistics);

    // Empty while the endpoint is closed.
    QString note() const;

private:
    const UdpEndpoint &m_endpoint;
};
