// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/commandline.h"

#include "app/version.h"
#include "ui/repeattimer.h"

#include "net/hostlookup.h"
#include "net/multicast.h"
#include "net/socketerror.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

#include <limits>

namespace {

namespace name {
const QString listen = QStringLiteral("listen");
const QString to = QStringLiteral("to");
const QString data = QStringLiteral("data");
const QString hexSend = QStringLiteral("hex-send");
const QString hexDisplay = QStringLiteral("hex-display");
const QString statistics = QStringLiteral("statistics");
const QString timestamps = QStringLiteral("timestamps");
const QString repeat = QStringLiteral("repeat");
const QString count = QStringLiteral("count");
const QString capture = QStringLiteral("capture");
const QString ipv6 = QStringLiteral("ipv6");
const QString bind = QStringLiteral("bind");
const QString broadcast = QStringLiteral("broadcast");
const QString join = QStringLiteral("join");
const QString multicastHops = QStringLiteral("multicast-hops");
const QString multicastLoop = QStringLiteral("multicast-loop");
const QString help = QStringLiteral("help");
const QString version = QStringLiteral("version");
} // namespace name

constexpr int shortestRepeatMs = RepeatTimer::MinimumInterval;
constexpr int longestRepeatMs = RepeatTimer::MaximumInterval;

// Every option, in the order --help lists them.
const QList<QCommandLineOption> &options()
{
    static const QList<QCommandLineOption> all = {
        {name::listen, QStringLiteral("open the endpoint on PORT at start (本地端口, 启动)"),
         QStringLiteral("PORT")},
        {name::to, QStringLiteral("send to HOST at PORT (对方IP, 对方端口)"),
         QStringLiteral("HOST:PORT")},
        {name::data, QStringLiteral("put TEXT into the send box"), QStringLiteral("TEXT")},
        {name::hexSend, QStringLiteral("tick 16进制发送: the send box holds hex pairs")},
        {name::hexDisplay, QStringLiteral("tick 16进制显示: log received payloads as hex")},
        {name::statistics, QStringLiteral("show the counters; print them on stdout at exit")},
        {name::timestamps, QStringLiteral("begin each received line with its arrival time")},
        {name::repeat, QStringLiteral("repeat the send every MS milliseconds (1 to 3600000)"),
         QStringLiteral("MS")},
        {name::count, QStringLiteral("with --repeat: stop after N sends (0, the default: never)"),
         QStringLiteral("N")},
        {name::capture, QStringLiteral("write received datagrams to FILE in pcap format"),
         QStringLiteral("FILE")},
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
        {{QStringLiteral("h"), name::help}, QStringLiteral("print this help and exit")},
        {name::version, QStringLiteral("print the version and exit")},
    };
    return all;
}

// "  -h, --help", "  --listen PORT": an option as --help names it.
QString synopsisOf(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &each : option.names())
        names << (each.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + each;
    QString synopsis = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        synopsis += u' ' + option.valueName();
    return synopsis;
}

QString optionLine(const QCommandLineOption &option)
{
    constexpr int synopsisWidth = 18;
    return QStringLiteral("  ") + synopsisOf(option).leftJustified(synopsisWidth) + u' '
        + option.description() + u'\n';
}

QString quoted(const QString &value)
{
    return u'"' + value + u'"';
}

// A number written in decimal digits only: no sign, blank or prefix.
std::optional<qint64> decimalNumber(const QString &text)
{
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    if (!digitsOnly.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

std::optional<std::uint16_t> portNumber(const QString &text)
{
    const std::optional<qint64> number = decimalNumber(text);
    if (!number || *number > std::numeric_limits<std::uint16_t>::max())
        return std::nullopt;
    return static_cast<std::uint16_t>(*number);
}

CommandLine failure(const QString &line)
{
    return {CommandLine::Outcome::Fail, {}, QStringLiteral("tamseludp: ") + line};
}

CommandLine optionFailure(const QString &option, const QString &problem)
{
    return failure(QStringLiteral("--") + option + QStringLiteral(": ") + problem);
}

// "Missing value after '--listen'." becomes "missing value after '--listen'".
QString asPartOfLine(QString parserError)
{
    if (parserError.endsWith(u'.'))
        parserError.chop(1);
    if (!parserError.isEmpty())
        parserError[0] = parserError[0].toLower();
    return parserError;
}

CommandLine parserFailure(const QCommandLineParser &parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString &first = unknown.constFirst();
        return failure(
            QStringLiteral("unknown option ")
            + quoted((first.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + first));
    }
    return failure(asPartOfLine(parser.errorText()));
}

// The reach options: the family, the local address, broadcast and groups.
std::optional<CommandLine> readReach(const QCommandLineParser &parser, StartOptions &options)
{
    options.ipv6 = parser.isSet(name::ipv6);
    options.broadcast = parser.isSet(name::broadcast);
    if (parser.isSet(name::bind)) {
        const QString value = parser.value(name::bind);
        std::optional<net::SocketAddress> local;
        try {
            local = net::numericAddress(value.toStdString());
        } catch (const net::SocketError &) {
        }
        if (!local)
            return optionFailure(name::bind, QStringLiteral("not an address: ") + quoted(value));
        if (!local->isIpv4() && !options.ipv6)
            return optionFailure(name::bind,
                                 QStringLiteral("an IPv6 address needs --ipv6: ") + quoted(value));
        options.bindAddress = value;
    }
    QList<net::MulticastGroup> groups;
    for (const QString &value : parser.values(name::join)) {
        net::MulticastGroup group;
        try {
            group = net::multicastGroupFromText(value.toStdString());
        } catch (const net::SocketError &error) {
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
        const qsizetype colon = value.lastIndexOf(u':');
        if (colon < 0)
            return optionFailure(name::to, QStringLiteral("not HOST:PORT: ") + quoted(value));
        const QString host = value.left(colon);
        const QString portText = value.mid(colon + 1);
        if (host.trimmed().isEmpty())
            return optionFailure(name::to, QStringLiteral("no host: ") + quoted(value));
        const std::optional<std::uint16_t> port = portNumber(portText);
        if (!port)
            return optionFailure(name::to, QStringLiteral("not a port: ") + quoted(portText));
        options.destination = SendTarget{host, *port};
    }
    if (parser.isSet(name::data))
        options.sendText = parser.value(name::data);
    if (parser.isSet(name::repeat)) {
        const QString value = parser.value(name::repeat);
        const std::optional<qint64> ms = decimalNumber(value);
        if (!ms || *ms < shortestRepeatMs || *ms > longestRepeatMs)
            return optionFailure(name::repeat,
                                 QStringLiteral("not from 1 to 3600000 milliseconds: ")
                                     + quoted(value));
        options.repeatIntervalMs = static_cast<int>(*ms);
    }
    if (parser.isSet(name::count)) {
        const QString value = parser.value(name::count);
        const std::optional<qint64> count = decimalNumber(value);
        if (!count || *count > std::numeric_limits<int>::max())
            return optionFailure(name::count, QStringLiteral("not a count: ") + quoted(value));
        if (!options.repeatIntervalMs)
            return optionFailure(name::count, QStringLiteral("needs --repeat"));
        options.repeatCount = static_cast<int>(*count);
    }
    if (std::optional<CommandLine> failed = readReach(parser, options))
        return *failed;
    if (parser.isSet(name::capture)) {
        options.captureFile = parser.value(name::capture);
        if (options.captureFile.isEmpty())
            return optionFailure(name::capture, QStringLiteral("no file name"));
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
    if (!parser.parse(arguments))
        return parserFailure(parser);
    if (parser.isSet(name::help))
        return {CommandLine::Outcome::ShowHelp, {}, helpText()};
    if (parser.isSet(name::version))
        return {CommandLine::Outcome::ShowVersion, {}, versionText()};
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument ")
                       + quoted(parser.positionalArguments().constFirst()));

    StartOptions options;
    if (std::optional<CommandLine> failed = readValues(parser, options))
        return *failed;
    options.hexSend = parser.isSet(name::hexSend);
    options.hexDisplay = parser.isSet(name::hexDisplay);
    options.statistics = parser.isSet(name::statistics);
    options.timestamps = parser.isSet(name::timestamps);
    return {CommandLine::Outcome::Start, options, {}};
}

QString helpText()
{
    QString text =
        QStringLiteral("Usage: tamseludp [OPTION]...\n"
                       "Send and receive UDP datagrams by hand, as text or as hex bytes.\n"
                       "Without options the window opens with its usual values; the options\n"
                       "fill in its boxes and open its endpoint at start.\n"
                       "\n"
                       "Options:\n");
    for (const QCommandLineOption &option : options())
        text += optionLine(option);
    text += QStringLiteral("\n"
                           "Qt's own options, such as -platform NAME, are accepted too.\n"
                           "\n"
                           "Exit status:\n"
                           "  0  the window was closed, or help or the version was printed\n"
                           "  1  the window could not be made\n"
                           "  2  the command line could not be followed\n");
    return text;
}

QString versionText()
{
    return QStringLiteral("tamseludp ") + QString::fromLatin1(tamselVersion) + u'\n';
}
