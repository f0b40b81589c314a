// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "net/capturefile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <pcap/pcap.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

using net::CaptureFile;
using net::Ipv4Address;
using net::ReceivedDatagram;
using net::SocketAddress;

namespace {

// A record as libpcap reads it back.
struct Record
{
    // tv_nsec holds true nanoseconds, because readCapture() asks libpcap for that precision.
    timespec stamp{};
    // The bytes stored in the file, while length is what the packet measured on the wire. The two
    // differ in a capture that cuts packets short.
    bpf_u_int32 capturedLength = 0;
    bpf_u_int32 length = 0;
    std::string packet;
};

struct Capture
{
    int linkType = -1;
    int precision = -1;
    std::vector<Record> records;
};

// Loads a whole capture into memory. A file that libpcap cannot open, or that breaks off or is
// malformed further on, ends in a std::runtime_error with libpcap's text, so a test cannot mistake
// a damaged file for a short one.
Capture readCapture(const std::string &path)
{
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t *file =
        pcap_open_offline_with_tstamp_precision(path.c_str(), PCAP_TSTAMP_PRECISION_NANO, error);
    if (!file)
        throw std::runtime_error(error);
    Capture capture;
    capture.linkType = pcap_datalink(file);
    capture.precision = pcap_get_tstamp_precision(file);
    pcap_pkthdr *header = nullptr;
    const u_char *data = nullptr;
    int result;
    // pcap_next_ex() gives 1 for each packet, PCAP_ERROR_BREAK at the end of a saved file and
    // another negative value on an error.
    while ((result = pcap_next_ex(file, &header, &data)) == 1) {
        // With nanosecond precision requested, libpcap puts nanoseconds into tv_usec, so the value
        // goes into tv_nsec unscaled. The packet bytes are copied because data points into a
        // buffer that is good only until the next read.
        capture.records.push_back(
            {{header->ts.tv_sec, header->ts.tv_usec},
             header->caplen,
             header->len,
             std::string(reinterpret_cast<const char *>(data), header->caplen)});
    }
    // The text belongs to the pcap handle, so it is copied before pcap_close() frees it.
    const std::string failure = result == PCAP_ERROR_BREAK ? std::string() : pcap_geterr(file);
    pcap_close(file);
    if (!failure.empty())
        throw std::runtime_error(failure);
    return capture;
}

// Goes through unsigned char so that a byte such as 0xff reads as 255 and is not sign-extended
// where char is signed.
unsigned byteAt(const std::string &bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

// Reads network byte order: the bytes 0x1e 0x61 give 30 * 256 + 97 = 7777.
unsigned uint16At(const std::string &bytes, std::size_t at)
{
    return byteAt(bytes, at) << 8 | byteAt(bytes, at + 1);
}

Ipv4Address addressAt(const std::string &bytes, std::size_t at)
{
    Ipv4Address address;
    for (std::size_t i = 0; i < 4; ++i)
        address.octets[i] = static_cast<std::uint8_t>(byteAt(bytes, at + i));
    return address;
}

// Folds the one's complement sum of big-endian words; a block that carries
// its own correct checksum folds to 0xffff.
unsigned foldedSum(const std::string &bytes, unsigned sum = 0)
{
    // An odd last byte counts as the high half of a word whose low half is zero, as the Internet
    // checksum requires. The largest UDP datagram has fewer than 32768 words, so the sum cannot
    // overflow 32 bits before it is folded.
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        sum += byteAt(bytes, i) << 8 | (i + 1 < bytes.size() ? byteAt(bytes, i + 1) : 0);
    // One round may carry again: 0x1ffff becomes 0xffff + 1 = 0x10000, which the next round turns
    // into 1.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return sum;
}

// Repeats a 24-byte line and cuts it to the exact size, in mid-line if need be: 64 bytes are two
// whole lines and the first 16 bytes of a third.
std::string textPayload(int size)
{
    const std::string line = "Hello, UDP! 0123456789\r\n";
    std::string text;
    while (int(text.size()) < size)
        text += line;
    text.resize(std::size_t(size));
    return text;
}

// 7 has no factor in common with 256, so any 256 bytes in a row take each value once. The first
// NUL is at index 219, where 219 * 7 + 3 = 1536 = 6 * 256.
std::string binaryPayload(int size)
{
    std::string bytes(std::size_t(size), '\0');
    for (int i = 0; i < size; ++i)
        bytes[std::size_t(i)] = static_cast<char>(i * 7 + 3); // every value, NUL among them
    return bytes;
}

Ipv4Address address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return Ipv4Address{{a, b, c, d}};
}

// Gives a complete IPv4 datagram between two loopback addresses, so that a test sets just the
// fields it is about. wireLength equals the payload's size, which marks the payload as not cut
// short.
ReceivedDatagram datagram(std::string_view payload)
{
    ReceivedDatagram d;
    d.arrival = {1700000000, 123456789};
    d.sender = SocketAddress(address(127, 0, 0, 1), 40000);
    d.destination = SocketAddress(address(127, 0, 0, 1), 8888);
    d.payload = payload;
    d.wireLength = payload.size();
    return d;
}

// A path that names a socket, which no one can open.
QString socketAt(const QString &path)
{
    // bind() creates the file system entry, and closing the descriptor does not remove it. What
    // stays is a socket node that open() refuses with ENXIO.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", qPrintable(path));
    ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    ::close(fd);
    return path;
}

} // namespace

