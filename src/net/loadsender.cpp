// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/loadsender.h"

#include "net/eventfd.h"
#include "net/probe.h"
#include "net/socketerror.h"
#include "net/udpsocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <system_error>

#include <poll.h>
#include <sys/prctl.h>
#include <time.h>

namespace net {

namespace {

using std::chrono::nanoseconds;
constexpr std::uint64_t NsPerSecond = 1000000000;
constexpr std::uint64_t NoLimit = std::numeric_limits<std::uint64_t>::max();

std::uint64_t realtimeNs() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::uint64_t(now.tv_sec) * NsPerSecond + std::uint64_t(now.tv_nsec);
}

// Datagrams due within the duration: those whose time comes before its end.
std::uint64_t limitOf(const LoadPlan &plan)
{
    std::uint64_t limit = plan.count == 0 ? NoLimit : plan.count;
    if (plan.duration.count() > 0 && plan.perSecond > 0) {
        const auto ms = std::uint64_t(plan.duration.count());
        // ms / 1000 * perSecond, rounded up, without overflow for any rate allowed
        const std::uint64_t within =
            ms / 1000 * plan.perSecond + (ms % 1000 * plan.perSecond + 999) / 1000;
        limit = std::min(limit, within);
    }
    return limit;
}

// Datagram i's slot begins i/perSecond seconds in: the slots begun by ns.
std::uint64_t slotsBegun(std::uint64_t ns, std::uint64_t perSecond)
{
    return ns / NsPerSecond * perSecond + ns % NsPerSecond * perSecond / NsPerSecond + 1;
}

// xorshift64*: fast enough to fill every datagram of a load afresh.
class RandomBytes
{
public:
    explicit RandomBytes(std::uint64_t seed)
        : m_state(seed | 1)
    {
    }
    std::uint64_t next() noexcept
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1DULL;
    }
    void fill(char *to, std::size_t size) noexcept
    {
        for (std::size_t at = 0; at < size; at += sizeof(std::uint64_t)) {
            const std::uint64_t word = next();
            std::memcpy(to + at, &word, std::min(sizeof word, size - at));
        }
    }

private:
    std::uint64_t m_state;
};

} // namespace

std::string LoadPlan::problem() const
{
    if (perSecond > MostPerSecond)
        return "a rate must be at most " + std::to_string(MostPerSecond) + " a second";
    if (smallest < 1 || largest > LargestSize)
        return "a datagram's size must be from 1 to " + std::to_string(LargestSize);
    if (smallest > largest)
        return "the smallest size is larger than the largest";
    if (payload == LoadPayload::Probe && smallest < Probe::HeaderLength)
        return "a probe takes at least " + std::to_string(Probe::HeaderLength) + " bytes";
    return {};
}

double LoadProgress::achievedPerSecond() const
{
    const auto ns = std::uint64_t(std::max<std::int64_t>(elapsed.count(), 0));
    if (perSecond == 0)
        return ns > 0 ? double(sent) * double(NsPerSecond) / double(ns) : 0;
    const std::uint64_t begun = slotsBegun(ns, perSecond);
    return double(sent) * double(perSecond) / double(begun);
}

