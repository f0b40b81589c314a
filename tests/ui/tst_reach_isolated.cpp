// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Runs in a network namespace of its own with only loopback up: IPv6 over ::1
// through the real window, and the table of destination texts.
#include "windowtestmain.h"
#include "boxwatcher.h"
#include "formfixture.h"
#include "loopback.h"

#include "net/socketaddress.h"

#include <QInputDialog>
#include <QMenu>
#include <QTimer>
#include <QTemporaryDir>

#include <pcap/pcap.h>

#include <netinet/in.h>

#include <cerrno>
#include <cstring>

using namespace testing;

namespace {

// A UDP socket on loopback: ::1 (IPv6), 127.0.0.1 (IPv4), or dual-stack on
// the IPv6 wildcard, at a port of the system's choice.
struct Peer
{
    enum Kind { Six, Four, Both };
    // The Kind fixes the socket's family here and the address it binds below. Port 0 in that
    // address makes the system choose one, which port() reads back for the tests to type or
    // compare.
    explicit Peer(Kind kind)
        : fd(::socket(kind == Four ? AF_INET : AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        const int off = 0;
        // A dual-stack socket takes IPv4 datagrams too, as v4-mapped addresses. The option has to
        // be cleared before bind, because Linux refuses to change it on a bound socket.
        if (kind == Both)
            ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        const net::SocketAddress local = kind == Four
            ? net::SocketAddress(net::Ipv4Address{{127, 0, 0, 1}}, 0)
            : net::SocketAddress(kind == Six ? in6addr_loopback : in6addr_any, 0);
        ::bind(fd.get(), local.sockaddrData(), local.sockaddrLength());
    }
    void sendTo(const net::SocketAddress &to, std::string_view data) const
    {
        ::sendto(fd.get(), data.data(), data.size(), 0, to.sockaddrData(), to.sockaddrLength());
    }
    // Waits for one datagram and returns its bytes. A timeout and a failed recv both give nullopt,
    // while an empty datagram gives an empty string, so tests of "nothing arrived" can tell the
    // two apart.
    std::optional<std::string> receive(std::chrono::milliseconds wait = 2000ms) const
    {
        if (!readable(fd.get(), wait))
            return std::nullopt;
        // Larger than the biggest UDP payload (65507 bytes over IPv4), so recv cannot cut a
        // datagram short; the string is shrunk to the received length afterwards.
        std::string buffer(65536, '\0');
        // A socket reported readable can still have nothing to hand over, for example after a
        // datagram with a bad checksum is dropped. MSG_DONTWAIT turns that case into an error
        // instead of a hang.
        const ssize_t got = ::recv(fd.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got < 0)
            return std::nullopt;
        buffer.resize(std::size_t(got));
        return buffer;
    }
    std::uint16_t port() const { return net::localPort(fd.get()); }
    net::FileDescriptor fd;
};

// Makes the entry current through the view, without a mouse event; the window reacts by filling in
// its address and port boxes. A missing entry gives row -1 and fails the check, which leaves this
// helper only, not the calling test.
void clickEntry(TestWindow &form, const QString &entry)
{
    const int row = int(peerEntries(form).indexOf(entry));
    QVERIFY2(row >= 0, qPrintable(entry));
    form.peerList->setCurrentIndex(form.peerList->model()->index(row, 0));
}

struct Record
{
    int version = 0;
    std::string payload;
};

// Reads the records in file order. A file that cannot be opened gives an empty vector, which the
// caller's check of the count then reports.
std::vector<Record> readCapture(const std::string &path)
{
    std::vector<Record> records;
    char error[PCAP_ERRBUF_SIZE];
    pcap_t *file = pcap_open_offline(path.c_str(), error);
    if (!file)
        return records;
    pcap_pkthdr *header = nullptr;
    const u_char *bytes = nullptr;
    // The result is 1 for each packet read; the end of the file and a read error are both negative
    // and end the loop. The bytes belong to pcap and last only until the next call, so the payload
    // is copied.
    while (pcap_next_ex(file, &header, &bytes) == 1) {
        // Each record is taken to start at the IP header, with no link-layer header before it. The
        // version is the top four bits of the first byte: 0x45 gives 4 and 0x60 gives 6.
        const int version = bytes[0] >> 4;
        // IP header plus the 8 bytes of the UDP header: 40 + 8 for IPv6, 20 + 8 for IPv4 without
        // options. "hello from six" makes a record of 62 bytes, of which 62 - 48 = 14 are payload.
        const std::size_t headers = version == 6 ? 48 : 28;
        records.push_back({version,
                           std::string(reinterpret_cast<const char *>(bytes) + headers,
                                       header->caplen - headers)});
    }
    pcap_close(file);
    return records;
}

} // namespace

// Each test makes its own window, so options, peers and open sockets do not carry over from one to
// the next. Failures are recognised by the text of the message box that BoxWatcher recorded.
class TestReachWindow : public QObject
{
    Q_OBJECT

private slots:
    // One endpoint hears ::1 and 127.0.0.1; a click on each entry answers it;
    // the capture holds both families.
    void ipv6OverLoopbackThroughTheWindow()
    {
        // Declared before the window so that it is destroyed after it: the folder is still there
        // while the window goes away.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("both.pcap"));
        auto form = makeForm();
        form->features().networkOptions.setIpv6(true);
        form->features().capture.start(path);
        const std::uint16_t port = startOnSystemPort(*form);
        QVERIFY(port != 0);

        Peer six(Peer::Six);
        Peer four(Peer::Four);
        six.sendTo(net::SocketAddress(in6addr_loopback, port), "hello from six");
        four.sendTo(net::SocketAddress(net::Ipv4Address{{127, 0, 0, 1}}, port), "hello from four");
        const QString sixEntry = QStringLiteral("[::1]:%1").arg(six.port());
        const QString fourEntry = QStringLiteral("127.0.0.1:%1").arg(four.port());
        // The entries are expected in the order of sending. The brackets keep the colons of the
        // IPv6 address apart from the one before the port; the address box filled by a click shows
        // the address without them.
        QTRY_COMPARE(peerEntries(*form), (QStringList{sixEntry, fourEntry}));
        // The text sent last is the one waited for. Once it is in the log, the earlier one must be
        // there too, so the next check needs no waiting.
        QTRY_VERIFY(form->receiveLog->toPlainText().contains(QStringLiteral("hello from four")));
        QVERIFY(form->receiveLog->toPlainText().contains(QStringLiteral("hello from six")));

        BoxWatcher boxes;
        clickEntry(*form, sixEntry);
        QCOMPARE(form->peerAddressEdit->text(), QStringLiteral("::1"));
        QCOMPARE(form->peerPortEdit->text(), QString::number(six.port()));
        form->sendBox->setPlainText(QStringLiteral("reply six"));
        click(form->sendButton);
        QCOMPARE(six.receive(), std::optional<std::string>("reply six"));

        clickEntry(*form, fourEntry);
        QCOMPARE(form->peerAddressEdit->text(), QStringLiteral("127.0.0.1"));
        form->sendBox->setPlainText(QStringLiteral("reply four"));
        click(form->sendButton);
        QCOMPARE(four.receive(), std::optional<std::string>("reply four"));
        QCOMPARE(boxes.seen.size(), 0);
        QCOMPARE(form->features().endpoint.counters().received, 2u);
        QCOMPARE(form->features().endpoint.counters().sent, 2u);

        // The capture is ended before the file is read back, so that all four records are in it.
        form->features().capture.stop();
        const std::vector<Record> records = readCapture(path.toStdString());
        // Both directions, in the order handled.
        QCOMPARE(records.size(), std::size_t(4));
        QCOMPARE(records[0].version, 6);
        QCOMPARE(records[0].payload, std::string("hello from six"));
        QCOMPARE(records[1].version, 4);
        QCOMPARE(records[1].payload, std::string("hello from four"));
        QCOMPARE(records[2].version, 6);
        QCOMPARE(records[2].payload, std::string("reply six"));
        QCOMPARE(records[3].version, 4);
        QCOMPARE(records[3].payload, std::string("reply four"));
    }

