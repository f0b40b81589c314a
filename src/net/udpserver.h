// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// Threads and ownership
//
// An endpoint belongs to the thread that made it, its main thread: every
// member is for that thread only, destruction included, except handOverFd() and refusalFd(),
// which any thread may call. Debug builds assert it.
//
// While open, the endpoint runs one listener thread of its own, which calls
// none of the members. It takes the datagrams the socket holds (up to a
// batch) and hands them over; a few batches may wait at once, beyond which it
// waits until the main thread has run OnUDPRead for the oldest: from
// runPendingHandOver(), or from setActive(false) and the destructor, which
// run hand-overs while they wait for the listener to end (so closing never
// deadlocks). OnUDPRead thus
// runs on the main thread, one datagram at a time, in order of receipt, and
// never after setActive(false) has returned. The counts are atomics, each
// written by one thread: the listener those of what it receives, the main
// thread the others; counters() reads them.
//
// A load (startLoad) runs a load thread of its own beside the listener (see
// LoadSender), which calls none of the members either. It sends on the
// socket too, without a lock, and writes only its own counts, atomics that
// counters() adds to the main thread's; loadProgress() reads them. The main
// thread ends it (stopLoad(), another startLoad(), the closing) and waits for
// it before the socket closes. Its copies of what it sent cross to the main
// thread under a lock, bounded (takeLoadCopies()).
//
// Measuring (setMeasuring) runs on the listener thread too: it counts the
// probes of each batch it takes before it hands the batch over, so a main
// thread that is slow to run OnUDPRead never changes the figures. The meter
// is guarded by a lock that the listener takes once a batch and the main
// thread once for each takeMeasureInterval(), which copies the figures out.
//
// The system's ICMP errors for what was sent (a destination unreachable)
// queue at the socket; whichever thread meets them takes them into the
// endpoint's refusal inbox (RefusalInbox), under its lock: the listener
// when the socket reports them, the main thread or the load when a send
// fails for them (such a send then goes again, once), and the closing.
// The refused count is the one count that more than one thread writes,
// each with an atomic add. The main thread takes the refusals
// (takeRefusals()).
//
// The endpoint owns its descriptors, all close-on-exec:
// - the socket, from an opening to the closing. The listener receives on it
//   and the main thread sends on it and sets its options (adjustOpenSocket),
//   without a lock.
// - the hand-over eventfd, handOverFd(), for the endpoint's whole life.
//   Readable while a hand-over may be waiting; a wake can be stale, and
//   runPendingHandOver() then does nothing. Others only poll it.
// - the refusal inbox's eventfd, refusalFd(), for the endpoint's whole life.
//   Readable while refusals may be waiting; a wake can be stale. Others
//   only poll it.
// - the listener's wake eventfd, for each listener's run. It ends the
//   listener's wait at once when the endpoint closes.
// - a load's wake eventfd, for each load. It ends the load's wait at once
//   when the load is stopped.
//
// What OnUDPRead is given is borrowed: the record and its payload view live
// until the handler returns (the record is the listener's, the payload its
// receive buffer, and a later batch reuses both). Copy what must be kept.
//
// OnUDPRead may send, read the counters and query the endpoint, but must not
// close or destroy its own endpoint: setActive(false) throws SocketError
// (EDEADLK) there, except when the endpoint is closing anyway, where it does
// nothing.

#include "net/endpointcounters.h"
#include "net/hostlookup.h"
#include "net/loadsender.h"
#include "net/receiveddatagram.h"
#include "net/refusal.h"
#include "net/rttmeter.h"
#include "net/streammeter.h"
#include "net/udpsocket.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <ctime>

namespace net {

// One bound socket of the endpoint: its local address and port.
struct SocketHandle
{
    std::string IP;         // local address; empty means every address of the family
    bool dualStack = false; // an IPv6 socket that serves IPv4 peers too
    std::uint16_t Port = 0; // local port as asked for (0: the system chooses)
};

// A UDP endpoint that listens and sends on one socket: IPv4 on every local
// address unless the opening plan asks for a dual-stack socket or a chosen
// local address. While it is open, a listener thread receives datagrams and
// hands each one to the main thread, which runs OnUDPRead for it when
// handOverFd() becomes readable and it calls runPendingHandOver().
class UdpServer
{
public:
    using ReadEvent = std::function<void(UdpServer &sender, const ReceivedDatagram &datagram)>;

    UdpServer();
    ~UdpServer(); // closes an open endpoint first
    UdpServer(const UdpServer &) = delete;
    UdpServer &operator=(const UdpServer &) = delete;

    // Local port of the next opening; only its low 16 bits are bound.
    std::int32_t DefaultPort() const;
    void setDefaultPort(std::int32_t port);

    bool Active() const;
    // true opens the endpoint (throws SocketError and stays closed on failure);
    // false closes it, running pending hand-overs until the listener has ended.
    // Neither does anything when the state would not change.
    void setActive(bool active);

