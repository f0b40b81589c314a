// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/capturefile.h"

#include <pcap/pcap.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace net {

namespace {

constexpr std::size_t Ipv4HeaderSize = 20;
constexpr std::size_t Ipv6HeaderSize = 40;
constexpr std::size_t UdpHeaderSize = 8;
constexpr std::size_t HeadersSize = Ipv4HeaderSize + UdpHeaderSize;
constexpr std::size_t Ipv6HeadersSize = Ipv6HeaderSize + UdpHeaderSize;
constexpr std::size_t MaxIpv4PacketSize = HeadersSize + CaptureFile::MaxPayload; // 65535
// The same payload behind the longer IPv6 header.
constexpr std::size_t MaxPacketSize = Ipv6HeadersSize + CaptureFile::MaxPayload;
constexpr std::uint8_t TimeToLive = 64;
constexpr std::uint8_t ProtocolUdp = 17;
// Big enough that a flood costs a write to the system per few hundred
// datagrams rather than per few dozen.
constexpr std::size_t StreamBufferSize = 256 * 1024;

void putUint16(unsigned char *at, std::uint16_t value)
{
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value & 0xff);
}

void putAddress(unsigned char *at, Ipv4Address address)
{
    for (std::size_t i = 0; i < address.octets.size(); ++i)
        at[i] = address.octets[i];
}

// The 16 bytes of an IPv6 address; :: for one that is not IPv6.
in6_addr ipv6Of(const SocketAddress &address)
{
    if (address.family() != AF_INET6 || address.isIpv4())
        return in6addr_any;
    return reinterpret_cast<const sockaddr_in6 *>(address.sockaddrData())->sin6_addr;
}

// The one's complement sum of bytes taken as big-endian 16-bit words, the
// last odd byte padded with zero; not yet folded or complemented.
std::uint64_t onesComplementSum(const unsigned char *bytes, std::size_t size, std::uint64_t sum = 0)
{
    std::size_t i = 0;
    for (; i + 1 < size; i += 2)
        sum += std::uint64_t(bytes[i]) << 8 | bytes[i + 1];
    if (i < size)
        sum += std::uint64_t(bytes[i]) << 8;
    return sum;
}

std::uint16_t foldedComplement(std::uint64_t sum)
{
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xffff);
}

void putIpv4Header(unsigned char *header, Ipv4Address source, Ipv4Address destination,
                   std::size_t totalLength, std::uint16_t identification)
{
    header[0] = 0x45; // version 4, five 32-bit words
    header[1] = 0;    // type of service
    putUint16(header + 2, static_cast<std::uint16_t>(totalLength));
    putUint16(header + 4, identification);
    putUint16(header + 6, 0); // not fragmented
    header[8] = TimeToLive;
    header[9] = ProtocolUdp;
    putUint16(header + 10, 0);
    putAddress(header + 12, source);
    putAddress(header + 16, destination);
    putUint16(header + 10, foldedComplement(onesComplementSum(header, Ipv4HeaderSize)));
}

// The one's complement sum of the IPv4 pseudo-header over a UDP datagram.
std::uint64_t ipv4PseudoHeaderSum(Ipv4Address source, Ipv4Address destination,
                                  std::uint16_t udpLength)
{
    unsigned char pseudoHeader[12] = {};
    putAddress(pseudoHeader, source);
    putAddress(pseudoHeader + 4, destination);
    pseudoHeader[9] = ProtocolUdp;
    putUint16(pseudoHeader + 10, udpLength);
    return onesComplementSum(pseudoHeader, sizeof pseudoHeader);
}

// The same for the IPv6 pseudo-header (RFC 8200, 8.1).
std::uint64_t ipv6PseudoHeaderSum(const in6_addr &source, const in6_addr &destination,
                                  std::uint16_t udpLength)
{
    unsigned char pseudoHeader[40] = {};
    std::memcpy(pseudoHeader, source.s6_addr, 16);
    std::memcpy(pseudoHeader + 16, destination.s6_addr, 16);
    putUint16(pseudoHeader + 34, udpLength); // a 32-bit length, its high half 0
    pseudoHeader[39] = ProtocolUdp;
    return onesComplementSum(pseudoHeader, sizeof pseudoHeader);
}

// Expects the payload in place behind the header; the checksum starts from
// the sum of the family's pseudo-header.
void putUdpHeader(unsigned char *header, const ReceivedDatagram &datagram, std::uint16_t udpLength,
                  std::uint64_t pseudoHeaderSum)
{
    putUint16(header, datagram.sender.port());
    putUint16(header + 2, datagram.destination.port());
    putUint16(header + 4, udpLength);
    putUint16(header + 6, 0);
    const std::uint16_t checksum =
        foldedComplement(onesComplementSum(header, udpLength, pseudoHeaderSum));
    // A computed zero goes out as all ones; zero itself means "no checksum".
    putUint16(header + 6, checksum == 0 ? 0xffff : checksum);
}

void putIpv6Header(unsigned char *header, const in6_addr &source, const in6_addr &destination,
                   std::size_t payloadLength)
{
    header[0] = 0x60; // version 6, traffic class and flow label 0
    header[1] = header[2] = header[3] = 0;
    putUint16(header + 4, static_cast<std::uint16_t>(payloadLength));
    header[6] = ProtocolUdp;
    header[7] = TimeToLive; // hop limit
    std::memcpy(header + 8, source.s6_addr, 16);
    std::memcpy(header + 24, destination.s6_addr, 16);
}

} // namespace

