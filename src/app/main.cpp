// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/commandline.h"
#include "app/displaycheck.h"
#include "app/exitline.h"
#include "app/quitonsignal.h"
#include "app/senddata.h"
#include "app/standarddescriptors.h"
#include "app/standardstream.h"
#include "app/windowlessrun.h"
#include "core/quotedtext.h"
#include "ui/windowstart.h"
#include "ui/application.h"
#include "ui/messageboxes.h"
#include "ui/mainwindow.h"

#include "net/capturefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace {

void print(const QString &text, std::FILE *stream)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Qt's own options (-platform, -style, -reverse ...), each with whether it
// takes the next argument as its value.
const QHash<QString, bool> &qtOptions()
{
    static const QHash<QString, bool> options = {
        {QStringLiteral("platform"), true},
        {QStringLiteral("platformpluginpath"), true},
        {QStringLiteral("platformtheme"), true},
        {QStringLiteral("plugin"), true},
        {QStringLiteral("qwindowgeometry"), true},
        {QStringLiteral("qwindowicon"), true},
        {QStringLiteral("qwindowtitle"), true},
        {QStringLiteral("reverse"), false},
        {QStringLiteral("session"), true},
        {QStringLiteral("display"), true},
        {QStringLiteral("geometry"), true},
        {QStringLiteral("style"), true},
        {QStringLiteral("stylesheet"), true},
        {QStringLiteral("widgetcount"), false},
        {QStringLiteral("name"), true},
        {QStringLiteral("title"), true},
        {QStringLiteral("visual"), true},
        {QStringLiteral("ncols"), true},
        {QStringLiteral("cmap"), false},
        {QStringLiteral("nograb"), false},
        {QStringLiteral("dograb"), false},
        {QStringLiteral("sync"), false},
    };
    return options;
}

// Whether an argument may be one of the options that Qt's application object
// takes for itself.
bool mayBeQtOption(const QString &argument)
{
    return argument.startsWith(u'-') && !argument.startsWith(QLatin1String("--"))
        && qtOptions().contains(argument.mid(1).section(u'=', 0, 0));
}

// Qt's own options that take the next argument as their value.
bool takesValue(const QString &qtOption)
{
    return !qtOption.contains(u'=') && qtOptions().value(qtOption.mid(1), false);
}

// The arguments with Qt's own options and their values taken out, as the
// application object of the window would take them.
QStringList withoutQtOptions(const QStringList &arguments)
{
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (i == 0 || !mayBeQtOption(arguments[i])) {
            rest << arguments[i];
            continue;
        }
        if (takesValue(arguments[i]))
            ++i;
    }
    return rest;
}

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Help, version and plain mistakes need no display: they are answered before
// the application object, which needs one, is made. Whatever may involve
// Qt's own options waits for it.
std::optional<CommandLine> answeredEarly(const QStringList &arguments)
{
    CommandLine early = parseCommandLine(arguments);
    if (early.outcome == CommandLine::Outcome::Start)
        return std::nullopt;
    if (early.outcome == CommandLine::Outcome::Fail
        && std::any_of(arguments.begin() + 1, arguments.end(), mayBeQtOption))
        return std::nullopt;
    return early;
}

// The capture's target, opened before any window or endpoint, and kept for
// the capture: problem tells why it cannot be written, a command line that
// cannot be followed.
struct CaptureStart
{
    std::unique_ptr<net::CaptureFile> file;
    std::optional<CommandLine> problem;
};

CaptureStart openCapture(const StartOptions &options)
{
    if (options.captureFile.isEmpty())
        return {};
    const auto refused = [&](const QString &cause) {
        return CaptureStart{nullptr,
                            CommandLine{CommandLine::Outcome::Fail,
                                        {},
                                        QStringLiteral("tamseludp: --capture: cannot write ")
                                            + quotedText(options.captureFile) + QStringLiteral(": ")
                                            + cause}};
    };
    const bool standardOutput = options.captureFile == QStringLiteral("-");
    if (standardOutput && ::isatty(STDOUT_FILENO))
        return refused(QStringLiteral("standard output is a terminal"));
    CaptureStart start;
    try {
        start.file = standardOutput
            ? std::make_unique<net::CaptureFile>(net::CaptureTarget::standardOutput())
            : std::make_unique<net::CaptureFile>(
                QFile::encodeName(options.captureFile).toStdString());
    } catch (const std::system_error &error) {
        return refused(QString::fromStdString(error.code().message()));
    }
    // Flushed at once, so that a target that takes no writes is told now.
    if (!start.file->flush())
        return refused(QString::fromStdString(start.file->errorText()));
    return start;
}

