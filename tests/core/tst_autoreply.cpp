// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The automatic replies on a real endpoint, answering a loopback peer; the
// rules file's form and what it refuses.
#include "loopback.h"

#include "core/autoreply.h"
#include "core/payloadencoder.h"
#include "core/replyrules.h"
#include "core/udpendpoint.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>

using namespace testing;

namespace {

// Wraps a JSON list of rules in the file's envelope. The text in more lands directly before
// "rules", so it must bring its own trailing comma, as in "per_sender_per_second": 3, followed by
// a space.
QByteArray rulesFile(const QByteArray &rules, const QByteArray &more = {}, int version = 1)
{
    return R"({"format": "tamseludp-reply-rules", "version": )" + QByteArray::number(version) + ", "
        + more + R"("rules": )" + rules + "}";
}

// Version 2 is what the reader demands for templates and "need_length"; the same rules under
// version 1 are refused, as the refusal rows below check.
QByteArray templateRules(const QByteArray &rules)
{
    return rulesFile(rules, {}, 2);
}

// The parsed address is dereferenced without a check, so dotted has to be a well-formed literal.
net::SocketAddress ipv4(const char *dotted, std::uint16_t port)
{
    return net::SocketAddress(*net::addressFromText(dotted), port);
}

} // namespace

// Runs AutoReply on a live UdpEndpoint and watches it from two sides: m_arrived counts what the
// endpoint received, m_peer holds what came back over loopback. Tests that expect silence first
// wait for the arrival and then read the endpoint's counters, since an empty socket alone could
// also mean that nothing had been processed yet.
class TestAutoReply : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again for each data row, so counters, rule
    // state and the replies' sequence numbers start afresh.
    void init()
    {
        m_endpoint = std::make_unique<UdpEndpoint>();
        // Port 0 lets the system choose a free port, so parallel runs do not collide; tests ask
        // boundPort() for the actual one.
        m_endpoint->setDefaultPort(0);
        m_endpoint->setActive(true);
        m_replies = std::make_unique<AutoReply>(*m_endpoint, m_encoder);
        m_arrived = std::make_unique<QSignalSpy>(m_endpoint.get(), &UdpEndpoint::received);
        QVERIFY(m_peer.bound());
        // The peer's socket outlives single tests, so a reply left unread by an earlier one would
        // otherwise be taken for an answer in this one.
        while (m_peer.receive(0ms)) { }
    }

    // Takes down the users of the endpoint before the endpoint itself: the replies were built on a
    // reference to it.
    void cleanup()
    {
        m_arrived.reset();
        m_replies.reset();
        m_endpoint.reset();
    }

    void answersByTheFirstMatchingRule_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QByteArray>("reply");
        const QByteArray pingPong =
            R"([{"match": "equals", "pattern": "ping", "reply": "text", "data": "pong"}])";
        const QByteArray containsPing =
            R"([{"match": "contains", "pattern": "ping", "reply": "text", "data": "pong"}])";
        // Spacing and letter case differ on purpose: the pattern is the bytes 01 02 and the data
        // the bytes AA BB.
        const QByteArray hexPrefix =
            R"([{"match": "hex-prefix", "pattern": "01 02", "reply": "hex", "data": "aa BB"}])";
        // In a raw string the doubled backslash reaches the JSON text, which turns it into a
        // single one, so the expression sees \w. A space is no word character, so "GET a b" cannot
        // reach the closing $.
        const QByteArray regex =
            R"([{"match": "regex", "pattern": "^GET (\\w+)$", "reply": "text", "data": "ok"}])";
        // A "none" rule that matches ends the search: "a" stops there in silence and never reaches
        // the echo, while "b" falls through to it.
        const QByteArray noneFirst = R"([{"match": "equals", "pattern": "a", "reply": "none"},)"
                                     R"( {"match": "any", "reply": "echo"}])";
        // The nested repeats can split a run of a's in exponentially many ways, and the final b
        // makes them all fail. The matcher has to give up within its limits and count that as no
        // match, so that the next rule answers.
        const QByteArray runaway =
            R"([{"match": "regex", "pattern": "^(a+)+$", "reply": "text", "data": "matched"},)"
            R"( {"match": "any", "reply": "text", "data": "fallback"}])";
        // The raw string keeps \n as a JSON escape, so the rule's data holds a bare line feed once
        // read; the reply is expected to carry CR LF instead.
        const QByteArray lineBreak =
            R"([{"match": "any", "reply": "text", "data": "x\ny", "delay_ms": 0}])";
        const QByteArray delayed = R"([{"match": "any", "reply": "echo", "delay_ms": 5}])";
        // clang-format off
        QTest::newRow("any: echo") << QByteArray(R"([{"match": "any", "reply": "echo"}])") << QByteArray("hello") << true << QByteArray("hello");
        QTest::newRow("equals") << pingPong << QByteArray("ping") << true << QByteArray("pong");
        QTest::newRow("equals: more") << pingPong << QByteArray("ping!") << false << QByteArray();
        QTest::newRow("contains") << containsPing << QByteArray("xxpingxx") << true << QByteArray("pong");
        QTest::newRow("contains: no") << containsPing << QByteArray("pin g") << false << QByteArray();
        QTest::newRow("hex prefix") << hexPrefix << QByteArray("\x01\x02\x03") << true << QByteArray("\xaa\xbb");
        QTest::newRow("hex prefix: no") << hexPrefix << QByteArray("\x01\x03") << false << QByteArray();
        QTest::newRow("regex") << regex << QByteArray("GET abc") << true << QByteArray("ok");
        QTest::newRow("regex: no") << regex << QByteArray("GET a b") << false << QByteArray();
        QTest::newRow("none answers nothing") << noneFirst << QByteArray("a") << false << QByteArray();
        QTest::newRow("none: next rule") << noneFirst << QByteArray("b") << true << QByteArray("b");
        // The length is given because the first byte is zero, and a plain literal would end there
        // as an empty datagram.
        QTest::newRow("binary echo") << noneFirst << QByteArray("\x00\xff\r\n", 4) << true << QByteArray("\x00\xff\r\n", 4);
        QTest::newRow("runaway regex gives up") << runaway << QByteArray(4000, 'a') + 'b' << true << QByteArray("fallback");
        QTest::newRow("text: line break is CR LF") << lineBreak << QByteArray("?") << true << QByteArray("x\r\ny");
        QTest::newRow("delayed") << delayed << QByteArray("later") << true << QByteArray("later");
        // clang-format on
    }

    void answersByTheFirstMatchingRule()
    {
        QFETCH(QByteArray, rules);
        QFETCH(QByteArray, datagram);
        QFETCH(bool, answered);
        QFETCH(QByteArray, reply);
        // The rules pass through the JSON reader instead of being built in code, so each row also
        // exercises the reading of its match and reply kinds.
        m_replies->start(replyRulesFromJson(rulesFile(rules)));
        QVERIFY(m_peer.sendTo(m_endpoint->boundPort(), datagram.toStdString()));
        QTRY_COMPARE(m_arrived->count(), 1);
        // Comes after the wait for the arrival, because pending() is also 0 before the datagram is
        // in. For the delayed row this holds the test until the 5 ms have passed and the reply has
        // left.
        QTRY_COMPARE(m_replies->pending(), 0);
        // Read from the sender's side, so silence is shown at once, without waiting for a reply
        // that should not come.
        QCOMPARE(m_endpoint->counters().sent, answered ? 1u : 0u);
        if (!answered)
            return;
        const std::optional<Received> got = m_peer.receive();
        QVERIFY(got);
        QCOMPARE(QByteArray::fromStdString(got->data), reply);
        // The reply must leave from the port that was asked, or a client that checks the source of
        // its answers would drop it.
        QCOMPARE(got->port, m_endpoint->boundPort());
        QCOMPARE(m_replies->replies(), 1);
    }

    // Each datagram in turn, and the replies they got.
    void templatesAnswerFromTheRequest_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QByteArrayList>("datagrams");
        QTest::addColumn<QByteArrayList>("replies");
        // The request 12 34 3F gives its bytes 0 and 1, then the quoted letters ok, the one-byte
        // counter 00 and the request's length as 00 03. The next request is four bytes long, so
        // its reply ends in 01 00 04. The range's end is exclusive.
        const QByteArray idAndCount = "[{\"match\": \"any\", \"reply\": \"template\","
                                      " \"data\": \"{req:0..2} \\\"ok\\\" {seq:1} {len:2}\"}]";
        // The requests a, b, a, c take rules 1, 2, 1, 2. With separate counters the replies are
        // 00, FF 00, 01, FF 01; one shared counter would give 00, FF 01, 02, FF 03.
        const QByteArray perRule =
            R"([{"match": "equals", "pattern": "a", "reply": "template", "data": "{seq:1}"},)"
            R"( {"match": "any", "reply": "template", "data": "ff {seq:1}"}])";
        // "abc" has three bytes, fails the first rule's need of four and falls to the second.
        // "abcd" passes: its last two bytes are 63 64, and their exclusive or is 07.
        const QByteArray needLength =
            R"([{"match": "any", "need_length": 4, "reply": "template", "data": "{req:-2..} {xor8}"},)"
            R"( {"match": "any", "reply": "text", "data": "short"}])";
        // The endpoint takes datagrams up to 8192 bytes: 22 copies of 3000 are too many.
        const QByteArray tooLong = "[{\"match\": \"any\", \"reply\": \"template\", \"data\": \""
            + QByteArray("{req}").repeated(22) + "\"}]";
        // clang-format off
        QTest::newRow("id, counter and length") << idAndCount << QByteArrayList{"\x12\x34?", "\xab\xcd" "ef"} << QByteArrayList{QByteArray("\x12\x34ok\x00\x00\x03", 7), QByteArray("\xab\xcdok\x01\x00\x04", 7)};
        // QByteArray(1, 0) is one zero byte; a literal "\x00" would convert to an empty array.
        QTest::newRow("a counter per rule") << perRule << QByteArrayList{"a", "b", "a", "c"} << QByteArrayList{QByteArray(1, 0), QByteArray("\xff\x00", 2), "\x01", "\xff\x01"};
        QTest::newRow("need_length") << needLength << QByteArrayList{"abc", "abcd"} << QByteArrayList{"short", QByteArray("cd\x07")};
        // 22 times 3000 is 66000 bytes, above the 65507 that a UDP datagram over IPv4 can carry.
        // The second request shows that replies go on afterwards: 22 copies of one byte fit.
        QTest::newRow("longer than a datagram goes unanswered") << tooLong << QByteArrayList{QByteArray(3000, 'x'), "y"} << QByteArrayList{QByteArray(22, 'y')};
        // clang-format on
    }

    void templatesAnswerFromTheRequest()
    {
        QFETCH(QByteArray, rules);
        QFETCH(QByteArrayList, datagrams);
        QFETCH(QByteArrayList, replies);
        m_replies->start(replyRulesFromJson(templateRules(rules)));
        QByteArrayList got;
        // One datagram at a time, with the spy cleared in between, so that the counters advance in
        // a known order and the count to wait for stays 1.
        for (const QByteArray &datagram : datagrams) {
            QVERIFY(m_peer.sendTo(m_endpoint->boundPort(), datagram.toStdString()));
            QTRY_COMPARE(m_arrived->count(), 1);
            m_arrived->clear();
            // Reads without waiting, so the rules used here must set no delay: a reply still
            // pending after the last datagram would be missed. The loop also catches surplus
            // replies, and silence simply leaves the list shorter.
            while (const std::optional<Received> reply = m_peer.receive(0ms))
                got.append(QByteArray::fromStdString(reply->data));
        }
        QCOMPARE(got, replies);
    }

    void eachSenderIsHeldToItsRate()
    {
        qint64 now = 0;
        // The clock reads the local variable by reference, so assigning to now moves time without
        // any waiting, and the burst below falls in a single instant.
        m_replies->setClock([&] { return now; });
        m_replies->start(replyRulesFromJson(rulesFile(R"([{"match": "any", "reply": "echo"}])",
                                                      R"("per_sender_per_second": 3, )")));
        // A second socket on the same address. The rate belongs to the address and not to the
        // port, so its datagram finds the allowance already spent.
        LoopbackPeer other;
        for (int i = 0; i < 5; ++i)
            QVERIFY(m_peer.sendTo(m_endpoint->boundPort(), "storm"));
        QVERIFY(other.sendTo(m_endpoint->boundPort(), "same address, other port"));
        // Five and one datagrams arrive, but 3 replies are sent; if the ports were counted apart
        // there would be 4.
        QTRY_COMPARE(m_arrived->count(), 6);
        QCOMPARE(m_endpoint->counters().sent, 3u);

        // The clock counts milliseconds, so this is one second on, when the sender may be answered
        // again. The total goes from 3 to 4.
        now = 1000;
        QVERIFY(m_peer.sendTo(m_endpoint->boundPort(), "a second later"));
        QTRY_COMPARE(m_arrived->count(), 7);
        QCOMPARE(m_endpoint->counters().sent, 4u);
    }

    void refusesWhatMustNotBeAnswered_data()
    {
        QTest::addColumn<QByteArray>("allow");
        QTest::addColumn<bool>("toPortZero");
        QTest::addColumn<bool>("fromItself");
        QTest::addColumn<bool>("toGroup");
        QTest::addColumn<bool>("answered");
        // Ends in a comma because rulesFile() puts it in front of "rules".
        const QByteArray groups = R"("answer_broadcast_multicast": true, )";
        // clang-format off
        QTest::newRow("unicast") << QByteArray() << false << false << false << true;
        QTest::newRow("port 0") << QByteArray() << true << false << false << false;
        QTest::newRow("itself") << QByteArray() << false << true << false << false;
        // Permission to answer groups must not lift the refusal to answer the endpoint's own
        // datagrams, which could otherwise answer each other without end.
        QTest::newRow("itself, groups allowed") << groups << false << true << false << false;
        QTest::newRow("broadcast or multicast") << QByteArray() << false << false << true << false;
        QTest::newRow("broadcast or multicast allowed") << groups << false << false << true << true;
        // clang-format on
    }

    // Whether a datagram went to a group is the system's word (see
    // tst_reach_namespaces); here it is taken as given.
    void refusesWhatMustNotBeAnswered()
    {
        QFETCH(QByteArray, allow);
        QFETCH(bool, toPortZero);
        QFETCH(bool, fromItself);
        QFETCH(bool, toGroup);
        QFETCH(bool, answered);
        net::LocalAddresses local;
        local.setKnown({ipv4("10.9.0.1", 0)});
        m_replies->setLocalAddresses(local);
        m_replies->start(
            replyRulesFromJson(rulesFile(R"([{"match": "any", "reply": "echo"}])", allow)));

        // Port 0 takes precedence over the endpoint's own port; with neither flag set the sender
        // is the peer, whose socket can then receive the echo.
        const std::uint16_t senderPort = toPortZero ? 0
            : fromItself                            ? m_endpoint->boundPort()
                                                    : m_peer.port();
        net::ReceivedDatagram datagram;
        datagram.payload = "question";
        datagram.wireLength = datagram.payload.size();
        datagram.sender = ipv4("127.0.0.1", senderPort);
        datagram.destination = ipv4("127.0.0.1", m_endpoint->boundPort());
        datagram.toBroadcastOrMulticast = toGroup;
        // Handed over directly, because a loopback peer cannot send from port 0 or from the port
        // the endpoint occupies.
        m_replies->answer(datagram);
        // Failed sends count too. The system may refuse to send to port 0, and such an attempt
        // would stay hidden if successes alone were counted.
        QCOMPARE(m_endpoint->counters().sent + m_endpoint->counters().sendFailures,
                 answered ? 1u : 0u);
        if (answered)
            QCOMPARE(m_peer.receive()->data, std::string("question"));
    }

    void pendingRepliesEndWithTheEndpoint()
    {
        // 60000 ms is the longest delay the reader accepts, far more than the test lasts, so the
        // reply cannot leave by itself before the endpoint is closed.
        m_replies->start(replyRulesFromJson(
            rulesFile(R"([{"match": "any", "reply": "echo", "delay_ms": 60000}])")));
        QVERIFY(m_peer.sendTo(m_endpoint->boundPort(), "wait"));
        QTRY_COMPARE(m_replies->pending(), 1);
        m_endpoint->setActive(false);
        // Compared at once, not retried: the waiting replies have to be gone when setActive(false)
        // returns.
        QCOMPARE(m_replies->pending(), 0);
        QVERIFY(!m_endpoint->Active());
    }

    void stopEndsTheReplies()
    {
        m_replies->start(ReplyRules::echo());
        QVERIFY(m_replies->active());
        m_replies->stop();
        QVERIFY(m_peer.sendTo(m_endpoint->boundPort(), "unanswered"));
        // Stopping the replies leaves the endpoint receiving. The datagram has to be seen arriving
        // first, or the zero below would prove nothing.
        QTRY_COMPARE(m_arrived->count(), 1);
        QCOMPARE(m_endpoint->counters().sent, 0u);
    }

    // Saves rules through one AutoReply and loads them through another, so nothing can be carried
    // over in memory.
    void rulesSurviveTheirFile()
    {
        ReplyRules rules;
        rules.perSenderPerSecond = 7;
        rules.answerPortZero = true;
        // The values run in the order match, pattern, reply, data, delay and needed length. They
        // include what a careless writer would spoil: a backslash-free expression, quotes, a line
        // feed and characters beyond ASCII. The template rule can only be read back if the file is
        // saved as version 2.
        rules.rules = {
            {ReplyRule::Match::Regex, QStringLiteral("^a.c$"), ReplyRule::Reply::Hex,
             QStringLiteral("00 FF"), 250},
            {ReplyRule::Match::Contains, QStringLiteral("中文\n"), ReplyRule::Reply::Text,
             QStringLiteral("\"quoted\""), 0},
            {ReplyRule::Match::Any, {}, ReplyRule::Reply::None, {}, 0},
            {ReplyRule::Match::Any,
             {},
             ReplyRule::Reply::Template,
             QStringLiteral("{req:0..2} \"中\" {crc16-modbus}"),
             0,
             12},
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rules.json"));
        m_replies->start(rules);
        m_replies->saveRules(path);
        AutoReply other(*m_endpoint, m_encoder);
        other.startFromFile(path);
        // Compares the whole set, its order included, since the first matching rule decides.
        QCOMPARE(other.rules(), rules);
    }

    // Each row pairs a file with a piece of the message it must cause. Limits are mostly
    // overstepped by one, so a row fails if its limit moves.
    void refusesRulesThatCannotBeUsed_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("cause");
        const QByteArray any = R"([{"match": "any", "reply": "echo"}])";
        // The loop runs up to and including MostRules, which makes 1001 rules, one more than
        // allowed.
        QByteArray manyRules = "[";
        for (int i = 0; i <= ReplyRules::MostRules; ++i)
            manyRules += QByteArray(i ? "," : "") + R"({"match": "any", "reply": "none"})";
        manyRules += "]";
        // clang-format off
        QTest::newRow("not JSON") << QByteArray("{rules") << "not JSON";
        QTest::newRow("a list") << QByteArray("[]") << "not a JSON object";
        QTest::newRow("other format") << QByteArray(R"({"format": "x", "version": 1, "rules": []})") << "\"format\"";
        QTest::newRow("other version") << QByteArray(R"({"format": "tamseludp-reply-rules", "version": 3, "rules": []})") << "\"version\" must be 1 or 2";
        QTest::newRow("template in version 1") << rulesFile(R"([{"match": "any", "reply": "template", "data": "00"}])") << "rule 1: templates and \"need_length\" need \"version\": 2";
        QTest::newRow("need_length in version 1") << rulesFile(R"([{"match": "any", "reply": "echo", "need_length": 2}])") << "rule 1: templates";
        // Rules and characters are both counted from 1: the faulty rule is the second, and the
        // brace in "00 {foo}" is its fourth character.
        QTest::newRow("malformed template") << templateRules(R"([{"match": "any", "reply": "echo"}, {"match": "any", "reply": "template", "data": "00 {foo}"}])") << "rule 2: data: at character 4: unknown field {foo}";
        // The byte 00 fills offset 0, so the checksum starts at offset 1. The range 0..2 takes in
        // offset 1 and would make the checksum cover itself.
        QTest::newRow("checksum past itself") << templateRules(R"([{"match": "any", "reply": "template", "data": "00 {crc32:0..2}"}])") << "rule 1: data: at character 4: the checksum's range reaches past the checksum";
        QTest::newRow("need_length too large") << templateRules(R"([{"match": "any", "reply": "echo", "need_length": 70000}])") << "\"need_length\" must be a whole number from 0 to 65507";
        QTest::newRow("unknown key") << rulesFile(any, R"("answer_everything": true, )") << "unknown key \"answer_everything\"";
        QTest::newRow("unknown rule key") << rulesFile(R"([{"match": "any", "reply": "echo", "to": "x"}])") << "rule 1: unknown key \"to\"";
        QTest::newRow("no rules") << QByteArray(R"({"format": "tamseludp-reply-rules", "version": 1})") << "\"rules\" must be a list";
        QTest::newRow("rule not an object") << rulesFile("[1]") << "rule 1: not an object";
        QTest::newRow("unknown match") << rulesFile(R"([{"match": "fuzzy", "pattern": "", "reply": "echo"}])") << "rule 1: match: unknown \"fuzzy\"";
        QTest::newRow("unknown reply") << rulesFile(R"([{"match": "any", "reply": "shout"}])") << "rule 1: reply: unknown \"shout\"";
        QTest::newRow("pattern missing") << rulesFile(R"([{"match": "equals", "reply": "echo"}])") << "\"pattern\" must be a string";
        QTest::newRow("pattern a number") << rulesFile(R"([{"match": "equals", "pattern": 1, "reply": "echo"}])") << "\"pattern\" must be a string";
        QTest::newRow("data missing") << rulesFile(R"([{"match": "any", "reply": "text"}])") << "\"data\" must be a string";
        QTest::newRow("delay too long") << rulesFile(R"([{"match": "any", "reply": "echo", "delay_ms": 60001}])") << "\"delay_ms\" must be a whole number from 0 to 60000";
        QTest::newRow("delay a fraction") << rulesFile(R"([{"match": "any", "reply": "echo", "delay_ms": 1.5}])") << "\"delay_ms\"";
        QTest::newRow("delay text") << rulesFile(R"([{"match": "any", "reply": "echo", "delay_ms": "5"}])") << "\"delay_ms\"";
        QTest::newRow("rate 0") << rulesFile(any, R"("per_sender_per_second": 0, )") << "\"per_sender_per_second\"";
        QTest::newRow("flag not a flag") << rulesFile(any, R"("answer_port_zero": 1, )") << "\"answer_port_zero\" must be true or false";
        QTest::newRow("odd hex") << rulesFile(R"([{"match": "hex-prefix", "pattern": "0", "reply": "echo"}])") << "not whole hex pairs";
        // The digits add up to a pair, but the space splits it; spaces may stand only between
        // whole pairs.
        QTest::newRow("hex split pair") << rulesFile(R"([{"match": "any", "reply": "hex", "data": "0 1"}])") << "not whole hex pairs";
        QTest::newRow("not hex") << rulesFile(R"([{"match": "any", "reply": "hex", "data": "zz"}])") << "not whole hex pairs";
        QTest::newRow("bad regex") << rulesFile("[{\"match\": \"regex\", \"pattern\": \"(\", \"reply\": \"echo\"}]") << "rule 1: regular expression: ";
        QTest::newRow("huge regex") << rulesFile("[{\"match\": \"regex\", \"pattern\": \"" + QByteArray(1001, 'a') + "\", \"reply\": \"echo\"}]") << "longer than 1000";
        // The regular expression library lets a pattern open with its own match limit. Accepting
        // that would undo the limit that stops a runaway expression.
        QTest::newRow("regex sets limits") << rulesFile("[{\"match\": \"regex\", \"pattern\": \"(*LIMIT_MATCH=999999999)a\", \"reply\": \"echo\"}]") << "sets its own limits";
        QTest::newRow("deep nesting") << QByteArray(100000, '[') + QByteArray(100000, ']') << "nested deeper";
        // The file's object, its list and a rule make three levels, which is as deep as a valid
        // file goes; an object as a value is the fourth.
        QTest::newRow("nested value") << rulesFile(R"([{"match": "any", "reply": "echo", "data": {"a": 1}}])") << "nested deeper";
        // The data alone is as long as the largest file, so the envelope around it takes the total
        // over the limit.
        QTest::newRow("huge file") << rulesFile(R"([{"match": "any", "reply": "text", "data": ")" + QByteArray(ReplyRules::LargestFile, 'x') + R"("}])") << "larger than";
        QTest::newRow("too many rules") << rulesFile(manyRules) << "more than 1000 rules";
        // The length is judged in UTF-8 bytes, not characters: 65507 characters of three bytes
        // each are 196521 bytes.
        QTest::newRow("data longer than a datagram") << rulesFile("[{\"match\": \"any\", \"reply\": \"text\", \"data\": \"" + QString(ReplyRules::LongestText, QChar(0x4E2D)).toUtf8() + "\"}]") << "rule 1: data is 196521 bytes";
        // 65506 letters and one two-byte character are 65507 characters, within the limit, but
        // 65508 bytes, one too many.
        QTest::newRow("pattern longer than a datagram") << rulesFile("[{\"match\": \"equals\", \"pattern\": \"" + QByteArray(ReplyRules::LongestText - 1, 'a') + "\u00e9\", \"reply\": \"echo\"}]") << "rule 1: pattern is 65508 bytes";
        // clang-format on
    }

    void refusesRulesThatCannotBeUsed()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rules.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        // Closing writes out what is still buffered, so the reader finds the whole text.
        file.close();
        try {
            m_replies->startFromFile(path);
            QFAIL("refused nothing");
        } catch (const std::invalid_argument &refused) {
            const QString what = QString::fromUtf8(refused.what());
            // The message must open with the quoted path, so that the user learns which file was
            // refused before reading why.
            QVERIFY2(what.startsWith(u'"' + path + QStringLiteral("\": ")), qPrintable(what));
            QVERIFY2(what.contains(cause), qPrintable(what));
        }
        // Init() left the replies stopped, and a refused file must not start them.
        QVERIFY(!m_replies->active());
    }

    // A file that cannot be read raises std::runtime_error, whereas one with unusable content
    // raises std::invalid_argument. The rules already running must stay in force.
    void unreadableFileChangesNothing()
    {
        m_replies->start(ReplyRules::echo());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 m_replies->startFromFile(QStringLiteral("/nonexistent/rules")));
        QVERIFY(m_replies->active());
        QCOMPARE(m_replies->rules(), ReplyRules::echo());
    }

    void menuOffersEditingLoadingSavingAndStop()
    {
        // The entries belong to the settings menu alone; the send box gets none.
        QVERIFY(m_replies->menuEntries(MenuHost::SendBox).isEmpty());
        QList<MenuEntry> entries = m_replies->menuEntries(MenuHost::Settings);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].kind, MenuEntry::Kind::AskText);
        QCOMPARE(entries[1].kind, MenuEntry::Kind::AskOpenPath);
        QCOMPARE(entries[2].kind, MenuEntry::Kind::AskSavePath);
        // With no rules started yet, the editor opens on the echo rules as JSON, a text that can
        // be accepted unchanged.
        QCOMPARE(replyRulesFromJson(entries[0].initialText.toUtf8()), ReplyRules::echo());
        // Bad text has to throw before anything changes, which the check of active() that follows
        // confirms.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, entries[0].withText(QStringLiteral("{")));
        QVERIFY(!m_replies->active());
        entries[0].withText(entries[0].initialText);
        QVERIFY(m_replies->active());
        QCOMPARE(m_replies->progressNote(), QStringLiteral("自动应答 0"));
        // Fetched again because the entries depend on the state at the time of the call: while
        // replies run, the first one stops them instead of offering the editor.
        entries = m_replies->menuEntries(MenuHost::Settings);
        QCOMPARE(entries[0].text, QStringLiteral("停止自动应答"));
        entries[0].run(false);
        QVERIFY(!m_replies->active());
    }

private:
    // Declared before m_replies, which is built on it. Members are destroyed in reverse order, so
    // the encoder and the endpoint outlast the replies even if cleanup() did not run.
    PayloadEncoder m_encoder;
    std::unique_ptr<UdpEndpoint> m_endpoint;
    std::unique_ptr<AutoReply> m_replies;
    std::unique_ptr<QSignalSpy> m_arrived;
    // One socket for the whole run, which is why init() empties it.
    LoopbackPeer m_peer;
};

// Starts a QCoreApplication, whose event loop the socket and timers need, without requiring a
// display.
QTEST_GUILESS_MAIN(TestAutoReply)

#include "tst_autoreply.moc"