    // With IPv6 off again, an IPv6 entry clicked fails at the next send.
    void ipv6EntryFailsWithIpv6Off()
    {
        auto form = makeForm();
        form->features().networkOptions.setIpv6(true);
        const std::uint16_t port = startOnSystemPort(*form);
        Peer six(Peer::Six);
        six.sendTo(net::SocketAddress(in6addr_loopback, port), "x");
        const QString sixEntry = QStringLiteral("[::1]:%1").arg(six.port());
        // The entry has to be listed before the stop below. It stays in the list across stop and
        // start, which is what lets the test click it afterwards.
        QTRY_COMPARE(peerEntries(*form), QStringList{sixEntry});

        click(form->stopButton);
        // Changed between stop and start, so the endpoint opens again under the new setting.
        form->features().networkOptions.setIpv6(false);
        click(form->startButton);
        QVERIFY(form->features().endpoint.Active());
        BoxWatcher boxes;
        clickEntry(*form, sixEntry);
        click(form->sendButton);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
        // The box alone would not show that nothing went out; the short wait at the receiver does.
        QVERIFY(!six.receive(200ms));
    }

    // Each row gives the text typed as the address, the IPv6 setting, and whether the datagram
    // should arrive. Most texts come as a pair, so that a difference such as that of "::1" can
    // only come from the setting.
    void destinationTexts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<bool>("sent");
        // clang-format off
        QTest::newRow("IPv4, off") << "127.0.0.1" << false << true;
        QTest::newRow("IPv4, on") << "127.0.0.1" << true << true;
        QTest::newRow("LOCALHOST, off") << "LOCALHOST" << false << true;
        QTest::newRow("LOCALHOST, on") << "LOCALHOST" << true << true;
        QTest::newRow("localhost, off") << "localhost" << false << true;
        QTest::newRow("localhost, on") << "localhost" << true << true;
        QTest::newRow("::1, off") << "::1" << false << false;
        QTest::newRow("::1, on") << "::1" << true << true;
        QTest::newRow("[::1], off") << "[::1]" << false << false;
        QTest::newRow("[::1], on") << "[::1]" << true << true;
        // The scope may be an interface's name or its number; loopback is number 1 in a Linux
        // network namespace.
        QTest::newRow("::1%lo, on") << "::1%lo" << true << true;
        QTest::newRow("[::1%1], on") << "[::1%1]" << true << true;
        QTest::newRow("full form, on") << "0:0:0:0:0:0:0:1" << true << true;
        // The IPv4 resolver itself reads the v4-mapped form as its IPv4 address.
        QTest::newRow("v4-mapped, off") << "::ffff:127.0.0.1" << false << true;
        QTest::newRow("v4-mapped, on") << "::ffff:127.0.0.1" << true << true;
        QTest::newRow("[v4-mapped], on") << "[::ffff:127.0.0.1]" << true << true;
        // The port has a box of its own, so an address text that carries one as well is refused.
        QTest::newRow("[::1]:port, on") << "[::1]:5000" << true << false;
        // Only one "::" may stand in an IPv6 address, as two would leave the lengths of the gaps
        // open.
        QTest::newRow("malformed, on") << "1::2::3" << true << false;
        QTest::newRow("unknown scope, on") << "::1%nosuchif0" << true << false;
        QTest::newRow("half bracket, on") << "[::1" << true << false;
        // The .invalid domain is reserved never to resolve, so this row does not depend on a name
        // server.
        QTest::newRow("unknown name, on") << "no-such-host.invalid" << true << false;
        // clang-format on
    }
    // The window is not started first; the click on send is enough. The receiver is dual-stack
    // because the rows reach it over either family, and a name such as localhost may resolve to
    // both.
    void destinationTexts()
    {
        QFETCH(QString, host);
        QFETCH(bool, ipv6);
        QFETCH(bool, sent);
        Peer receiver(Peer::Both);
        auto form = makeForm();
        form->features().networkOptions.setIpv6(ipv6);
        BoxWatcher boxes;
        form->peerAddressEdit->setText(host);
        form->peerPortEdit->setText(QString::number(receiver.port()));
        // The payload repeats the typed text, for example "to ::1", so what arrives is tied to its
        // row.
        form->sendBox->setPlainText(QStringLiteral("to ") + host);
        click(form->sendButton);
        if (sent) {
            QCOMPARE(boxes.seen.size(), 0);
            QCOMPARE(receiver.receive(), std::optional<std::string>(("to " + host).toStdString()));
        } else {
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
            QVERIFY(!receiver.receive(100ms));
        }
    }