// Writes captures through CaptureFile and reads them back with libpcap, so the format is judged by
// an independent reader and not by the code that wrote it. The other tests provoke failures with
// bad paths, a full device, a removed file and FIFOs. A CaptureFile is put in a scope of its own
// where the test relies on its destructor to finish the file before it is read.
class TestCaptureFile : public QObject
{
    Q_OBJECT

private slots:
    void readsBackAsWritten_data();
    void readsBackAsWritten();
    void closingWritesWhatIsBuffered();
    void openingEmptiesAnExistingFile();
    void oversizedPayloadThrowsAndWritesNothing();
    void bothFamiliesAreWritten();

    void openingUnwritablePathThrows_data();
    void openingUnwritablePathThrows();
    void fullDeviceFails_data();
    void fullDeviceFails();
    void removedFileFailsAtFlush();
    void fifoReaderGetsWhatWasKeptForIt();
    void fifoWithoutReaderKeepsNoMoreThanItsLimit();

private:
    // Shared by all tests and removed with the test object. Each test uses file names of its own;
    // the rows of readsBackAsWritten() reuse one name, which works because opening empties the
    // file.
    QTemporaryDir m_folder;
};

void TestCaptureFile::readsBackAsWritten_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("destination"); // the local address

    // clang-format off
    QTest::newRow("1 byte text") << QByteArray("A") << "127.0.0.1";
    QTest::newRow("1 byte binary") << QByteArray(1, '\0') << "127.0.0.1";
    QTest::newRow("64 bytes text") << QByteArray::fromStdString(textPayload(64)) << "127.0.0.1";
    QTest::newRow("64 bytes binary") << QByteArray::fromStdString(binaryPayload(64)) << "0.0.0.0";
    QTest::newRow("8192 bytes text") << QByteArray::fromStdString(textPayload(8192)) << "0.0.0.0";
    QTest::newRow("8192 bytes binary") << QByteArray::fromStdString(binaryPayload(8192)) << "127.0.0.1";
    // An odd length makes the UDP checksum pad its last byte with zero.
    QTest::newRow("odd length binary") << QByteArray::fromStdString(binaryPayload(777)) << "127.0.0.1";
    // No payload at all: the record is the 28 bytes of headers.
    QTest::newRow("empty") << QByteArray() << "127.0.0.1";
    QTest::newRow("largest") << QByteArray::fromStdString(binaryPayload(CaptureFile::MaxPayload)) << "127.0.0.1";
    // clang-format on
}