    static constexpr int BufferSize = 8192;
    static constexpr bool BroadcastEnabled = false;
    static constexpr bool ThreadedEvent = false;

    // The current binding while open, none while closed.
    const std::vector<SocketHandle> &Bindings() const;
    // The port the socket is bound to while open (the system's choice for 0).
    std::uint16_t boundPort() const;
    // The socket's receive queue as the system granted it while open, 0
    // while closed.
    int receiveBufferSize() const;
    // The receive queue asked for at the next opening; RequestedReceiveBuffer
    // unless set. The system caps it, and has a floor.
    int requestedReceiveBuffer() const;
    void setRequestedReceiveBuffer(int bytes);

    void setOnUDPRead(ReadEvent handler);

    // Runs at each opening on the bound socket, before the listener starts:
    // a socket option the user asked for, say. A step that throws fails the
    // opening, which leaves the endpoint closed.
    using OpeningStep = std::function<void(int socket)>;
    void addOpeningStep(OpeningStep step);
    // Runs step at once on the open socket; does nothing while closed. What
    // step throws is passed on.
    void adjustOpenSocket(const OpeningStep &step);

    // Asked at each opening, before the socket is made, for its family and
    // local address; the IPv4 wildcard unless set. A plan that throws fails
    // the opening.
    using OpeningPlan = std::function<SocketOpening()>;
    void setOpeningPlan(OpeningPlan plan);
    // Whether sends resolve over both families: the open socket is IPv6, or,
    // while closed, the plan asks for it.
    bool dualStack() const;

    // Sends payload as one datagram to host:port (low 16 bits of port), from
    // the bound socket, opening the endpoint first when it is closed. The host
    // is resolved before the endpoint is opened: by resolveHost, or on a
    // dual-stack socket by resolveHostAnyFamily. Returns where it went (an
    // IPv4 address as IPv4); throws on every failure, including a short send.
    // Each failure counts in sendFailures, one of the look-up or the opening
    // as well, but not a look-up given up (EINTR): nothing failed then.
    // handedOver, where given, takes the system clock (CLOCK_REALTIME) just
    // before the datagram goes to the system.
    SocketAddress send(std::string_view host, std::int32_t port, std::string_view payload,
                       timespec *handedOver = nullptr);

    // Starts a load (LoadSender) to host:port from the bound socket, resolving
    // and opening as send does, before anything is sent; a load still running
    // is ended first. Returns where it goes. Throws as send does, and
    // std::invalid_argument for a plan with a problem(). Its datagrams count
    // in sent, sentBytes and sendFailures as they go.
    SocketAddress startLoad(std::string_view host, std::int32_t port, const LoadPlan &plan);
    // Ends a running load at once.
    void stopLoad();
    // The running or last load, as it stands; not running, with nothing sent,
    // before the first.
    LoadProgress loadProgress() const;
    // Whether loads copy what they send from now on (off at first), and the
    // copies made since the last take (see LoadSender); none without a load.
    void setCopyingLoad(bool copying);
    void takeLoadCopies(LoadCopies &into);

    // The look-up that send uses for names; the system resolver by default.
    void setHostLookup(HostLookup lookup);
    // The look-up over both families that a dual-stack send uses for names.
    void setAnyFamilyLookup(HostLookup lookup);

    // What the endpoint has counted since it was made or last reset, over all
    // its openings. A datagram that reaches its port while it is open counts
    // once in datagramsAccounted(), as soon as the listener has taken it or
    // the system has dropped it; one still queued when the endpoint closes
    // counts as droppedClosing, and one that arrives while it closes among
    // the system's drops. Queue drops are asked of the open socket now, and of
    // each socket as it closed, so drops after the last datagram received are
    // in. A send counts when the socket sent or refused it; a failed look-up
    // or opening is no send.
    EndpointCounters counters() const;
    // Counts from 0 again.
    void resetCounters();

    // Whether the probes received are measured (see StreamMeter); off at
    // first. Switching it on starts every stream afresh, and it stays as set
    // over openings.
    void setMeasuring(bool on);
    bool measuring() const;
    // Each stream measured so far, with what it did since the last call and
    // since measuring began; starts the next interval.
    std::vector<StreamReport> takeMeasureInterval();
    // Matches the echoes of this run's probes of stream from now on, measuring
    // or not (see Measurement::startRoundTrips); start it before the load.
    void startRoundTrips(std::uint32_t stream);
    void stopRoundTrips();
    std::optional<RttReport> takeRoundTrips();

    // Readable while refusals wait for takeRefusals().
    int refusalFd() const;
    // The refusals met since the last take, oldest first, those of one
    // destination in a row as one (see RefusalInbox); each counted in
    // counters().refused.
    void takeRefusals(std::vector<Refusal> &into);

    // Readable while a hand-over waits for the main thread.
    int handOverFd() const;
    // Runs the waiting hand-over, if any.
    void runPendingHandOver();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace net
