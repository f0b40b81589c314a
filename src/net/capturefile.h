// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "net/receiveddatagram.h"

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
// system. The first failure spends the object: from then on write() and
// flush() do nothing and return false, and the file is closed.
class CaptureFile
{
public:
    // The largest payload a UDP datagram over IPv4 can carry; the largest a
    // record holds for either family.
    static constexpr std::size_t MaxPayload = 65507;

    // Creates path, or empties it when it exists. Throws std::system_error
    // when the file cannot be opened for writing.
    explicit CaptureFile(const std::string &path);
    // Writes what is buffered and closes the file; failures are not reported.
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

    bool failed() const noexcept { return m_error != 0; }
    // The errno of the failure that spent the file; 0 while it works.
    int error() const noexcept { return m_error; }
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

    std::string m_path;
    int m_error = 0;
    std::uint16_t m_nextIdentification = 0;
    std::vector<unsigned char> m_packet;
    // The stdio buffer must outlive the stream that uses it.
    std::unique_ptr<char[]> m_streamBuffer;
    std::unique_ptr<pcap, PcapCloser> m_pcap;
    std::unique_ptr<pcap_dumper, DumperCloser> m_dumper;
};

} // namespace net
