// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/commandline.h"

#include "app/quitonsignal.h"
#include "app/version.h"
#include "core/hexcodec.h"
#include "core/sendfields.h"
#include "core/templateerror.h"
#include "core/quotedtext.h"
#include "core/readtoend.h"
#include "core/repeattimer.h"
#include "core/replymatcher.h"
#include "core/replyrules.h"
#include "core/savedpayloads.h"
#include "core/pacedload.h"
#include "core/sendfile.h"
#include "core/textencoding.h"

#include "net/hostlookup.h"
#include "net/multicast.h"
#include "net/probe.h"
#include "net/socketerror.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

namespace name {
// Turns the argument list into one CommandLine: options to start with, a help or version text, a
// failure line, or a stop while a file was read. A single option table feeds the parser, the help
// text and the search for options given twice. parseCommandLine passes one StartOptions through a
// chain of readers, where an empty result means go on and a CommandLine ends the parse. The order
// of the readers matters, since later ones use what earlier ones stored, such as the encoding, the
// destination and whether a load was asked for. Checks across options come after the values are
// read.
const QString listen = QStringLiteral("listen");
const QString to = QStringLiteral("to");
const QString data = QStringLiteral("data");
const QString hexSend = QStringLiteral("hex-send");
const QString fields = QStringLiteral("fields");
const QString hexDisplay = QStringLiteral("hex-display");
const QString statistics = QStringLiteral("statistics");
const QString timestamps = QStringLiteral("timestamps");
const QString showSender = QStringLiteral("show-sender");
const QString showSent = QStringLiteral("show-sent");
const QString hexDump = QStringLiteral("hex-dump");
const QString encoding = QStringLiteral("encoding");
// This and interval are two names of one option in the table, so asking the parser for either
// finds both, and -i as well. Failures call it --repeat whichever name was typed.
const QString repeat = QStringLiteral("repeat");
const QString interval = QStringLiteral("interval");
const QString count = QStringLiteral("count");
const QString capture = QStringLiteral("capture");
const QString noWindow = QStringLiteral("no-window");
const QString dataFile = QStringLiteral("data-file");
const QString wait = QStringLiteral("wait");
const QString expect = QStringLiteral("expect");
const QString echo = QStringLiteral("echo");
const QString replyRules = QStringLiteral("reply-rules");
const QString sendFile = QStringLiteral("send-file");
const QString chunk = QStringLiteral("chunk");
const QString rate = QStringLiteral("rate");
const QString load = QStringLiteral("load");
const QString rtt = QStringLiteral("rtt");
const QString size = QStringLiteral("size");
const QString duration = QStringLiteral("duration");
const QString payload = QStringLiteral("payload");
const QString ipv6 = QStringLiteral("ipv6");
const QString bind = QStringLiteral("bind");
const QString broadcast = QStringLiteral("broadcast");
const QString join = QStringLiteral("join");
const QString multicastHops = QStringLiteral("multicast-hops");
const QString multicastLoop = QStringLiteral("multicast-loop");
const QString language = QStringLiteral("language");
const QString measure = QStringLiteral("measure");
const QString report = QStringLiteral("report");
const QString reportEvery = QStringLiteral("report-every");
const QString quiet = QStringLiteral("quiet");
const QString payloads = QStringLiteral("payloads");
const QString sendSaved = QStringLiteral("send-saved");
const QString help = QStringLiteral("help");
const QString version = QStringLiteral("version");
} // namespace name

// Both limits come from RepeatTimer, but the help text and the failure line in readValues spell
// them out as 1 and 3600000, so a change there has to be made in those texts too.
constexpr int shortestRepeatMs = RepeatTimer::MinimumInterval;
constexpr int longestRepeatMs = RepeatTimer::MaximumInterval;

