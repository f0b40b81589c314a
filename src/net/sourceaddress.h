// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/socketaddress.h"

namespace net {

// The local address the system would send from to reach destination (its
// port is 0): a UDP socket connected to destination is asked its name. No
// address when the system has no route there.
SocketAddress sourceAddressFor(const SocketAddress &destination);

} // namespace net