// The datagrams of one sendmmsg and the buffers they point into.
struct LoadSender::Batch
{
    Batch(const LoadPlan &plan, const SocketAddress &to, std::uint32_t stream)
        : plan(plan)
        , stream(stream)
        , to(to)
        , slots(plan.payload == LoadPayload::Data ? plan.largest : BatchSize * plan.largest)
        , sizes(plan.smallest, plan.largest)
    {
        std::random_device seed;
        engine.seed((std::uint64_t(seed()) << 32) | seed());
        random = RandomBytes(engine());
        if (plan.payload == LoadPayload::Data && !plan.data.empty())
            for (std::size_t at = 0; at < slots.size(); ++at)
                slots[at] = plan.data[at % plan.data.size()];
        for (std::size_t i = 0; i < BatchSize; ++i) {
            char *const slot =
                plan.payload == LoadPayload::Data ? slots.data() : slots.data() + i * plan.largest;
            // The pattern after a probe's header depends on the offset only.
            if (plan.payload == LoadPayload::Probe)
                writeProbe({slot, plan.largest}, Probe{stream, 0, 0});
            vectors[i] = {slot, 0};
            messages[i].msg_hdr = {};
            messages[i].msg_hdr.msg_name = const_cast<sockaddr *>(this->to.sockaddrData());
            messages[i].msg_hdr.msg_namelen = this->to.sockaddrLength();
            messages[i].msg_hdr.msg_iov = &vectors[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
    }

    // Makes the first count datagrams, numbered from sequence on.
    void fill(std::uint64_t sequence, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            vectors[i].iov_len = plan.smallest == plan.largest ? plan.smallest : sizes(engine);
            char *const slot = static_cast<char *>(vectors[i].iov_base);
            if (plan.payload == LoadPayload::Probe)
                numberProbe({slot, Probe::HeaderLength}, sequence + i);
            else if (plan.payload == LoadPayload::Random)
                random.fill(slot, vectors[i].iov_len);
        }
    }

    void stamp(std::size_t from, std::size_t count)
    {
        if (plan.payload != LoadPayload::Probe)
            return;
        const std::uint64_t now = realtimeNs();
        for (std::size_t i = from; i < count; ++i)
            stampProbe({static_cast<char *>(vectors[i].iov_base), Probe::HeaderLength}, now);
    }

    const LoadPlan &plan;
    const std::uint32_t stream;
    const SocketAddress to;
    std::vector<char> slots;
    std::uniform_int_distribution<std::size_t> sizes;
    std::mt19937_64 engine;
    RandomBytes random{1};
    iovec vectors[BatchSize];
    mmsghdr messages[BatchSize];
};

LoadSender::LoadSender(int socket, const SocketAddress &to, LoadPlan plan, bool copying,
                       RefusalInbox *refusals)
    : m_socket(socket)
    , m_refusals(refusals)
    , m_to(addressForSocket(to, socketFamily(socket)))
    , m_plan(std::move(plan))
    , m_limit(limitOf(m_plan))
    , m_gather(std::clamp<std::uint64_t>(
          m_plan.perSecond * std::uint64_t(GatherSpan.count()) / NsPerSecond, 1, BatchSize))
    , m_copying(copying)
    , m_wake(makeEventFd())
{
    if (const std::string problem = m_plan.problem(); !problem.empty())
        throw std::invalid_argument(problem);
    std::random_device seed;
    m_stream = m_plan.stream ? *m_plan.stream : seed();
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &error) {
        throw SocketError(error.code().value(), error.what());
    }
}

LoadSender::~LoadSender()
{
    end();
}

LoadProgress LoadSender::end() noexcept
{
    stop();
    if (m_thread.joinable())
        m_thread.join();
    return progress();
}

void LoadSender::stop() noexcept
{
    std::int64_t unset = -1;
    m_stoppedNs.compare_exchange_strong(unset, now().count());
    m_stop = true;
    signalEventFd(m_wake.get());
}

LoadProgress LoadSender::progress() const noexcept
{
    LoadProgress now;
    const std::int64_t end = m_endNs.load();
    now.running = end < 0;
    now.stopped = !now.running && m_endedByStop.load();
    now.elapsed = now.running ? this->now() : nanoseconds(end);
    now.sent = m_sent.load(std::memory_order_relaxed);
    now.bytes = m_bytes.load(std::memory_order_relaxed);
    now.failures = m_failures.load(std::memory_order_relaxed);
    now.stream = m_stream;
    now.perSecond = m_plan.perSecond;
    return now;
}

void LoadSender::setCopying(bool copying) noexcept
{
    m_copying = copying;
}

void LoadSender::takeCopies(LoadCopies &into)
{
    into.payloads.clear();
    into.lengths.clear();
    into.handedOver.clear();
    into.leftOut = 0;
    const std::lock_guard lock(m_copiesLock);
    std::swap(into, m_copies);
}

nanoseconds LoadSender::now() const
{
    const std::int64_t start = m_startNs.load();
    if (start < 0)
        return nanoseconds(0);
    return std::chrono::steady_clock::now().time_since_epoch() - nanoseconds(start);
}

std::uint64_t LoadSender::dueBy(nanoseconds elapsed) const
{
    return slotsBegun(std::uint64_t(std::max<std::int64_t>(elapsed.count(), 0)), m_plan.perSecond);
}

nanoseconds LoadSender::dueAt(std::uint64_t index) const
{
    const std::uint64_t rate = m_plan.perSecond;
    return nanoseconds(
        std::int64_t(index / rate * NsPerSecond + index % rate * NsPerSecond / rate));
}