    void boundLocalAddressFromTheBox()
    {
        auto form = makeForm();
        form->localAddressEdit->setText(QStringLiteral("127.0.0.2"));
        form->features().networkOptions.setBindLocal(true);
        QVERIFY(startOnSystemPort(*form) != 0);
        Peer four(Peer::Four);
        form->peerAddressEdit->setText(QStringLiteral("127.0.0.1"));
        form->peerPortEdit->setText(QString::number(four.port()));
        form->sendBox->setPlainText(QStringLiteral("from two"));
        click(form->sendButton);
        // Read with recvfrom rather than Peer::receive, which does not return the sender's
        // address.
        sockaddr_in from{};
        socklen_t length = sizeof from;
        char buffer[64];
        QVERIFY(readable(four.fd.get(), 2000ms));
        QCOMPARE(::recvfrom(four.fd.get(), buffer, sizeof buffer, 0,
                            reinterpret_cast<sockaddr *>(&from), &length),
                 ssize_t(8));
        QCOMPARE(ntohl(from.sin_addr.s_addr), 0x7f000002u);
    }

    void notThisHostsAddressFailsTheOpening()
    {
        auto form = makeForm();
        form->localAddressEdit->setText(QStringLiteral("192.0.2.1"));
        form->features().networkOptions.setBindLocal(true);
        BoxWatcher boxes;
        QCOMPARE(startOnSystemPort(*form), std::uint16_t(0));
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
        QVERIFY(form->localAddressEdit->isEnabled());
    }

