// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/udpserver.h"

#include "net/handover.h"
#include "net/listener.h"
#include "net/loadsender.h"
#include "net/refusalinbox.h"
#include "net/socketerror.h"
#include "net/udpsocket.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <stdexcept>
#include <thread>

#include <sys/socket.h>

namespace net {

struct UdpServer::Impl
{
    explicit Impl(UdpServer &owner)
        : self(owner)
    {
    }

    bool onOwnerThread() const { return std::this_thread::get_id() == ownerThread; }
    void open(const SocketOpening &opening);
    SocketOpening planned() const { return plan ? plan() : SocketOpening{}; }
    void close();
    void handle(const ReceivedDatagram &datagram);
    SocketAddress reach(std::string_view host, std::uint16_t port);
    void retireLoad();
    void sendPastRefusal(int socket, const SocketAddress &to, std::string_view payload);
    void sendCounted(const SocketAddress &to, std::string_view payload);
    std::uint64_t openSocketDrops() const;
    EndpointCounters sinceMade() const;

    UdpServer &self;
    const std::thread::id ownerThread = std::this_thread::get_id();
    std::int32_t defaultPort = 0;
    int requestedQueue = RequestedReceiveBuffer;
    std::vector<SocketHandle> bindings;
    ReadEvent onRead;
    std::vector<OpeningStep> openingSteps;
    HostLookup lookup = systemLookup;
    HostLookup anyFamilyLookup = systemLookupAnyFamily;
    OpeningPlan plan;
    HandOver handOver;
    const HandOver::Runner runner = [this](const ReceivedDatagram &datagram) { handle(datagram); };

    // droppedQueue here holds the drops of the sockets closed so far; those
    // of the open one are asked of it. The main thread writes the sends and
    // what closing counts, the listener the rest.
    Listener::Counts counts;
    RefusalInbox refusals{counts.refused};
    EndpointCounters atReset;
    Measurement measurement;

