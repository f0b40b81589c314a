#pragma once

#include "net/handover.h"
#include "net/udpsocket.h"

#include <cstddef>
#include <atomic>
#include <thread>
#include <vector>

namespace net {

// The listener thread of an open endpoint: waits on the socket in slices of
// at most WaitSliceMs, receives each datagram into a buffer of bufferSize
// bytes and hands it over, blocking until the main thread has run it.
// Datagrams longer than the buffer and receive errors are dropped silently.
// The socket stays owned by the caller and must outlive the listener.
class Listener
{
public:
    static constexpr int WaitSliceMs = 1000;

    // Starts the thread; throws SocketError when it cannot.
    Listener(int socket, HandOver &handOver, std::size_t bufferSize);
    // Stops a listener still running; hand-overs met meanwhile are dropped.
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    // Main thread: tells the listener to stop, runs its hand-overs until it
    // has ended, and joins it.
    void stop(const HandOver::Runner &run);

private:
    void requestStop();
    bool stopRequested() const;
    void loop() noexcept;
    void receiveOne();

    int m_socket;
    HandOver &m_handOver;
    std::vector<char> m_buffer;
    FileDescriptor m_wake;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace net