// The payload comes from two senders in turn, across a second's boundary.
void TestCaptureFile::readsBackAsWritten()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, destination);
    const auto local = net::addressFromText(destination.toStdString());
    QVERIFY(local);

    const std::string_view bytes(payload.constData(), std::size_t(payload.size()));
    std::vector<ReceivedDatagram> written;
    // The stamps step from the last nanosecond of one second to the first of the next, which shows
    // up any rounding or lost carry. Ports 65535 and 1 are the ends of the usable range, and an
    // address of four different octets reveals a wrong byte order.
    const struct
    {
        Ipv4Address address;
        std::uint16_t port;
        timespec arrival;
    } sends[] = {
        {address(127, 0, 0, 1), 40001, {1700000000, 999999999}},
        {address(127, 10, 20, 30), 65535, {1700000001, 0}},
        {address(127, 0, 0, 1), 40001, {1700000001, 1}},
        {address(127, 10, 20, 30), 1, {1700000002, 500000000}},
    };
    for (const auto &send : sends) {
        ReceivedDatagram d = datagram(bytes);
        d.arrival = send.arrival;
        d.sender = SocketAddress(send.address, send.port);
        d.destination = SocketAddress(*local, 7777);
        written.push_back(d);
    }

    const std::string path = m_folder.filePath("roundtrip.pcap").toStdString();
    {
        CaptureFile capture(path);
        for (const auto &d : written)
            QVERIFY(capture.write(d));
        QVERIFY(capture.flush());
        QVERIFY(!capture.failed());
        QCOMPARE(capture.error(), 0);
    }

    const Capture capture = readCapture(path);
    // DLT_RAW has no link-layer header, so each packet begins at its IP header and the offsets
    // below count from there.
    QCOMPARE(capture.linkType, DLT_RAW);
    QCOMPARE(capture.precision, PCAP_TSTAMP_PRECISION_NANO);
    QCOMPARE(capture.records.size(), written.size());
    // 20 bytes of IPv4 header without options and 8 of UDP header.
    const std::size_t packetSize = 28 + bytes.size();
    for (std::size_t i = 0; i < written.size(); ++i) {
        const Record &record = capture.records[i];
        const ReceivedDatagram &sent = written[i];
        const std::string &packet = record.packet;
        QCOMPARE(record.stamp.tv_sec, sent.arrival.tv_sec);
        QCOMPARE(record.stamp.tv_nsec, sent.arrival.tv_nsec);
        QCOMPARE(std::size_t(record.capturedLength), packetSize);
        QCOMPARE(std::size_t(record.length), packetSize);
        QCOMPARE(packet.size(), packetSize);

        const std::string ipHeader = packet.substr(0, 20);
        // Version 4 in the high half, and a header length of 5 words of 32 bits, thus 20 bytes, in
        // the low half.
        QCOMPARE(byteAt(ipHeader, 0), 0x45u);
        QCOMPARE(uint16At(ipHeader, 2), unsigned(packetSize));
        QCOMPARE(uint16At(ipHeader, 6), 0u); // not fragmented
        // The time to live; the byte after it is the protocol, 17 for UDP.
        QCOMPARE(byteAt(ipHeader, 8), 64u);
        QCOMPARE(byteAt(ipHeader, 9), 17u);
        QCOMPARE(foldedSum(ipHeader), 0xffffu);
        QCOMPARE(addressAt(ipHeader, 12), *sent.sender.ipv4());
        QCOMPARE(addressAt(ipHeader, 16), *sent.destination.ipv4());

        const std::string udp = packet.substr(20);
        QCOMPARE(uint16At(udp, 0), unsigned(sent.sender.port()));
        QCOMPARE(uint16At(udp, 2), 7777u);
        QCOMPARE(uint16At(udp, 4), unsigned(8 + bytes.size()));
        // In UDP over IPv4 a checksum field of zero means that the sender computed none, and a
        // reader would then skip the check.
        QVERIFY(uint16At(udp, 6) != 0); // a checksum is given
        // The IPv4 pseudo-header: both addresses, which are bytes 12 to 19 of the packet, the
        // protocol number 17 and the UDP length. Its sum is the starting value for the sum over
        // the UDP header and payload; with a 1-byte payload the length added is 9.
        const unsigned pseudoHeader = foldedSum(packet.substr(12, 8)) + 17 + unsigned(udp.size());
        QCOMPARE(foldedSum(udp, pseudoHeader), 0xffffu);
        QVERIFY(udp.compare(8, std::string::npos, bytes) == 0);
    }
}