// Every option, in the order --help lists them.
const QList<QCommandLineOption> &options()
{
    // Built once and then constant, so the address of an entry stays the same for the whole run;
    // repeatedOption relies on that to tell options apart. It also looks at the last name of an
    // entry to find --join, so the long name belongs at the end of the list of names.
    static const QList<QCommandLineOption> all = {
        {{QStringLiteral("l"), name::listen},
         QStringLiteral("open the endpoint on PORT at start (本地端口, 启动)"),
         QStringLiteral("PORT")},
        {name::to, QStringLiteral("send to HOST at PORT (对方IP, 对方端口)"),
         QStringLiteral("HOST:PORT")},
        {{QStringLiteral("d"), name::data},
         QStringLiteral("put TEXT into the send box (\"-\": stdin, no window)"),
         QStringLiteral("TEXT")},
        {name::dataFile, QStringLiteral("without a window: send the bytes of FILE"),
         QStringLiteral("FILE")},
        {{QStringLiteral("x"), name::hexSend},
         QStringLiteral("tick 16进制发送: the send box holds hex pairs")},
        {name::fields, QStringLiteral("tick 字段: the send box and --data carry {fields}")},
        {name::hexDisplay, QStringLiteral("tick 16进制显示: log received payloads as hex")},
        {name::statistics, QStringLiteral("show the counters; print them at exit")},
        {name::timestamps, QStringLiteral("begin each received line with its arrival time")},
        {name::showSender, QStringLiteral("显示来源: begin each received line with its sender")},
        {name::showSent, QStringLiteral("显示发送: log each sent datagram with its destination")},
        {name::hexDump, QStringLiteral("log offset, hex pairs and text; ticks 16进制显示")},
        {name::encoding, QStringLiteral("文本编码: text sent and shown in NAME (GB18030 ...)"),
         QStringLiteral("NAME")},
        {{QStringLiteral("i"), name::interval, name::repeat},
         QStringLiteral("repeat the send every MS milliseconds (1 to 3600000)"),
         QStringLiteral("MS")},
        {{QStringLiteral("c"), name::count},
         QStringLiteral("--repeat's, --load's or --send-file's sends (0: no limit)"),
         QStringLiteral("N")},
        {name::capture, QStringLiteral("write sent and received datagrams as pcap (\"-\": stdout)"),
         QStringLiteral("FILE")},
        {{QStringLiteral("n"), name::noWindow},
         QStringLiteral("run without a window: print each datagram on stdout")},
        {{QStringLiteral("w"), name::wait},
         QStringLiteral("without a window: end after MS with no traffic"),
         QStringLiteral("MS")},
        {name::expect, QStringLiteral("without a window: end once N datagrams arrived"),
         QStringLiteral("N")},
        {name::echo, QStringLiteral("answer every datagram with itself (自动应答)")},
        {name::replyRules, QStringLiteral("answer datagrams by the rules in FILE (自动应答)"),
         QStringLiteral("FILE")},
        {name::sendFile, QStringLiteral("send FILE's bytes as datagrams (发送文件)"),
         QStringLiteral("FILE")},
        {name::chunk, QStringLiteral("with --send-file: N bytes a datagram (1 to 65507; 1024)"),
         QStringLiteral("N")},
        {name::rate, QStringLiteral("R a second, 0: unpaced, to 10000000 (1000; file: 100)"),
         QStringLiteral("R")},
        {name::load, QStringLiteral("send a load of datagrams at --rate at start (负载发送)")},
        {name::size, QStringLiteral("with --load: bytes a datagram, or a range drawn from (64)"),
         QStringLiteral("S|MIN-MAX")},
        {name::duration, QStringLiteral("with --load: end after MS milliseconds"),
         QStringLiteral("MS")},
        {name::payload, QStringLiteral("with --load: numbered probes, --data's bytes, or random"),
         QStringLiteral("probe|data|random")},
        {name::rtt, QStringLiteral("a load of probes whose echoes are timed (往返测量)")},
        {name::ipv6, QStringLiteral("one dual-stack endpoint: IPv6 and IPv4 peers alike")},
        {name::bind, QStringLiteral("bind the numeric ADDRESS only (本地IP, 绑定本地IP)"),
         QStringLiteral("ADDRESS")},
        {name::broadcast, QStringLiteral("allow sends to broadcast addresses (允许广播)")},
        {name::join, QStringLiteral("join GROUP on INTERFACE (name or index); repeatable"),
         QStringLiteral("GROUP[@INTERFACE]")},
        {name::multicastHops, QStringLiteral("hop limit of sends to groups, 0 to 255 (1)"),
         QStringLiteral("N")},
        {name::multicastLoop, QStringLiteral("sends to groups loop back here (on)"),
         QStringLiteral("on|off")},
        {name::measure, QStringLiteral("measure the streams of probes received (测量)")},
        {name::reportEvery,
         QStringLiteral("--measure, --rtt: report every MS ms (10-3600000; 1000)"),
         QStringLiteral("MS")},
        {name::report, QStringLiteral("without a window: the measurement as text or JSON lines"),
         QStringLiteral("text|json")},
        {{QStringLiteral("q"), name::quiet},
         QStringLiteral("without a window: no datagram lines, only reports")},
        {name::language, QStringLiteral("the window's language for this run (last chosen, or zh)"),
         QStringLiteral("en|zh")},
        {name::payloads, QStringLiteral("常用数据 (saved payloads) from FILE, not the default"),
         QStringLiteral("FILE")},
        {name::sendSaved, QStringLiteral("send the saved payload, or play the sequence, NAME"),
         QStringLiteral("NAME")},
        {{QStringLiteral("h"), name::help}, QStringLiteral("print this help and exit")},
        {name::version, QStringLiteral("print the version and exit")},
    };
    return all;
}

