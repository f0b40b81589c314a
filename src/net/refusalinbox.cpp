// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/refusalinbox.h"

#include "net/eventfd.h"

#include <cstring>
#include <optional>

#include <netinet/in.h>
#include <sys/socket.h>

namespace net {

namespace {

// The error's details, and its destination with an IPv4 peer of a
// dual-stack socket told as IPv4.
std::optional<Refusal> refusalOf(msghdr &message, const sockaddr_storage &to)
{
    for (cmsghdr *detail = CMSG_FIRSTHDR(&message); detail;
         detail = CMSG_NXTHDR(&message, detail)) {
        const bool v4 = detail->cmsg_level == IPPROTO_IP && detail->cmsg_type == IP_RECVERR;
        const bool v6 = detail->cmsg_level == IPPROTO_IPV6 && detail->cmsg_type == IPV6_RECVERR;
        if (!v4 && !v6)
            continue;
        sock_extended_err error;
        // Copied out rather than read through a cast pointer, as control data need not be aligned
        // for the struct.
        std::memcpy(&error, CMSG_DATA(detail), sizeof error);
        const std::optional<Unreachable> what = unreachableOf(error);
        if (!what)
            return std::nullopt;
        SocketAddress destination = SocketAddress::fromSockaddr(
            reinterpret_cast<const sockaddr *>(&to), message.msg_namelen);
        if (const std::optional<Ipv4Address> ipv4 = destination.ipv4())
            destination = SocketAddress(*ipv4, destination.port());
        return Refusal{destination, *what, 1};
    }
    return std::nullopt;
}

} // namespace

RefusalInbox::RefusalInbox(std::atomic<std::uint64_t> &count)
    : m_count(count)
    , m_wake(makeEventFd())
{
    m_waiting.reserve(MostWaiting); // noting never allocates
}

std::size_t RefusalInbox::drain(int socket) noexcept
{
    std::size_t refusals = 0;
    // The bound is on errors taken, refusals or not; what is left stays queued for a later drain.
    for (std::size_t taken = 0; taken < MostPerDrain; ++taken) {
        sockaddr_storage to{};
        // The error queue hands back the payload of the datagram that failed. It is not needed, so
        // one byte is room enough and the rest is cut off.
        char byte;
        iovec bytes{&byte, sizeof byte};
        alignas(cmsghdr) char control[512];
        msghdr message{};
        message.msg_name = &to;
        message.msg_namelen = sizeof to;
        message.msg_iov = &bytes;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(socket, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
            break;
        if (const std::optional<Refusal> refusal = refusalOf(message, to)) {
            note(*refusal);
            ++refusals;
        }
    }
    if (refusals > 0) {
        m_count.fetch_add(refusals, std::memory_order_relaxed);
        // One wake for the whole drain, given after the refusals are noted, so that the owner
        // finds them when it wakes.
        signalEventFd(m_wake.get());
    }
    return refusals;
}

void RefusalInbox::note(const Refusal &refusal) noexcept
{
    const std::lock_guard lock(m_lock);
    // Only the newest entry is compared, which keeps the order: refusals from A, A, B, A wait as A
    // twice, B once, A once. A repeat of the newest is still added when the inbox is full.
    if (!m_waiting.empty() && m_waiting.back().destination == refusal.destination
        && m_waiting.back().what == refusal.what) {
        ++m_waiting.back().times;
        return;
    }
    if (m_waiting.size() < MostWaiting)
        m_waiting.push_back(refusal);
}

void RefusalInbox::take(std::vector<Refusal> &into)
{
    // The wake is cleared before the list is read. In the other order, a refusal noted between the
    // two steps would lose its wake and wait unseen until the next one.
    drainEventFd(m_wake.get());
    const std::lock_guard lock(m_lock);
    // Copies instead of swapping, so m_waiting keeps the capacity reserved at the making; note()
    // is noexcept and relies on it.
    into.assign(m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
}

} // namespace net