    // Off, 本地IP has no effect, as always.
    void localAddressBoxWithoutEffectWhenOff()
    {
        // The same address that fails the opening when binding is on; here the option is left
        // alone and the start succeeds.
        auto form = makeForm();
        form->localAddressEdit->setText(QStringLiteral("192.0.2.1"));
        QVERIFY(startOnSystemPort(*form) != 0);
    }

    void badGroupsChangeNothing()
    {
        auto form = makeForm();
        QVERIFY(startOnSystemPort(*form) != 0);
        NetworkOptions &options = form->features().networkOptions;
        options.join(QStringLiteral("239.1.2.3@lo"));
        // In turn: the group already joined, the same one with the interface given by number, an
        // address that is not multicast, an unknown interface, an IPv6 group where IPv6 was not
        // turned on, and no address at all.
        for (const char *bad : {"239.1.2.3@lo", "239.1.2.3@1", "10.0.0.1", "239.1.2.3@nosuchif0",
                                "ff15::1", "garbage"}) {
            bool threw = false;
            try {
                options.join(QString::fromLatin1(bad));
            } catch (...) {
                // Any exception counts as a refusal; its type and text are not checked here.
                threw = true;
            }
            QVERIFY2(threw, bad);
        }
        // Leaving a group that was not joined is refused in the same way.
        bool threw = false;
        try {
            options.leave(QStringLiteral("239.9.9.9"));
        } catch (...) {
            threw = true;
        }
        QVERIFY(threw);
        // Exactly the first join is left after all the refusals, and leaving it by the same text
        // empties the list with the endpoint still open.
        QCOMPARE(options.groups(), QStringList{QStringLiteral("239.1.2.3@lo")});
        options.leave(QStringLiteral("239.1.2.3@lo"));
        QVERIFY(options.groups().isEmpty());
        QVERIFY(form->features().endpoint.Active());
    }