void CaptureFile::PcapCloser::operator()(pcap *handle) const noexcept
{
    pcap_close(handle);
}

void CaptureFile::DumperCloser::operator()(pcap_dumper *dumper) const noexcept
{
    pcap_dump_close(dumper); // closes the stream; a failure here has no one to tell
}

CaptureFile::CaptureFile(const std::string &path)
    : CaptureFile(CaptureTarget(path))
{
}

CaptureFile::CaptureFile(CaptureTarget target)
    : m_path(target.path())
    , m_target(std::make_unique<CaptureTarget>(std::move(target)))
    , m_packet(MaxPacketSize)
    , m_streamBuffer(new char[StreamBufferSize])
{
    m_pcap.reset(pcap_open_dead_with_tstamp_precision(DLT_RAW, int(MaxPacketSize),
                                                      PCAP_TSTAMP_PRECISION_NANO));
    if (!m_pcap)
        throw CaptureTarget::openFailure(ENOMEM, m_path);

    cookie_io_functions_t functions{};
    functions.write = &CaptureFile::writeCookie;
    std::FILE *stream = ::fopencookie(m_target.get(), "wb", functions);
    if (!stream)
        throw CaptureTarget::openFailure(errno, m_path);
    std::setvbuf(stream, m_streamBuffer.get(), _IOFBF, StreamBufferSize);
    // The dumper owns the stream from here on, and closes it even when it
    // cannot write the file header.
    m_dumper.reset(pcap_dump_fopen(m_pcap.get(), stream));
    if (!m_dumper)
        throw CaptureTarget::openFailure(errno ? errno : EIO, m_path);
}

CaptureFile::~CaptureFile()
{
    m_dumper.reset();
    m_target->drain(ClosingPatience);
}

// Everything is taken, written or queued, unless the target has failed.
ssize_t CaptureFile::writeCookie(void *target, const char *bytes, std::size_t size)
{
    auto &to = *static_cast<CaptureTarget *>(target);
    if (to.write(bytes, size))
        return ssize_t(size);
    errno = to.error();
    return 0; // short: the stream's error flag is set
}

std::string CaptureFile::errorText() const
{
    if (m_error == CaptureTarget::QueueFull)
        return "the reader is too slow: more than 16 MiB waiting";
    return std::error_code(m_error, std::generic_category()).message();
}

bool CaptureFile::pump()
{
    if (failed())
        return false;
    if (!m_target->pump()) {
        fail(m_target->error());
        return false;
    }
    return true;
}

std::FILE *CaptureFile::file() const noexcept
{
    return pcap_dump_file(m_dumper.get());
}

void CaptureFile::fail(int error) noexcept
{
    // The target knows best why a write into it failed.
    m_error = m_target->error() ? m_target->error() : error ? error : EIO;
    m_dumper.reset();
}

bool CaptureFile::write(const ReceivedDatagram &datagram)
{
    const std::optional<Ipv4Address> source = datagram.sender.ipv4();
    const bool ipv6 = !source && datagram.sender.family() == AF_INET6;
    if (!source && !ipv6)
        return !failed(); // a sender of no family has no record
    if (datagram.payload.size() > MaxPayload)
        throw std::length_error("datagram payload longer than 65507 bytes");
    if (failed())
        return false;

    const auto udpLength = static_cast<std::uint16_t>(UdpHeaderSize + datagram.payload.size());
    const std::size_t ipHeaderSize = ipv6 ? Ipv6HeaderSize : Ipv4HeaderSize;
    const std::size_t packetSize = ipHeaderSize + udpLength;
    unsigned char *packet = m_packet.data();
    datagram.payload.copy(reinterpret_cast<char *>(packet + ipHeaderSize + UdpHeaderSize),
                          datagram.payload.size());
    std::uint64_t pseudoHeaderSum = 0;
    if (ipv6) {
        const in6_addr from = ipv6Of(datagram.sender);
        const in6_addr to = ipv6Of(datagram.destination);
        putIpv6Header(packet, from, to, udpLength);
        pseudoHeaderSum = ipv6PseudoHeaderSum(from, to, udpLength);
    } else {
        const Ipv4Address destination = datagram.destination.ipv4().value_or(Ipv4Address{});
        putIpv4Header(packet, *source, destination, packetSize, m_nextIdentification++);
        pseudoHeaderSum = ipv4PseudoHeaderSum(*source, destination, udpLength);
    }
    putUdpHeader(packet + ipHeaderSize, datagram, udpLength, pseudoHeaderSum);

    pcap_pkthdr record{};
    record.ts.tv_sec = datagram.arrival.tv_sec;
    record.ts.tv_usec = datagram.arrival.tv_nsec; // nanoseconds in a nanosecond file
    record.caplen = static_cast<bpf_u_int32>(packetSize);
    record.len = static_cast<bpf_u_int32>(packetSize);
    errno = 0;
    pcap_dump(reinterpret_cast<u_char *>(m_dumper.get()), &record, packet);
    if (std::ferror(file())) {
        fail(errno);
        return false;
    }
    return true;
}

bool CaptureFile::flush()
{
    if (failed())
        return false;
    errno = 0;
    if (pcap_dump_flush(m_dumper.get()) != 0 || std::ferror(file())) {
        fail(errno);
        return false;
    }
    if (!pump())
        return false;
    // Records written to a removed file would be lost without a word.
    if (m_target->removed()) {
        fail(ENOENT);
        return false;
    }
    return true;
}

} // namespace net