// Neither capture is flushed by the test, so what libpcap finds was written by the destructor at
// the latest. The first one gets no datagram and must still be a valid file, with its file header
// and no records.
void TestCaptureFile::closingWritesWhatIsBuffered()
{
    const std::string empty = m_folder.filePath("empty.pcap").toStdString();
    {
        CaptureFile capture(empty);
    }
    QCOMPARE(readCapture(empty).records.size(), std::size_t(0));

    const std::string unflushed = m_folder.filePath("unflushed.pcap").toStdString();
    {
        CaptureFile capture(unflushed);
        QVERIFY(capture.write(datagram("one")));
        QVERIFY(capture.write(datagram("two")));
    }
    const Capture capture = readCapture(unflushed);
    QCOMPARE(capture.records.size(), std::size_t(2));
    QCOMPARE(capture.records[1].packet.substr(28), std::string("two"));
}

void TestCaptureFile::openingEmptiesAnExistingFile()
{
    const std::string path = m_folder.filePath("reused.pcap").toStdString();
    {
        CaptureFile capture(path);
        QVERIFY(capture.write(datagram("old")));
    }
    {
        // Opened and closed without a write, so a record read back afterwards could only be the
        // old one.
        CaptureFile capture(path);
    }
    QCOMPARE(readCapture(path).records.size(), std::size_t(0));
}

// A payload one byte over the limit is the caller's error and not a failure of the file: write()
// throws, failed() stays false and the next write succeeds. Finding "next" as the sole record
// shows that no part of the refused one reached the file.
void TestCaptureFile::oversizedPayloadThrowsAndWritesNothing()
{
    const std::string path = m_folder.filePath("oversized.pcap").toStdString();
    const std::string tooLong(CaptureFile::MaxPayload + 1, 'x');
    {
        CaptureFile capture(path);
        QVERIFY_THROWS_EXCEPTION(std::length_error, capture.write(datagram(tooLong)));
        QVERIFY(!capture.failed());
        QVERIFY(capture.write(datagram("next")));
    }
    const Capture capture = readCapture(path);
    QCOMPARE(capture.records.size(), std::size_t(1));
    QCOMPARE(capture.records[0].packet.substr(28), std::string("next"));
}

// An IPv4-mapped sender is an IPv4 one; an IPv6 sender gets an IPv6 record
// in the same file, its UDP checksum over the IPv6 pseudo-header.
void TestCaptureFile::bothFamiliesAreWritten()
{
    in6_addr mapped{};
    QCOMPARE(::inet_pton(AF_INET6, "::ffff:127.0.0.2", &mapped), 1);
    in6_addr mappedLocal{};
    QCOMPARE(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &mappedLocal), 1);
    in6_addr linkLocal{};
    QCOMPARE(::inet_pton(AF_INET6, "fe80::1", &linkLocal), 1);
    const std::string path = m_folder.filePath("families.pcap").toStdString();
    {
        CaptureFile capture(path);
        ReceivedDatagram fromIpv6 = datagram("six");
        fromIpv6.sender = SocketAddress(linkLocal, 40000, 1);
        fromIpv6.destination = SocketAddress(in6addr_loopback, 8888);
        QVERIFY(capture.write(fromIpv6));
        ReceivedDatagram fromMapped = datagram("mapped");
        fromMapped.sender = SocketAddress(mapped, 40002);
        fromMapped.destination = SocketAddress(mappedLocal, 8888);
        QVERIFY(capture.write(fromMapped));
        QVERIFY(capture.flush());
        QVERIFY(!capture.failed());
    }
    const Capture capture = readCapture(path);
    QCOMPARE(capture.records.size(), std::size_t(2));

    const std::string &six = capture.records[0].packet;
    // The fixed IPv6 header takes 40 bytes, the UDP header 8 and the payload 3.
    QCOMPARE(six.size(), std::size_t(40 + 8 + 3));
    QCOMPARE(byteAt(six, 0) >> 4, 6u);
    // Unlike the IPv4 total length, this field leaves out the IP header, so it is 11 here and not
    // 51.
    QCOMPARE(uint16At(six, 4), 8u + 3u); // payload length
    QCOMPARE(byteAt(six, 6), 17u);       // next header: UDP
    QCOMPARE(six.substr(8, 16), std::string(reinterpret_cast<const char *>(linkLocal.s6_addr), 16));
    QCOMPARE(six.substr(24, 16),
             std::string(reinterpret_cast<const char *>(in6addr_loopback.s6_addr), 16));
    QCOMPARE(uint16At(six, 40), 40000u);
    QCOMPARE(uint16At(six, 42), 8888u);
    QCOMPARE(six.substr(48), std::string("six"));
    // The pseudo-header (addresses, UDP length, next header) and the UDP
    // header and payload sum to all ones.
    std::string pseudo = six.substr(8, 32);
    // The lengths are passed explicitly because a string built from the bare literal would end at
    // its first NUL. The UDP length at offset 44 is widened to 32 bits by the two zero bytes
    // before it, and 0x11 is protocol 17 behind three zero bytes. The result has 32 + 2 + 2 + 4 =
    // 40 bytes, an even count, so it can be summed apart from the UDP part.
    pseudo += std::string("\0\0", 2) + six.substr(44, 2) + std::string("\0\0\0\x11", 4);
    QCOMPARE(foldedSum(six.substr(40), foldedSum(pseudo)), 0xffffu);

    // The mapped addresses must come out as plain IPv4 ones, so the offsets are those of a 20-byte
    // header: addresses at 12 and 16, ports at 20 and 22.
    const std::string &packet = capture.records[1].packet;
    QCOMPARE(addressAt(packet, 12), address(127, 0, 0, 2));
    QCOMPARE(addressAt(packet, 16), address(127, 0, 0, 1));
    QCOMPARE(uint16At(packet, 20), 40002u);
    QCOMPARE(uint16At(packet, 22), 8888u);
    QCOMPARE(packet.substr(28), std::string("mapped"));
}

