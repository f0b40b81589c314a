// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

#include <cstdint>
#include <string>

// "address:port", the text of a peer entry; "[address]:port" for an IPv6
// address (one with a ':' in it), scope included: "[fe80::1%eth0]:5000".
QString peerEntry(const std::string &ip, std::uint16_t port);