// Waits span, or for socketEvents on the socket; false once stopped.
bool LoadSender::waitFor(nanoseconds span, int socketEvents) const
{
    pollfd watched[2] = {{m_wake.get(), POLLIN, 0}, {m_socket, short(socketEvents), 0}};
    const timespec timeout{static_cast<time_t>(span.count() / NsPerSecond),
                           static_cast<long>(span.count() % NsPerSecond)};
    ::ppoll(watched, socketEvents != 0 ? 2 : 1, &timeout, nullptr);
    return !m_stop;
}

void LoadSender::run() noexcept
{
    // A paced load waits microseconds at a time: the default slack would
    // make each wait tens of microseconds late.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    try {
        Batch batch(m_plan, m_to, m_stream);
        m_startNs = nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
        const nanoseconds duration = m_plan.duration;
        std::uint64_t next = 0;
        while (!m_stop && next < m_limit) {
            const nanoseconds elapsed = now();
            if (m_plan.perSecond == 0 && duration.count() > 0 && elapsed >= duration)
                break;
            const std::uint64_t due = m_plan.perSecond == 0
                ? next + std::min<std::uint64_t>(BatchSize, m_limit - next)
                : std::min(dueBy(elapsed), m_limit);
            // At a high rate a batch gathers what falls due within GatherSpan:
            // one wake-up per datagram would cost more than the datagram.
            const std::uint64_t wanted = std::min(m_gather, m_limit - next);
            if (due < next + wanted) {
                waitFor(dueAt(next + wanted - 1) - elapsed);
                continue;
            }
            const auto count =
                static_cast<std::size_t>(std::min<std::uint64_t>(due - next, BatchSize));
            batch.fill(next, count);
            next += sendBatch(batch, count);
        }
    } catch (...) {
        // no memory for the batch: the load ends
    }
    // A stopped load ended when it was asked to, however late its thread saw it.
    const std::int64_t stopped = m_stoppedNs.load();
    m_endedByStop = stopped >= 0;
    m_endNs = stopped >= 0 ? std::min(stopped, now().count()) : now().count();
}

// Sends the batch's first count datagrams; returns how many the system took
// or refused. Fewer than count: the rest waits for room or a pause.
std::size_t LoadSender::sendBatch(Batch &batch, std::size_t count)
{
    std::size_t done = 0;
    bool retried = false;
    while (done < count && !m_stop) {
        batch.stamp(done, count);
        timespec handedOver{};
        clock_gettime(CLOCK_REALTIME, &handedOver);
        const int sent =
            ::sendmmsg(m_socket, batch.messages + done, unsigned(count - done), MSG_DONTWAIT);
        if (sent > 0) {
            std::uint64_t bytes = 0;
            for (std::size_t i = done; i < done + std::size_t(sent); ++i)
                bytes += batch.messages[i].msg_len;
            m_sent.store(m_sent.load(std::memory_order_relaxed) + sent, std::memory_order_relaxed);
            m_bytes.store(m_bytes.load(std::memory_order_relaxed) + bytes,
                          std::memory_order_relaxed);
            if (m_copying.load(std::memory_order_relaxed))
                copy(batch, done, done + std::size_t(sent), handedOver);
            done += std::size_t(sent);
            retried = false;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (m_refusals && isQueuedRefusal(errno) && !retried) {
            m_refusals->drain(m_socket);
            retried = true;
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            waitFor(std::chrono::milliseconds(100), POLLOUT);
            return done;
        }
        m_failures.store(m_failures.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        waitFor(RefusalPause);
        return done + 1;
    }
    return done;
}

void LoadSender::copy(const Batch &batch, std::size_t from, std::size_t to,
                      const timespec &handedOver)
{
    const std::lock_guard lock(m_copiesLock);
    for (std::size_t i = from; i < to; ++i) {
        const std::size_t length = batch.vectors[i].iov_len;
        if (m_copies.lengths.size() >= MostCopies
            || m_copies.payloads.size() + length > MostCopiedBytes) {
            m_copies.leftOut += to - i;
            return;
        }
        m_copies.payloads.append(static_cast<const char *>(batch.vectors[i].iov_base), length);
        m_copies.lengths.push_back(std::uint32_t(length));
        m_copies.handedOver.push_back(handedOver);
    }
}

} // namespace net