// Each row pairs a path with the errno value that opening it for writing gives on Linux.
void TestCaptureFile::openingUnwritablePathThrows_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");

    // clang-format off
    QTest::newRow("missing folder") << m_folder.filePath("missing/capture.pcap") << ENOENT;
    QTest::newRow("a folder") << m_folder.path() << EISDIR;
    QTest::newRow("empty path") << QString() << ENOENT;
    QTest::newRow("a socket") << socketAt(m_folder.filePath("socket")) << ENXIO;
    // clang-format on
}

// The constructor reports a failed open by throwing std::system_error, whose code is the errno
// value. QFAIL covers the case where it does not throw.
void TestCaptureFile::openingUnwritablePathThrows()
{
    QFETCH(QString, path);
    QFETCH(int, error);
    try {
        CaptureFile capture(path.toStdString());
        QFAIL("an unwritable path opened");
    } catch (const std::system_error &failure) {
        QCOMPARE(failure.code().value(), error);
    }
    // Nothing made in its place.
    QVERIFY(!QFileInfo::exists(path) || !QFileInfo(path).isFile());
}

// /dev/full opens normally and refuses every write with ENOSPC, so the error surfaces when
// buffered bytes go out. One datagram of 8192 bytes still fits the buffer and fails at flush(); a
// hundred overrun it, and a write() fails.
void TestCaptureFile::fullDeviceFails_data()
{
    QTest::addColumn<int>("datagrams");
    QTest::addColumn<bool>("failsAtWrite");

    // clang-format off
    QTest::newRow("within the buffer: at flush") << 1 << false;
    QTest::newRow("past the buffer: at write") << 100 << true;
    // clang-format on
}

void TestCaptureFile::fullDeviceFails()
{
    QFETCH(int, datagrams);
    QFETCH(bool, failsAtWrite);

    CaptureFile capture("/dev/full");
    const std::string payload = binaryPayload(8192);
    int written = 0;
    // Stops at the first write() that returns false, so written falls short of datagrams exactly
    // when a write failed.
    while (written < datagrams && capture.write(datagram(payload)))
        ++written;
    QCOMPARE(written < datagrams, failsAtWrite);
    QVERIFY(!capture.flush());
    QVERIFY(capture.failed());
    QCOMPARE(capture.error(), ENOSPC);
    // A failure is final: later writes and flushes return false too.
    QVERIFY(!capture.write(datagram("spent")));
    QVERIFY(!capture.flush());
}