    // The settings' entries are on the group's menu and after each edit
    // box's own.
    void entriesOnTheSettingsMenus()
    {
        auto form = makeForm();
        const auto texts = [](QMenu *menu) {
            QStringList all;
            for (QAction *action : menu->actions())
                all << action->text();
            return all;
        };
        // The caller owns the menu that makeMenu returns, hence the unique_ptr here and in the
        // loop.
        std::unique_ptr<QMenu> group(form->makeMenu(MenuHost::Settings));
        QVERIFY(texts(group.get()).contains(QStringLiteral("允许广播")));
        QVERIFY(texts(group.get()).contains(QStringLiteral("绑定本地IP")));
        for (QLineEdit *edit : {form->peerAddressEdit, form->peerPortEdit, form->localAddressEdit,
                                form->localPortEdit}) {
            std::unique_ptr<QMenu> menu(form->makeMenu(MenuHost::Settings, edit));
            const QStringList all = texts(menu.get());
            QVERIFY(all.size() > texts(group.get()).size()); // the box's own first
            // With the check of the size, this shows that the settings come last, after the
            // entries of the box itself.
            QCOMPARE(all.last(), texts(group.get()).last());
            QVERIFY(all.contains(QStringLiteral("IPv6 (双栈)")));
        }
    }

    // Past the kernel's limit of groups a socket joins (20 in a namespace of
    // its own), 组播: 加入组… tells the system's refusal, as the command line
    // prints it, and the limit to raise.
    void joinPastTheKernelsLimitTellsWhy()
    {
        auto form = makeForm();
        QVERIFY(startOnSystemPort(*form) != 0);
        NetworkOptions &options = form->features().networkOptions;
        for (int i = 1; i <= 20; ++i)
            options.join(QStringLiteral("239.1.3.%1@lo").arg(i));
        std::unique_ptr<QMenu> menu(form->makeMenu(MenuHost::Settings));
        QAction *join = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("组播: 加入组…"))
                join = action;
        QVERIFY(join);
        // Triggering the action blocks in the dialog's own event loop, so the answer has to come
        // from a timer started beforehand. It fires every 5 ms and does nothing until the active
        // modal widget is an input dialog; the cast gives null for no widget or another kind.
        QTimer typing;
        connect(&typing, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
                dialog->setTextValue(QStringLiteral("239.1.3.21@lo"));
                dialog->accept();
            }
        });
        typing.start(5);
        BoxWatcher boxes;
        join->trigger();
        QTRY_COMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("操作失败！"));
        const QStringList lines = boxes.seen[0].informativeText.split(u'\n');
        // The first line holds the system's error number and text, ENOBUFS being what Linux
        // returns past the limit; the second names the setting to raise.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0],
                 QStringLiteral("Socket Error # %1: %2")
                     .arg(ENOBUFS)
                     .arg(QString::fromLocal8Bit(std::strerror(ENOBUFS))));
        QVERIFY2(lines[1].contains(QStringLiteral("net.ipv4.igmp_max_memberships")),
                 qPrintable(lines[1]));
        // The refused group is not added to the list.
        QCOMPARE(options.groups().size(), 20);
    }
};

TAMSEL_WINDOW_TEST_MAIN(TestReachWindow)

#include "tst_reach_isolated.moc"