// A signal came before the run began: it ends as a run that a signal ends,
// with nothing counted. The counts go where the run would print them.
int endedBeforeTheRun(const StartOptions &options)
{
    if (options.statistics) {
        const bool toErrors = options.noWindow || options.captureFile == QStringLiteral("-");
        StandardStream(toErrors ? STDERR_FILENO : STDOUT_FILENO)
            .writeWithoutWaiting((exitLine({}) + u'\n').toUtf8());
    }
    return 0;
}

// Prints what the command line answered; returns the exit status.
int answer(const CommandLine &commandLine)
{
    if (commandLine.outcome == CommandLine::Outcome::Stopped)
        return endedBeforeTheRun(commandLine.options);
    if (commandLine.outcome == CommandLine::Outcome::Fail) {
        print(commandLine.output + u'\n', stderr);
        return badCommandLineStatus;
    }
    print(commandLine.output, stdout);
    return 0;
}

// The counts, once the endpoint is closed and every handled datagram shown.
// A pcap stream on stdout leaves them to stderr.
void printStatistics(MainWindow &form, std::FILE *stream)
{
    form.features().endpoint.setActive(false);
    form.showReceived();
    // A stream that does not take it at once does not hold the end.
    StandardStream(fileno(stream))
        .writeWithoutWaiting((exitLine(form.features().statistics.figures()) + u'\n').toUtf8());
}

int runWithoutWindow(int argc, char *argv[], const StartOptions &options)
{
    QCoreApplication app(argc, argv);
    CaptureStart capture = openCapture(options);
    if (capture.problem)
        return answer(*capture.problem);
    // A signal while the data is read leaves nothing to send: the run then
    // ends at once.
    const SendData data = options.sendText || !options.dataFile.isEmpty()
        ? sendData(options, terminationFd())
        : SendData{};
    if (!data.problem.isEmpty())
        return answer({CommandLine::Outcome::Fail, {}, data.problem});
    quitOnTerminationSignals();
    WindowlessRun run(options, data.none ? std::nullopt : std::optional(data.payload),
                      std::move(capture.file));
    return run.run();
}

int runWithWindow(int argc, char *argv[], const QStringList &arguments)
{
    if (!displayExpected(arguments, DisplayEnvironment::current())) {
        print(noDisplayLine() + u'\n', stderr);
        return 1;
    }
    std::optional<PlatformFailureGuard> platformGuard(std::in_place);
    Application app(argc, argv);
    platformGuard.reset();
    // The application object has taken Qt's own options out of the arguments.
    const CommandLine commandLine = parseCommandLine(QCoreApplication::arguments());
    if (commandLine.outcome != CommandLine::Outcome::Start)
        return answer(commandLine);
    CaptureStart capture = openCapture(commandLine.options);
    if (capture.problem)
        return answer(*capture.problem);
    quitOnTerminationSignals();
    app.language().start(commandLine.options.language);

    std::unique_ptr<MainWindow> form;
    try {
        form = std::make_unique<MainWindow>();
    } catch (const std::exception &error) {
        // Without its endpoint the window cannot work: report and end.
        showErrorBox(QString::fromLocal8Bit(error.what()));
        return 1;
    }
    form->show();
    applyStartOptions(commandLine.options, *form, std::move(capture.file));
    // A signal may have come while a box was open at start.
    int status = 0;
    if (terminationRequested())
        form->close();
    else
        status = app.exec();
    if (commandLine.options.statistics)
        printStatistics(*form,
                        commandLine.options.captureFile == QStringLiteral("-") ? stderr : stdout);
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    openClosedStandardDescriptors();
    catchTerminationSignals();
    // A reader that goes away is a failed write, never the end of the program.
    ::signal(SIGPIPE, SIG_IGN);
    const QStringList arguments = argumentsOf(argc, argv);
    const CommandLine withoutWindow = parseCommandLine(withoutQtOptions(arguments));
    if (withoutWindow.outcome == CommandLine::Outcome::Start && withoutWindow.options.noWindow)
        return runWithoutWindow(argc, argv, withoutWindow.options);
    if (withoutWindow.outcome != CommandLine::Outcome::Start
        && (arguments.contains(QStringLiteral("-n"))
            || arguments.contains(QStringLiteral("--no-window"))))
        return answer(withoutWindow);
    if (const auto early = answeredEarly(arguments))
        return answer(*early);
    return runWithWindow(argc, argv, arguments);
}