// "  -h, --help", "  --listen PORT": an option as --help names it.
QString synopsisOf(const QCommandLineOption &option)
{
    // One-letter names get one dash and longer ones two, so the entry for repeating reads "-i,
    // --interval, --repeat MS".
    QStringList names;
    for (const QString &each : option.names())
        names << (each.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + each;
    QString synopsis = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        synopsis += u' ' + option.valueName();
    return synopsis;
}

// A synopsis too long for its column puts the description on a line of its own.
QString optionLine(const QCommandLineOption &option)
{
    // Descriptions start after 23 characters: two of indent, 20 for the synopsis and one blank.
    // "-h, --help" has 10 characters and gets a gap of 11, while a synopsis of 21 or more is
    // followed by a line break and 23 blanks.
    constexpr int synopsisWidth = 20;
    const QString synopsis = synopsisOf(option);
    const QString gap = synopsis.size() > synopsisWidth
        ? u'\n' + QString(synopsisWidth + 3, u' ')
        : QString(synopsisWidth + 1 - synopsis.size(), u' ');
    return QStringLiteral("  ") + synopsis + gap + option.description() + u'\n';
}

// quotedText gives one line between double quotes with control characters escaped, so a line feed
// inside an argument cannot split a failure line in two.
QString quoted(const QString &value)
{
    return quotedText(value);
}

// A number written in decimal digits only: no sign, blank or prefix.
std::optional<qint64> decimalNumber(const QString &text)
{
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    if (!digitsOnly.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // The digits may still be too many for 64 bits: 9223372036854775808 matches the pattern but
    // sets ok to false, and the result is empty instead of a wrapped number.
    return ok ? std::optional(number) : std::nullopt;
}

// Takes 0 to 65535, so 0 passes as a port for --listen and for --to alike. There is no test for a
// lower limit because decimalNumber admits no sign.
std::optional<std::uint16_t> portNumber(const QString &text)
{
    const std::optional<qint64> number = decimalNumber(text);
    if (!number || *number > std::numeric_limits<std::uint16_t>::max())
        return std::nullopt;
    return static_cast<std::uint16_t>(*number);
}

// The upper limit is that of int although the result is wider, because readValues narrows the
// value for --wait to an int without testing it again. 0 is accepted.
std::optional<qint64> milliseconds(const QString &text)
{
    const std::optional<qint64> number = decimalNumber(text);
    if (!number || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return number;
}

// The options in the result are left at their defaults, so nothing read before the failure reaches
// the caller. The line carries no line feed at its end, unlike the help and version texts.
CommandLine failure(const QString &line)
{
    return {CommandLine::Outcome::Fail, {}, QStringLiteral("tamseludp: ") + line};
}

// Names the option by the long name that the reader passes, not as it was typed: "-l abc" gives:
// tamseludp: --listen: not a port: "abc".
CommandLine optionFailure(const QString &option, const QString &problem)
{
    return failure(QStringLiteral("--") + option + QStringLiteral(": ") + problem);
}

// "Missing value after '--listen'." becomes "missing value after '--listen'".
QString asPartOfLine(QString parserError)
{
    if (parserError.endsWith(u'.'))
        parserError.chop(1);
    // An empty text has no first character to change, so it has to be left alone here.
    if (!parserError.isEmpty())
        parserError[0] = parserError[0].toLower();
    return parserError;
}

// Unknown names are told in this program's own words and only the first of them; other parse
// errors keep Qt's text, fitted into the line by asPartOfLine.
CommandLine parserFailure(const QCommandLineParser &parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString &first = unknown.constFirst();
        // The parser hands out names without their dashes, so they are put back by length. As
        // words after one dash are read as long options, "-nx" is looked up as the name nx and
        // reported as "--nx".
        return failure(
            QStringLiteral("unknown option ")
            + quoted((first.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + first));
    }
    return failure(asPartOfLine(parser.errorText()));
}

// A number from lowest to highest, or the failure naming option.
std::optional<CommandLine> readRange(const QCommandLineParser &parser, const QString &option,
                                     qint64 lowest, qint64 highest, int &into)
{
    // decimalNumber returns nothing for text with a sign, so a negative value fails here like any
    // other bad one and is quoted as typed.
    const QString value = parser.value(option);
    const std::optional<qint64> number = decimalNumber(value);
    if (!number || *number < lowest || *number > highest)
        return optionFailure(
            option, QStringLiteral("not from %1 to %2: ").arg(lowest).arg(highest) + quoted(value));
    // The value is narrowed after the range check, so highest must be a number that an int can
    // hold. On failure the caller's variable keeps what it had.
    into = static_cast<int>(*number);
    return std::nullopt;
}

std::optional<CommandLine> readSendFile(const QCommandLineParser &parser, StartOptions &options)
{
    if (parser.isSet(name::sendFile)) {
        options.sendFile = parser.value(name::sendFile);
        // An empty name fails here too, as it is no file. After this point an empty
        // options.sendFile therefore means that --send-file was not given, which the tests below
        // use.
        const QFileInfo file(options.sendFile);
        if (!file.isFile() || !file.isReadable())
            return optionFailure(
                name::sendFile, QStringLiteral("not a readable file: ") + quoted(options.sendFile));
    }
    if (parser.isSet(name::chunk) && options.sendFile.isEmpty())
        return optionFailure(name::chunk, QStringLiteral("needs --send-file"));
    if (parser.isSet(name::rate) && options.sendFile.isEmpty() && !options.load)
        return optionFailure(name::rate, QStringLiteral("needs --load or --send-file"));
    if (parser.isSet(name::chunk)) {
        if (auto failed =
                readRange(parser, name::chunk, 1, SendFile::LargestChunk, options.sendChunk))
            return failed;
    }
    // Without --rate both rates keep their defaults, so a load and a file can each have their own.
    if (!parser.isSet(name::rate))
        return std::nullopt;
    int rate = 0;
    if (auto failed = readRange(parser, name::rate, 0, PacedLoad::MostPerSecond, rate))
        return failed;
    // One option serves two settings. A load, --rtt included, takes the rate into its plan;
    // otherwise a file must be there, or the check for --rate above would have refused it.
    if (options.load)
        options.loadPlan.perSecond = std::uint64_t(rate);
    else
        options.sendRate = rate;
    return std::nullopt;
}

// "S" or "MIN-MAX", each from 1 to 65507, MIN not above MAX.
std::optional<CommandLine> readSize(const QString &value, net::LoadPlan &plan)
{
    // The second number is optional: "64" sets only the first group and stands for 64 to 64, while
    // "64-512" sets both.
    static const QRegularExpression sizes(QStringLiteral("^([0-9]+)(?:-([0-9]+))?$"));
    const QRegularExpressionMatch match = sizes.match(value);
    const std::optional<qint64> smallest =
        match.hasMatch() ? decimalNumber(match.captured(1)) : std::nullopt;
    // A second number that is present but too large for 64 bits leaves largest empty, which the
    // range check refuses. It does not fall back to the first number.
    const std::optional<qint64> largest =
        match.hasCaptured(2) ? decimalNumber(match.captured(2)) : smallest;
    const qint64 most = net::LoadPlan::LargestSize;
    if (!smallest || !largest || *smallest < 1 || *largest < 1 || *smallest > most
        || *largest > most)
        return optionFailure(name::size,
                             QStringLiteral("not from 1 to %1: ").arg(most) + quoted(value));
    if (*smallest > *largest)
        return optionFailure(name::size, QStringLiteral("MIN above MAX: ") + quoted(value));
    plan.smallest = std::size_t(*smallest);
    plan.largest = std::size_t(*largest);
    // Needs plan.payload to be settled already, which is why readLoad reads --payload before
    // --size. Testing the smaller end is enough, since the larger one is not below it.
    if (plan.payload == net::LoadPayload::Probe && plan.smallest < net::Probe::HeaderLength)
        return optionFailure(
            name::size,
            QStringLiteral("a probe takes at least %1 bytes: ").arg(net::Probe::HeaderLength)
                + quoted(value));
    return std::nullopt;
}

// Runs before readBulkSend and readSendFile, which use options.load to decide where --count and
// --rate go.
std::optional<CommandLine> readLoad(const QCommandLineParser &parser, StartOptions &options)
{
    options.rtt = parser.isSet(name::rtt);
    // --rtt is a load as well, so the later tests of options.load cover both options, and --size
    // and --duration go with either.
    options.load = parser.isSet(name::load) || options.rtt;
    // A load whose echoes are timed consists of probes, so a choice of payload is refused even
    // when it names probe.
    if (options.rtt && parser.isSet(name::payload))
        return optionFailure(name::payload, QStringLiteral("not with --rtt"));
    for (const QString &option : {name::size, name::duration, name::payload})
        if (parser.isSet(option) && !options.load)
            return optionFailure(option, QStringLiteral("needs --load"));
    net::LoadPlan &plan = options.loadPlan;
    if (parser.isSet(name::payload)) {
        const QString value = parser.value(name::payload);
        const QStringList forms = {QStringLiteral("probe"), QStringLiteral("data"),
                                   QStringLiteral("random")};
        if (!forms.contains(value))
            return optionFailure(name::payload,
                                 QStringLiteral("not probe, data or random: ") + quoted(value));
        // The place in forms becomes the enum value: probe is 0, data 1 and random 2. The list
        // must keep the order of net::LoadPayload, or a name would select another payload.
        plan.payload = static_cast<net::LoadPayload>(forms.indexOf(value));
    }
    if (parser.isSet(name::size)) {
        if (auto failed = readSize(parser.value(name::size), plan))
            return failed;
    }
    if (parser.isSet(name::duration)) {
        const std::optional<qint64> ms = milliseconds(parser.value(name::duration));
        if (!ms)
            return optionFailure(name::duration,
                                 QStringLiteral("not a number of milliseconds: ")
                                     + quoted(parser.value(name::duration)));
        plan.duration = std::chrono::milliseconds(*ms);
    }
    return std::nullopt;
}

// The ways of sending many datagrams, one at a time; --count goes with each.
std::optional<CommandLine> readBulkSend(const QCommandLineParser &parser, StartOptions &options)
{
    // Collected in the order of this list, not of the command line. "--rtt --load" therefore fails
    // as "--rtt: not with --load", the same as the other way round.
    QStringList given;
    for (const QString &option : {name::load, name::rtt, name::repeat, name::sendFile})
        if (parser.isSet(option))
            given << option;
    if (given.size() > 1)
        return optionFailure(given.at(1), QStringLiteral("not with --") + given.at(0));
    if (!parser.isSet(name::count))
        return std::nullopt;
    const QString value = parser.value(name::count);
    const std::optional<qint64> count = decimalNumber(value);
    // The limit is that of int because two of the three places that take the count are ints. 0
    // passes and means no limit.
    if (!count || *count > std::numeric_limits<int>::max())
        return optionFailure(name::count, QStringLiteral("not a count: ") + quoted(value));
    if (given.isEmpty())
        return optionFailure(name::count, QStringLiteral("needs --repeat, --load or --send-file"));
    // options.load is also set by --rtt, so both put the count into the plan. As exactly one way
    // of sending was given, the last branch can only be --repeat.
    if (options.load)
        options.loadPlan.count = std::uint64_t(*count);
    else if (parser.isSet(name::sendFile))
        options.sendCount = int(*count);
    else
        options.repeatCount = int(*count);
    return std::nullopt;
}

// Texts in the rules that the encoding cannot carry, or not in one datagram,
// are refused as the file's.
void checkReplyRulesIn(const ReplyRules &rules, const QString &encodingName, const QString &path)
{
    try {
        // readValues has already refused an encoding name that is not known, so the fallback to a
        // default TextEncoding is for a run where --encoding was not given.
        checkReplyRules(rules, TextEncoding::named(encodingName).value_or(TextEncoding()));
    } catch (const std::invalid_argument &refused) {
        // The refusal itself does not say which file it is about, so it is thrown again with the
        // path for readReplyOptions to report.
        throw refusalInFile(path, refused);
    }
}

// The rules file is read here, so that one that cannot be used is refused
// before the program starts.
std::optional<CommandLine> readReplyOptions(const QCommandLineParser &parser, StartOptions &options)
{
    if (parser.isSet(name::echo) && parser.isSet(name::replyRules))
        return optionFailure(name::echo, QStringLiteral("not with --reply-rules"));
    // Echoing is done with a built-in set of rules, so the rest of the program sees one kind of
    // automatic answer. This is why --echo and --reply-rules exclude each other.
    if (parser.isSet(name::echo))
        options.replyRules = ReplyRules::echo();
    if (parser.isSet(name::replyRules)) {
        const QString path = parser.value(name::replyRules);
        try {
            // The descriptor lets a termination signal end the read, which matters when the path
            // is a FIFO that nobody writes to.
            options.replyRules = readReplyRulesFile(path, terminationFd());
            // Uses options.encoding, so readValues has to read --encoding before it calls this
            // method.
            checkReplyRulesIn(*options.replyRules, options.encoding, path);
        } catch (const ReadStopped &) {
            // A stop is not a bad file: it has its own outcome and no message. This handler stands
            // before the general one so that a signal is not reported as a refusal of the rules.
            return CommandLine{CommandLine::Outcome::Stopped, options, {}};
        } catch (const std::exception &refused) {
            return optionFailure(name::replyRules, QString::fromUtf8(refused.what()));
        }
    }
    return readSendFile(parser, options);
}

// The reach options: the family, the local address, broadcast and groups.
std::optional<CommandLine> readReach(const QCommandLineParser &parser, StartOptions &options)
{
    // Set before --bind and --join are read, since both refuse an IPv6 address when this is off.
    // The order on the command line does not matter.
    options.ipv6 = parser.isSet(name::ipv6);
    options.broadcast = parser.isSet(name::broadcast);
    if (parser.isSet(name::bind)) {
        const QString value = parser.value(name::bind);
        std::optional<net::SocketAddress> local;
        try {
            // A text that is no numeric address throws, and the empty handler leaves local unset,
            // so the one failure below covers that case. Host names are not looked up for --bind.
            local = net::numericAddress(value.toStdString());
        } catch (const net::SocketError &) {
        }
        if (!local)
            return optionFailure(name::bind, QStringLiteral("not an address: ") + quoted(value));
        if (!local->isIpv4() && !options.ipv6)
            return optionFailure(name::bind,
                                 QStringLiteral("an IPv6 address needs --ipv6: ") + quoted(value));
        // The text is kept, not the parsed address; parsing it here only serves to refuse a bad
        // one early.
        options.bindAddress = value;
    }
    // Holds the parsed groups for the comparison below, so that a second join is found by what it
    // means and not by how it is spelled. What is passed on in options.joins is the text.
    QList<net::MulticastGroup> groups;
    for (const QString &value : parser.values(name::join)) {
        net::MulticastGroup group;
        try {
            group = net::multicastGroupFromText(value.toStdString());
        } catch (const net::SocketError &error) {
            // An interface that does not exist is told apart by its error code, since the group in
            // front of the @ may be perfectly good.
            return optionFailure(name::join,
                                 (error.code() == ENODEV
                                      ? QStringLiteral("no such interface: ")
                                      : QStringLiteral("not a multicast group: "))
                                     + quoted(value));
        }
        if (group.group.family() == AF_INET6 && !options.ipv6)
            return optionFailure(name::join,
                                 QStringLiteral("an IPv6 group needs --ipv6: ") + quoted(value));
        if (groups.contains(group))
            return optionFailure(name::join, QStringLiteral("joined twice: ") + quoted(value));
        groups << group;
        options.joins << value;
    }
    if (parser.isSet(name::multicastHops)) {
        const QString value = parser.value(name::multicastHops);
        const std::optional<qint64> hops = decimalNumber(value);
        // Only the upper limit needs a test, because decimalNumber yields nothing below 0.
        if (!hops || *hops > 255)
            return optionFailure(name::multicastHops,
                                 QStringLiteral("not from 0 to 255: ") + quoted(value));
        options.multicastHops = static_cast<int>(*hops);
    }
    if (parser.isSet(name::multicastLoop)) {
        const QString value = parser.value(name::multicastLoop);
        if (value != QStringLiteral("on") && value != QStringLiteral("off"))
            return optionFailure(name::multicastLoop,
                                 QStringLiteral("not on or off: ") + quoted(value));
        options.multicastLoop = value == QStringLiteral("on");
    }
    return std::nullopt;
}

// --report and --report-every need something that produces reports: the measuring of received
// probes or the timing of echoes. Either one is enough.
std::optional<CommandLine> readMeasure(const QCommandLineParser &parser, StartOptions &options)
{
    options.measure = parser.isSet(name::measure);
    options.quiet = parser.isSet(name::quiet);
    if (parser.isSet(name::report) && !options.measure && !parser.isSet(name::rtt))
        return optionFailure(name::report, QStringLiteral("needs --measure or --rtt"));
    if (parser.isSet(name::reportEvery) && !options.measure && !parser.isSet(name::rtt))
        return optionFailure(name::reportEvery, QStringLiteral("needs --measure or --rtt"));
    if (parser.isSet(name::report)) {
        const QString value = parser.value(name::report);
        if (value != QStringLiteral("text") && value != QStringLiteral("json"))
            return optionFailure(name::report,
                                 QStringLiteral("not text or json: ") + quoted(value));
        // Stored only when --report was given. windowlessProblem takes a set value as a sign of
        // the option and refuses it when there is a window.
        options.report = value == QStringLiteral("json") ? StartOptions::ReportForm::Json
                                                         : StartOptions::ReportForm::Text;
    }
    if (parser.isSet(name::reportEvery)) {
        int ms = 0;
        if (auto failed = readRange(parser, name::reportEvery, 10, 3'600'000, ms))
            return failed;
        options.reportEveryMs = ms;
    }
    return std::nullopt;
}

// Reads the values of the options that take one into options; returns the
// failure of the first that cannot be read.
std::optional<CommandLine> readValues(const QCommandLineParser &parser, StartOptions &options)
{
    if (parser.isSet(name::listen)) {
        const QString value = parser.value(name::listen);
        options.listenPort = portNumber(value);
        if (!options.listenPort)
            return optionFailure(name::listen, QStringLiteral("not a port: ") + quoted(value));
    }
    if (parser.isSet(name::to)) {
        const QString value = parser.value(name::to);
        // Splits at the last colon, because an IPv6 address has colons of its own: "[::1]:9000"
        // gives "[::1]" and "9000", and the host then loses its brackets. "[]" is too short for
        // that and stays as it is.
        const qsizetype colon = value.lastIndexOf(u':');
        if (colon < 0)
            return optionFailure(name::to, QStringLiteral("not HOST:PORT: ") + quoted(value));
        QString host = value.left(colon);
        // An IPv6 address takes brackets before its port.
        if (host.size() > 2 && host.startsWith(u'[') && host.endsWith(u']'))
            host = host.mid(1, host.size() - 2);
        const QString portText = value.mid(colon + 1);
        // Refuses ":9000" and a host of blanks only. Whether the host exists is not found out
        // here.
        if (host.trimmed().isEmpty())
            return optionFailure(name::to, QStringLiteral("no host: ") + quoted(value));
        const std::optional<std::uint16_t> port = portNumber(portText);
        if (!port)
            return optionFailure(name::to, QStringLiteral("not a port: ") + quoted(portText));
        options.destination = Destination{host, *port};
    }
    if (parser.isSet(name::data)) {
        // "-" is stored as a file name, so that reading stdin goes the same way as --data-file.
        // sendText stays unset then, and later checks have to look at both fields to know whether
        // there is data.
        if (parser.value(name::data) == QStringLiteral("-"))
            options.dataFile = QStringLiteral("-");
        else
            options.sendText = parser.value(name::data);
    }
    if (parser.isSet(name::dataFile)) {
        options.dataFile = parser.value(name::dataFile);
        // An empty dataFile means elsewhere that there is none, so an empty name has to be refused
        // or the option would be silently dropped.
        if (options.dataFile.isEmpty())
            return optionFailure(name::dataFile, QStringLiteral("no file name"));
        if (parser.isSet(name::data))
            return optionFailure(name::dataFile, QStringLiteral("not with --data"));
    }
    if (parser.isSet(name::repeat)) {
        const QString value = parser.value(name::repeat);
        const std::optional<qint64> ms = decimalNumber(value);
        if (!ms || *ms < shortestRepeatMs || *ms > longestRepeatMs)
            return optionFailure(name::repeat,
                                 QStringLiteral("not from 1 to 3600000 milliseconds: ")
                                     + quoted(value));
        options.repeatIntervalMs = static_cast<int>(*ms);
    }
    // Comes before readBulkSend, which asks options.load where the number from --count belongs.
    if (std::optional<CommandLine> failed = readLoad(parser, options))
        return *failed;
    if (std::optional<CommandLine> failed = readBulkSend(parser, options))
        return *failed;
    if (parser.isSet(name::wait)) {
        const std::optional<qint64> ms = milliseconds(parser.value(name::wait));
        if (!ms)
            return optionFailure(name::wait,
                                 QStringLiteral("not a number of milliseconds: ")
                                     + quoted(parser.value(name::wait)));
        options.waitMs = static_cast<int>(*ms);
    }
    if (parser.isSet(name::expect)) {
        const std::optional<qint64> count = decimalNumber(parser.value(name::expect));
        // The count is kept as an int, so 2147483648 and above is refused here instead of being
        // cut short by the cast.
        if (!count || *count > std::numeric_limits<int>::max())
            return optionFailure(
                name::expect, QStringLiteral("not a count: ") + quoted(parser.value(name::expect)));
        // Met before it starts, it would end a run that then never ends.
        if (*count == 0)
            return optionFailure(name::expect,
                                 QStringLiteral("not 1 or more: ")
                                     + quoted(parser.value(name::expect)));
        options.expectCount = static_cast<int>(*count);
    }
    if (parser.isSet(name::encoding)) {
        const QString value = parser.value(name::encoding);
        // A name that gets past this check can be looked up again by the later steps without a
        // failure of its own. They use it for reply rules, saved payloads and fields.
        if (!TextEncoding::named(value))
            return optionFailure(name::encoding,
                                 QStringLiteral("unknown encoding: ") + quoted(value));
        options.encoding = value;
    }
    if (std::optional<CommandLine> failed = readReach(parser, options))
        return *failed;
    if (parser.isSet(name::language)) {
        const QString value = parser.value(name::language);
        // An unknown name gives no language, and the option is then refused. Without --language
        // the field stays unset, which leaves the choice to the rest of the program.
        options.language = languageNamed(value);
        if (!options.language)
            return optionFailure(name::language, QStringLiteral("not en or zh: ") + quoted(value));
    }
    if (std::optional<CommandLine> failed = readMeasure(parser, options))
        return *failed;
    if (parser.isSet(name::capture)) {
        options.captureFile = parser.value(name::capture);
        if (options.captureFile.isEmpty())
            return optionFailure(name::capture, QStringLiteral("no file name"));
    }
    // Comes last because it needs the encoding and the load flag, and because it may wait on a
    // file. By now the cheaper checks of the other values have passed.
    return readReplyOptions(parser, options);
}

// The payloads file is read here, so that one that cannot be used, or a
// name that it does not hold, is refused before the program starts.
std::optional<CommandLine> readSavedPayloads(const QCommandLineParser &parser,
                                             StartOptions &options)
{
    // The parser returns an empty text for an option that was not given, so empty fields stand for
    // absence. An empty name after --payloads has to be refused for that reason.
    options.payloadsFile = parser.value(name::payloads);
    options.sendSaved = parser.value(name::sendSaved);
    if (parser.isSet(name::payloads) && options.payloadsFile.isEmpty())
        return optionFailure(name::payloads, QStringLiteral("no file name"));
    // Without either option no file is opened, so a damaged default file cannot stop a run that
    // does not use it.
    if (!parser.isSet(name::payloads) && !parser.isSet(name::sendSaved))
        return std::nullopt;
    const QString path =
        options.payloadsFile.isEmpty() ? defaultSavedPayloadsPath() : options.payloadsFile;
    SavedPayloads saved;
    try {
        saved = readSavedPayloadsFile(path);
    } catch (const std::exception &refused) {
        // Blames the option that caused the read: --payloads when it named the file, otherwise
        // --send-saved, which made the default file necessary.
        return optionFailure(parser.isSet(name::payloads) ? name::payloads : name::sendSaved,
                             QString::fromUtf8(refused.what()));
    }
    // With --payloads alone the file is read only to find out whether it can be used, and what was
    // read is dropped.
    if (!parser.isSet(name::sendSaved))
        return std::nullopt;
    // A saved payload is a send of its own, so it excludes the other sources of data and the other
    // ways of sending. --count needs no entry, as readBulkSend refuses it without one of those.
    for (const QString &option :
         {name::data, name::dataFile, name::sendFile, name::load, name::rtt, name::repeat})
        if (parser.isSet(option))
            return optionFailure(name::sendSaved, QStringLiteral("not with --") + option);
    // The names of the payloads to be checked: the given name itself, or the payload of each step
    // when the name is that of a sequence. A sequence is looked up first, so it wins over a
    // payload of the same name.
    QStringList sent{options.sendSaved};
    if (const PayloadSequence *sequence = saved.sequence(options.sendSaved)) {
        sent.clear();
        for (const PayloadSequence::Step &step : sequence->steps)
            sent << step.payload;
    } else if (!saved.payload(options.sendSaved)) {
        return optionFailure(name::sendSaved,
                             QStringLiteral("no payload or sequence named ")
                                 + quoted(options.sendSaved) + QStringLiteral(" in ")
                                 + quoted(path));
    }
    const TextEncoding encoding = TextEncoding::named(options.encoding).value_or(TextEncoding());
    for (const QString &each : sent) {
        // The pointer is followed without a test. A single name was looked up just above; for a
        // sequence this relies on each step naming a payload that the file holds.
        const SavedPayload &payload = *saved.payload(each);
        try {
            // The bytes are thrown away. The call is made for its exception, so that a payload the
            // encoding cannot carry is refused now and not in the middle of a sequence.
            savedPayloadBytes(payload, encoding);
        } catch (const std::exception &refused) {
            return optionFailure(name::sendSaved,
                                 quoted(each) + QStringLiteral(": ")
                                     + QString::fromUtf8(refused.what()));
        }
        // Without a window there is no box to take a destination from, so every payload to be sent
        // needs its own or the one from --to. One step without it is enough to refuse the
        // sequence.
        if (options.noWindow && !payload.to && !options.destination)
            return optionFailure(name::sendSaved,
                                 quoted(each) + QStringLiteral(" has no \"to\": it needs --to"));
    }
    return std::nullopt;
}

// The first option given more than once, as it was named; --join is meant
// to be given once for each group.
std::optional<QString> repeatedOption(const QCommandLineParser &parser)
{
    static const QStringList mayRepeat = {QStringLiteral("join")};
    QList<const QCommandLineOption *> seen;
    // Gives the names as typed, one for each time an option occurs, so the same option may turn up
    // under different names.
    for (const QString &given : parser.optionNames()) {
        const auto option = std::find_if(options().begin(), options().end(), [&](const auto &each) {
            return each.names().contains(given);
        });
        if (option == options().end() || mayRepeat.contains(option->names().constLast()))
            continue;
        // Compares table entries, not names: "-i 5 --repeat 6" is one option given twice and is
        // reported as "--repeat", the name by which it came the second time.
        if (seen.contains(&*option))
            return (given.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + given;
        seen << &*option;
    }
    return std::nullopt;
}

// What only the run without a window takes, and what that run needs.
std::optional<CommandLine> windowlessProblem(const StartOptions &options)
{
    // With a window, anything that only the other run understands is an error, not ignored, and
    // the first one found is reported.
    if (!options.noWindow) {
        // Tested before the general case below, so that "--data -" is answered with a hint about
        // the "-" and not with a complaint about --data-file.
        if (options.dataFile == QStringLiteral("-"))
            return optionFailure(name::data, QStringLiteral("\"-\" needs --no-window"));
        if (!options.dataFile.isEmpty())
            return optionFailure(name::dataFile, QStringLiteral("needs --no-window"));
        if (options.waitMs)
            return optionFailure(name::wait, QStringLiteral("needs --no-window"));
        if (options.expectCount)
            return optionFailure(name::expect, QStringLiteral("needs --no-window"));
        if (options.report)
            return optionFailure(name::report, QStringLiteral("needs --no-window"));
        if (options.quiet)
            return optionFailure(name::quiet, QStringLiteral("needs --no-window"));
        return std::nullopt;
    }
    // Data can be a text or a file, stdin included. A file for --send-file is not counted here,
    // since it is sent in chunks and not as one payload.
    const bool hasData = options.sendText || !options.dataFile.isEmpty();
    const bool sends = hasData || !options.sendFile.isEmpty() || options.load;
    // readSavedPayloads has already refused the options that clash with a saved send and checked
    // that each payload has a destination, so the rules below do not apply.
    if (!options.sendSaved.isEmpty())
        return std::nullopt;
    const bool loadsData = options.load && options.loadPlan.payload == net::LoadPayload::Data;
    // Data and a load of data must come together or not at all. "--load --payload data" without
    // --data fails, and so does "--load --payload random -d hi", where the text would go unused.
    if (options.load && hasData != loadsData)
        return optionFailure(name::payload,
                             QStringLiteral("--data or --data-file go with --payload data only"));
    if (hasData && !options.sendFile.isEmpty())
        return optionFailure(name::sendFile, QStringLiteral("not with --data or --data-file"));
    if (sends && !options.destination)
        return failure(QStringLiteral("--no-window: sending needs --to"));
    // A load or a file together with --repeat was refused by readBulkSend, so data is the only
    // thing left that could be repeated.
    if (!hasData && options.repeatIntervalMs)
        return optionFailure(name::repeat, QStringLiteral("nothing to send"));
    // What remains is a run that only receives, and it has to be told a port to listen on.
    if (!sends && !options.listenPort)
        return failure(QStringLiteral("--no-window: nothing to do without --listen or --data"));
    return std::nullopt;
}

// Without a window, --data's fields are read as its sends will read them.
std::optional<CommandLine> fieldsProblem(const StartOptions &options)
{
    if (!options.fields)
        return std::nullopt;
    // Only the text from the command line can be read for fields here. Data from a file or stdin
    // is not at hand yet, so the combination is refused.
    if (options.noWindow && !options.dataFile.isEmpty())
        return optionFailure(name::fields, QStringLiteral("not with --data-file or --data -"));
    // The window shows a malformed field in its box and refuses its sends.
    if (!options.sendText || !options.noWindow)
        return std::nullopt;
    SendFields fields;
    try {
        // A trial run: the expanded bytes are dropped and the fields object is local, so the run
        // that follows starts with its own. The form and encoding are those the sends use, and a
        // TemplateError is reported under --data because the fault is in that text.
        expandSendText(*options.sendText, options.hexSend ? PayloadForm::Hex : PayloadForm::Text,
                       TextEncoding::named(options.encoding).value_or(TextEncoding()), &fields);
    } catch (const TemplateError &error) {
        return optionFailure(name::data, QString::fromUtf8(error.what()));
    } catch (const std::exception &) {
        // What the encoding cannot carry is told as without fields.
    }
    return std::nullopt;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // "-listen 9000" reads as "--listen 9000", as Qt's own options do.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(options());
    // parse reports a failure through its return value, whereas the parser's process method would
    // print a message and end the program itself. The first argument is taken as the program's
    // name. A parse error comes before help, so an unknown option next to --help still fails.
    if (!parser.parse(arguments))
        return parserFailure(parser);
    // Answered before any value is read, so "--help --listen abc" prints the help and does not
    // complain about the port. With --version given as well, help wins.
    if (parser.isSet(name::help))
        return {CommandLine::Outcome::ShowHelp, {}, helpText()};
    if (parser.isSet(name::version))
        return {CommandLine::Outcome::ShowVersion, {}, versionText()};
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument ")
                       + quoted(parser.positionalArguments().constFirst()));

    // Has to run before the readers: the parser returns only the last value of an option given
    // several times, so an earlier one would be lost without a word.
    if (const std::optional<QString> repeated = repeatedOption(parser))
        return failure(QStringLiteral("option given twice: ") + quoted(*repeated));

    StartOptions options;
    options.hexSend = parser.isSet(name::hexSend);
    options.hexDisplay = parser.isSet(name::hexDisplay);
    options.statistics = parser.isSet(name::statistics);
    options.timestamps = parser.isSet(name::timestamps);
    options.noWindow = parser.isSet(name::noWindow);
    options.showSender = parser.isSet(name::showSender);
    options.showSent = parser.isSet(name::showSent);
    options.hexDump = parser.isSet(name::hexDump);
    // A dump is a form of hex display, so it switches that on whether or not --hex-display was
    // given.
    options.hexDisplay = options.hexDisplay || options.hexDump;
    // First of the readers, since the checks after it use the text to send, the encoding, the
    // destination and the load flag that it stores.
    if (std::optional<CommandLine> failed = readValues(parser, options))
        return *failed;
    options.fields = parser.isSet(name::fields);
    if (std::optional<CommandLine> failed = fieldsProblem(options))
        return *failed;
    // A text with fields is left out because its braces are no hex digits; fieldsProblem has
    // looked at it before if there is no window. This check applies with a window too.
    if (options.hexSend && options.sendText && !options.fields
        && !wholeHexPairs(*options.sendText, HexSeparators::Spaces))
        return optionFailure(name::data,
                             QStringLiteral("not hex pairs: ") + quoted(*options.sendText));
    // Needs options.noWindow, the encoding and the destination, and itself stores
    // options.sendSaved. windowlessProblem reads that field, so it has to come after.
    if (std::optional<CommandLine> failed = readSavedPayloads(parser, options))
        return *failed;
    if (std::optional<CommandLine> failed = windowlessProblem(options))
        return *failed;
    return {CommandLine::Outcome::Start, options, {}};
}

QString helpText()
{
    // The prose here and below is written by hand, while the option lines come from the table. A
    // change to an exit status, the output format or a rule between options has to be carried over
    // into it.
    QString text =
        QStringLiteral("Usage: tamseludp [OPTION]...\n"
                       "Send and receive UDP datagrams by hand, as text or as hex bytes.\n"
                       "Without options the window opens with its usual values; the options\n"
                       "fill in its boxes and open its endpoint at start.\n"
                       "\n"
                       "Options:\n");
    for (const QCommandLineOption &option : options())
        text += optionLine(option);
    text += QStringLiteral(
        "\n"
        "Short options take their value as the next argument (-l 9000, not -l9000)\n"
        "and are never bundled (-n -x, not -nx). No option may be given twice.\n"
        "Qt's own options, such as -platform NAME, are accepted too; without a\n"
        "window they are ignored.\n"
        "\n"
        "Without a window (-n) each received datagram is one line on stdout,\n"
        "  HH:MM:SS.uuuuuu ← ADDRESS:PORT LENGTH PAYLOAD\n"
        "and --statistics prints the counts on stderr at exit. PAYLOAD is the text\n"
        "in --encoding (UTF-8 unless given) with marks for what would not show:\n"
        "<CR>, <LF>, <NUL>, <ESC> ..., <U+FEFF> ..., and <0xFF> for each byte\n"
        "that is no character in the encoding or only switches its state. A run\n"
        "that only sends ends after its last send, one that listens runs until\n"
        "SIGINT, SIGTERM or SIGHUP, unless -w or --expect ends it first. A signal\n"
        "ends it even while it waits for input or for a reader of its output.\n"
        "A destination found unreachable (the system's ICMP port, host or network\n"
        "unreachable) is one line on stderr, ADDRESS:PORT: port unreachable, at\n"
        "most one a second for each destination, with a count; while --expect\n"
        "waits, it ends the run at once with status 3.\n"
        "\n"
        "--measure counts the streams of probes (datagrams that number and stamp\n"
        "themselves, as a load sends them) where they are read: for each stream\n"
        "one line each interval and a summary at the end (text), or with --report\n"
        "json one JSON object a line and nothing else on stdout. --quiet prints\n"
        "no datagram lines. Loss after a stream's last received sequence cannot\n"
        "be seen by a receiver.\n"
        "\n"
        "--capture into a FIFO or pipe never waits for its reader: up to 16 MiB\n"
        "is kept for it, beyond that, or when the reader leaves, the capture ends.\n"
        "--send-file works without a window too and ends the run after its last\n"
        "datagram.\n"
        "\n"
        "A probe that sends and waits for one answer, for instance:\n"
        "  tamseludp -n --to 127.0.0.1:7 -d ping -w 2000 --expect 1\n"
        "The manual page has more examples.\n"
        "\n"
        "Exit status:\n"
        "  0  the window was closed, the run ended, or help or the version was printed\n"
        "  1  the window could not be made (no display); --expect N met fewer\n"
        "  2  the command line could not be followed\n"
        "  3  without a window: a network operation, a file or stdout failed, or a\n"
        "     destination was unreachable while --expect waited\n"
        "The first that holds gives the status: 2, then 3, then 1, then 0.\n");
    return text;
}

// One line with its line feed included, ready to print as it is, in the same way as the help text.
QString versionText()
{
    return QStringLiteral("tamseludp ") + QString::fromLatin1(tamselVersion) + u'\n';
}
