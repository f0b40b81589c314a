// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/capturetarget.h"
#include "net/receiveddatagram.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct pcap;
struct pcap_dumper;

namespace net {

// A capture file that tcpdump and Wireshark read as it stands: the pcap
// format with nanosecond time stamps and link type raw IP (DLT_RAW), which
// carries IPv4 and IPv6 alike. Each datagram becomes one record, stamped with
// its arrival: from an IPv4 sender (an IPv4-mapped one included) an IPv4
// header (TTL 64, protocol UDP, header checksum), from an IPv6 sender an IPv6
// header (hop limit 64, next header UDP), then a UDP header, its checksum
// over the family's pseudo-header, in front of the payload. The destination
// is the datagram's; its address is 0.0.0.0 (or ::) when it is not of the
// sender's family.
//
// Meant for one thread: call write() for each datagram and flush() at least
// once a second. write() only fills a stdio buffer; flush() hands it to the
// target (see CaptureTarget: a FIFO or pipe takes it without waiting, and
// what it has not taken yet is pump()ed later). The first failure spends the
// object: from then on write() and flush() do nothing and return false, and
// the file is closed.
class CaptureFile
{
public:
    // The largest payload a UDP datagram over IPv4 can carry; the largest a
    // record holds for either family.
    static constexpr std::size_t MaxPayload = 65507;
    // How long closing waits at most for a slow reader to take what is queued.
    static constexpr std::chrono::milliseconds ClosingPatience{1000};

    // Creates path, or empties it when it is a regular file. Throws
    // std::system_error when the file cannot be opened for writing.
    explicit CaptureFile(const std::string &path);
    explicit CaptureFile(CaptureTarget target);
    // Writes what is buffered and closes the file, waiting no longer than
    // ClosingPatience; failures are not reported.
    ~CaptureFile();

    CaptureFile(const CaptureFile &) = delete;
    CaptureFile &operator=(const CaptureFile &) = delete;

    // Appends the datagram's record. False when the file has failed, now or
    // before. Throws std::length_error, writing nothing, for a payload longer
    // than MaxPayload. A datagram whose sender has no address is passed over.
    bool write(const ReceivedDatagram &datagram);
    // Hands the buffered records to the system. False when that fails, when
    // the file has been removed since it was opened, or when it failed before.
    bool flush();

    // Opens a FIFO whose reader has come and hands the target what it
    // takes of what is queued. False when the file has failed, now or before.
    bool pump();
    // A FIFO that no reader has opened yet: pump() it now and then.
    bool waitingForReader() const noexcept { return m_target->waitingForReader(); }
    // The descriptor to watch for room while queued() is not 0; -1 while
    // waiting for a reader.
    int descriptor() const noexcept { return m_target->descriptor(); }
    std::size_t queued() const noexcept { return m_target->queued(); }

    bool failed() const noexcept { return m_error != 0; }
    // The errno of the failure that spent the file; 0 while it works.
    int error() const noexcept { return m_error; }
    // What failed, in words.
    std::string errorText() const;
    const std::string &path() const noexcept { return m_path; }

private:
    struct PcapCloser
    {
        void operator()(pcap *handle) const noexcept;
    };
    struct DumperCloser
    {
        void operator()(pcap_dumper *dumper) const noexcept;
    };

    std::FILE *file() const noexcept;
    void fail(int error) noexcept;
    static ssize_t writeCookie(void *target, const char *bytes, std::size_t size);

    std::string m_path;
    // Outlives the stream that writes into it.
    std::unique_ptr<CaptureTarget> m_target;
    int m_error = 0;
    std::uint16_t m_nextIdentification = 0;
    std::vector<unsigned char> m_packet;
    // The stdio buffer must outlive the stream that uses it.
    std::unique_ptr<char[]> m_streamBuffer;
    std::unique_ptr<pcap, PcapCloser> m_pcap;
    std::unique_ptr<pcap_dumper, DumperCloser> m_dumper;
};

} // namespace net