// On Linux an open file can still be written after its name is gone, so a plain write would not
// notice the loss and the data would vanish at close. CaptureFile has to report ENOENT itself, and
// does so at flush(): the write before it still succeeds.
void TestCaptureFile::removedFileFailsAtFlush()
{
    const std::string path = m_folder.filePath("removed.pcap").toStdString();
    CaptureFile capture(path);
    QVERIFY(capture.write(datagram("kept")));
    QVERIFY(capture.flush());
    QCOMPARE(std::remove(path.c_str()), 0);

    QVERIFY(capture.write(datagram("lost")));
    QVERIFY(!capture.flush());
    QVERIFY(capture.failed());
    QCOMPARE(capture.error(), ENOENT);
    QVERIFY(!capture.write(datagram("spent")));
    // The IPv6 case is tried as well, since its record is built with other headers and must also
    // be refused after a failure.
    ReceivedDatagram fromIpv6 = datagram("spent");
    fromIpv6.sender = SocketAddress(in6addr_loopback, 40000);
    QVERIFY(!capture.write(fromIpv6));
    QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));
}

// Opening and writing never wait for the reader; the one that comes gets
// one header and every record.
void TestCaptureFile::fifoReaderGetsWhatWasKeptForIt()
{
    const QByteArray path = QFile::encodeName(m_folder.filePath("kept.fifo"));
    QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    CaptureFile capture(path.toStdString());
    QVERIFY(capture.waitingForReader());
    for (const char *payload : {"one", "two", "three"})
        QVERIFY(capture.write(datagram(payload)));
    QVERIFY(capture.flush());
    // Without a reader pump() has nothing to do, and that is no failure: it returns true and the
    // capture keeps waiting.
    QVERIFY(capture.pump());
    QVERIFY(capture.waitingForReader());

    // Opening the reading end without blocking succeeds at once, even with no writer there, so one
    // thread can play both parts.
    net::FileDescriptor reader(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    QVERIFY(reader.valid());
    // With a reader present this call connects and hands over everything that was queued.
    QVERIFY(capture.pump());
    QVERIFY(!capture.waitingForReader());
    QCOMPARE(capture.queued(), std::size_t(0));
    char bytes[4096];
    const ssize_t got = ::read(reader.get(), bytes, sizeof bytes);
    // 24 bytes of file header, then for each record 16 of record header and 28 of IP and UDP
    // headers, and the payloads of 3, 3 and 5 bytes: 167 in all. That is far less than a pipe
    // holds, so a single read() gets it whole.
    QCOMPARE(got, ssize_t(24 + 3 * (16 + 28) + 3 + 3 + 5));
    // The pcap magic number for nanosecond stamps, 0xa1b23c4d, in little-endian order.
    QCOMPARE(QByteArray(bytes, 4), QByteArray("\x4d\x3c\xb2\xa1", 4));
    QCOMPARE(QByteArray(bytes + got - 5, 5), QByteArray("three"));
}

void TestCaptureFile::fifoWithoutReaderKeepsNoMoreThanItsLimit()
{
    const QByteArray path = QFile::encodeName(m_folder.filePath("unread.fifo"));
    QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    CaptureFile capture(path.toStdString());
    const std::string payload(8192, 'k');
    // Record header, IP and UDP headers and payload: 8236 bytes.
    constexpr std::size_t record = 16 + 28 + 8192;
    std::size_t kept = 0;
    // The bound ends the loop at about twice the limit should write() never refuse. With the limit
    // at 16 MiB that is 4074 records, while about 2037 fill the queue.
    while (kept < 2 * net::CaptureTarget::MostQueued / record && capture.write(datagram(payload)))
        ++kept;
    QVERIFY(!capture.flush());
    QCOMPARE(capture.error(), net::CaptureTarget::QueueFull);
    QCOMPARE(capture.errorText(), std::string("the reader is too slow: more than 16 MiB waiting"));
    // The refusal need not fall exactly on the limit, so 512 KiB either way is allowed: from 1974
    // to 2100 records of this size.
    QVERIFY(kept * record > net::CaptureTarget::MostQueued - 512 * 1024);
    QVERIFY(kept * record <= net::CaptureTarget::MostQueued + 512 * 1024);
}

QTEST_APPLESS_MAIN(TestCaptureFile)
#include "tst_capturefile.moc"