    // Declared after the socket, so the listener goes first.
    FileDescriptor socket;
    std::unique_ptr<Listener> listener;
    std::unique_ptr<LoadSender> load; // the running or last load while open
    LoadProgress lastLoad;            // the last load's end, once it is gone
    bool copyingLoad = false;
    int handlersRunning = 0;
    bool closing = false;
    std::uint16_t port = 0; // bound while open; asked of the socket once
};

void UdpServer::Impl::open(const SocketOpening &opening)
{
    SocketHandle binding;
    binding.Port = static_cast<std::uint16_t>(defaultPort);
    binding.dualStack = opening.dualStack;
    if (opening.local)
        binding.IP = opening.local->ipText();
    FileDescriptor bound = openBoundUdpSocket(binding.Port, requestedQueue, opening);
    setBroadcast(bound.get(), BroadcastEnabled);
    queueSendErrors(bound.get());
    for (const OpeningStep &step : openingSteps)
        step(bound.get());
    const std::uint16_t boundPort = localPort(bound.get());
    // Nothing may fail once the listener runs: it counts from the start.
    counts.socketDrops = 0;
    auto started = std::make_unique<Listener>(bound.get(), boundPort, handOver, counts, measurement,
                                              refusals, BufferSize);

    port = boundPort;
    socket = std::move(bound);
    listener = std::move(started);
    bindings.assign(1, std::move(binding));
}

void UdpServer::Impl::close()
{
    if (closing)
        return; // a read handler run by the closing under way asked again
    if (handlersRunning > 0)
        throw SocketError(EDEADLK, "the endpoint cannot be closed from its own read handler");
    closing = true;
    // What arrives from here on is the system's drop; what is queued now is
    // counted as it is taken below, so that every datagram counts once.
    try {
        dropAllArrivals(socket.get());
    } catch (const SocketError &) {
        // Without the filter, late arrivals are still taken and counted below.
    }
    retireLoad();
    listener->stop(runner);
    listener.reset();
    Listener::Counts::add(counts.droppedClosing, discardQueued(socket.get()));
    Listener::Counts::add(counts.droppedQueue, openSocketDrops());
    refusals.drain(socket.get());
    counts.socketDrops = 0;
    ::shutdown(socket.get(), SHUT_WR); // errors ignored: a UDP socket is not connected
    socket.reset();
    port = 0;
    bindings.clear();
    closing = false;
}

void UdpServer::Impl::handle(const ReceivedDatagram &datagram)
{
    if (!onRead)
        return;
    ++handlersRunning;
    try {
        onRead(self, datagram);
    } catch (...) {
        // the handler's failures end with it
    }
    --handlersRunning;
}

SocketAddress UdpServer::Impl::reach(std::string_view host, std::uint16_t port)
{
    const bool active = listener != nullptr;
    const SocketOpening opening = active ? SocketOpening{} : planned();
    const bool dual = active ? socketFamily(socket.get()) == AF_INET6 : opening.dualStack;
    SocketAddress to;
    try {
        if (dual) {
            to = resolveHostAnyFamily(host, anyFamilyLookup);
            if (const std::optional<Ipv4Address> v4 = to.ipv4())
                to = SocketAddress(*v4, 0);
        } else {
            to = SocketAddress(resolveHost(host, lookup), 0);
        }
        to.setPort(port);
        if (!active)
            open(opening);
    } catch (const SocketError &error) {
        if (error.code() != EINTR)
            Listener::Counts::add(counts.sendFailures);
        throw;
    } catch (...) {
        Listener::Counts::add(counts.sendFailures);
        throw;
    }
    return to;
}

void UdpServer::Impl::retireLoad()
{
    if (!load)
        return;
    lastLoad = load->end();
    load.reset();
    // Its thread has ended: what it counted becomes the endpoint's own.
    Listener::Counts::add(counts.sent, lastLoad.sent);
    Listener::Counts::add(counts.sentBytes, lastLoad.bytes);
    Listener::Counts::add(counts.sendFailures, lastLoad.failures);
}

// A refusal queued for an earlier datagram fails the send in its stead: once
// it is taken, the send goes again, so that no destination pays for another.
void UdpServer::Impl::sendPastRefusal(int socket, const SocketAddress &to, std::string_view payload)
{
    try {
        sendDatagram(socket, to, payload);
    } catch (const SocketError &error) {
        if (!isQueuedRefusal(error.code()))
            throw;
        refusals.drain(socket);
        sendDatagram(socket, to, payload);
    }
}

void UdpServer::Impl::sendCounted(const SocketAddress &to, std::string_view payload)
{
    try {
        sendPastRefusal(socket.get(), to, payload);
    } catch (const SocketError &) {
        Listener::Counts::add(counts.sendFailures);
        throw;
    }
    Listener::Counts::add(counts.sent);
    Listener::Counts::add(counts.sentBytes, payload.size());
}

std::uint64_t UdpServer::Impl::openSocketDrops() const
{
    if (!socket.valid())
        return 0;
    // The count the datagrams carried misses drops after the last of them;
    // the socket itself knows them all.
    return std::max(counts.socketDrops.load(std::memory_order_relaxed),
                    socketDropCount(socket.get()));
}

EndpointCounters UdpServer::Impl::sinceMade() const
{
    EndpointCounters now = counts.snapshot();
    now.droppedQueue += openSocketDrops();
    if (load) {
        const LoadProgress sending = load->progress();
        now.sent += sending.sent;
        now.sentBytes += sending.bytes;
        now.sendFailures += sending.failures;
    }
    return now;
}

UdpServer::UdpServer()
    : d(std::make_unique<Impl>(*this))
{
}

UdpServer::~UdpServer()
{
    assert(d->onOwnerThread());
    if (!Active())
        return;
    try {
        d->close();
    } catch (...) {
        // only refused from inside a read handler, where destruction is wrong anyway
    }
}

std::int32_t UdpServer::DefaultPort() const
{
    assert(d->onOwnerThread());
    return d->defaultPort;
}

void UdpServer::setDefaultPort(std::int32_t port)
{
    assert(d->onOwnerThread());
    d->defaultPort = port;
}

bool UdpServer::Active() const
{
    assert(d->onOwnerThread());
    return d->listener != nullptr;
}

void UdpServer::setActive(bool active)
{
    if (active == Active())
        return;
    if (active)
        d->open(d->planned());
    else
        d->close();
}

const std::vector<SocketHandle> &UdpServer::Bindings() const
{
    assert(d->onOwnerThread());
    return d->bindings;
}

std::uint16_t UdpServer::boundPort() const
{
    assert(d->onOwnerThread());
    return d->port;
}

int UdpServer::receiveBufferSize() const
{
    assert(d->onOwnerThread());
    return d->socket.valid() ? receiveQueueSize(d->socket.get()) : 0;
}

int UdpServer::requestedReceiveBuffer() const
{
    assert(d->onOwnerThread());
    return d->requestedQueue;
}

void UdpServer::setRequestedReceiveBuffer(int bytes)
{
    assert(d->onOwnerThread());
    d->requestedQueue = bytes;
}

void UdpServer::setOnUDPRead(ReadEvent handler)
{
    assert(d->onOwnerThread());
    d->onRead = std::move(handler);
}

SocketAddress UdpServer::send(std::string_view host, std::int32_t port, std::string_view payload,
                              timespec *handedOver)
{
    assert(d->onOwnerThread());
    const SocketAddress to = d->reach(host, static_cast<std::uint16_t>(port));
    if (handedOver)
        clock_gettime(CLOCK_REALTIME, handedOver);
    d->sendCounted(to, payload);
    return to;
}

SocketAddress UdpServer::startLoad(std::string_view host, std::int32_t port, const LoadPlan &plan)
{
    assert(d->onOwnerThread());
    if (const std::string problem = plan.problem(); !problem.empty())
        throw std::invalid_argument(problem);
    const SocketAddress to = d->reach(host, static_cast<std::uint16_t>(port));
    d->retireLoad();
    d->load = std::make_unique<LoadSender>(d->socket.get(), to, plan, d->copyingLoad, &d->refusals);
    return to;
}

void UdpServer::stopLoad()
{
    assert(d->onOwnerThread());
    if (d->load)
        d->load->stop();
}

LoadProgress UdpServer::loadProgress() const
{
    assert(d->onOwnerThread());
    return d->load ? d->load->progress() : d->lastLoad;
}

void UdpServer::setCopyingLoad(bool copying)
{
    assert(d->onOwnerThread());
    d->copyingLoad = copying;
    if (d->load)
        d->load->setCopying(copying);
}

void UdpServer::takeLoadCopies(LoadCopies &into)
{
    assert(d->onOwnerThread());
    if (d->load)
        d->load->takeCopies(into);
    else
        into = {};
}

void UdpServer::adjustOpenSocket(const OpeningStep &step)
{
    assert(d->onOwnerThread());
    if (Active())
        step(d->socket.get());
}

void UdpServer::setOpeningPlan(OpeningPlan plan)
{
    assert(d->onOwnerThread());
    d->plan = std::move(plan);
}

bool UdpServer::dualStack() const
{
    assert(d->onOwnerThread());
    if (Active())
        return socketFamily(d->socket.get()) == AF_INET6;
    return d->planned().dualStack;
}

void UdpServer::setAnyFamilyLookup(HostLookup lookup)
{
    assert(d->onOwnerThread());
    d->anyFamilyLookup = std::move(lookup);
}

void UdpServer::addOpeningStep(OpeningStep step)
{
    assert(d->onOwnerThread());
    d->openingSteps.push_back(std::move(step));
}

void UdpServer::setHostLookup(HostLookup lookup)
{
    assert(d->onOwnerThread());
    d->lookup = std::move(lookup);
}

EndpointCounters UdpServer::counters() const
{
    assert(d->onOwnerThread());
    return d->sinceMade() - d->atReset;
}

void UdpServer::resetCounters()
{
    assert(d->onOwnerThread());
    d->atReset = d->sinceMade();
}

void UdpServer::setMeasuring(bool on)
{
    assert(d->onOwnerThread());
    d->measurement.setOn(on);
}

bool UdpServer::measuring() const
{
    assert(d->onOwnerThread());
    return d->measurement.on();
}

std::vector<StreamReport> UdpServer::takeMeasureInterval()
{
    assert(d->onOwnerThread());
    return d->measurement.takeInterval();
}

void UdpServer::startRoundTrips(std::uint32_t stream)
{
    assert(d->onOwnerThread());
    d->measurement.startRoundTrips(stream);
}

void UdpServer::stopRoundTrips()
{
    assert(d->onOwnerThread());
    d->measurement.stopRoundTrips();
}

std::optional<RttReport> UdpServer::takeRoundTrips()
{
    assert(d->onOwnerThread());
    return d->measurement.takeRoundTrips();
}

int UdpServer::refusalFd() const
{
    return d->refusals.fd();
}

void UdpServer::takeRefusals(std::vector<Refusal> &into)
{
    assert(d->onOwnerThread());
    d->refusals.take(into);
}

int UdpServer::handOverFd() const
{
    return d->handOver.fd();
}

void UdpServer::runPendingHandOver()
{
    assert(d->onOwnerThread());
    d->handOver.runPending(d->runner);
}

} // namespace net
