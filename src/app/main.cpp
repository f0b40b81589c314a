// SPDX-FileCopyrightText: 2026 TamselUDP developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/commandline.h"
#include "app/exitline.h"
#include "app/quitonsignal.h"
#include "app/windowstart.h"
#include "ui/application.h"
#include "ui/messageboxes.h"
#include "ui/udpmainu.h"

#include "net/capturefile.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

namespace {

void print(const QString &text, std::FILE *stream)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Whether an argument may be one of the options that Qt's application object
// takes for itself (-platform, -style, -reverse ...).
bool mayBeQtOption(const QString &argument)
{
    static const QStringList names = {
        QStringLiteral("platform"),
        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"),
        QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),
        QStringLiteral("reverse"),
        QStringLiteral("session"),
        QStringLiteral("display"),
        QStringLiteral("geometry"),
        QStringLiteral("style"),
        QStringLiteral("stylesheet"),
        QStringLiteral("widgetcount"),
        QStringLiteral("name"),
        QStringLiteral("title"),
        QStringLiteral("visual"),
        QStringLiteral("ncols"),
        QStringLiteral("cmap"),
        QStringLiteral("nograb"),
        QStringLiteral("dograb"),
        QStringLiteral("sync"),
    };
    return argument.startsWith(u'-') && !argument.startsWith(QLatin1String("--"))
        && names.contains(argument.mid(1).section(u'=', 0, 0));
}

// Help, version and plain mistakes need no display: they are answered before
// the application object, which needs one, is made. Whatever may involve
// Qt's own options waits for it.
std::optional<CommandLine> answeredEarly(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    CommandLine early = parseCommandLine(arguments);
    if (early.outcome == CommandLine::Outcome::Start)
        return std::nullopt;
    if (early.outcome == CommandLine::Outcome::Fail
        && std::any_of(arguments.begin() + 1, arguments.end(), mayBeQtOption))
        return std::nullopt;
    return early;
}

// A capture file that cannot be written is a command line that cannot be
// followed: told before any window opens. The file is made here, and made
// afresh when the capture starts.
std::optional<CommandLine> captureProblem(const StartOptions &options)
{
    if (options.captureFile.isEmpty())
        return std::nullopt;
    try {
        net::CaptureFile probe(QFile::encodeName(options.captureFile).toStdString());
    } catch (const std::system_error &error) {
        return CommandLine{
            CommandLine::Outcome::Fail,
            {},
            QStringLiteral("tamseludp: --capture: cannot write \"%1\": %2")
                .arg(options.captureFile, QString::fromStdString(error.code().message()))};
    }
    return std::nullopt;
}

// Prints what the command line answered; returns the exit status.
int answer(const CommandLine &commandLine)
{
    if (commandLine.outcome == CommandLine::Outcome::Fail) {
        print(commandLine.output + u'\n', stderr);
        return badCommandLineStatus;
    }
    print(commandLine.output, stdout);
    return 0;
}

// The counts, once the endpoint is closed and every handled datagram shown.
void printStatistics(TForm1 &form)
{
    form.IdUDPServer1.setActive(false);
    form.showReceived();
    print(exitLine(form.statistics.figures()) + u'\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (const auto early = answeredEarly(argc, argv))
        return answer(*early);
    Application app(argc, argv);
    // The application object has taken Qt's own options out of the arguments.
    const CommandLine commandLine = parseCommandLine(QCoreApplication::arguments());
    if (commandLine.outcome != CommandLine::Outcome::Start)
        return answer(commandLine);
    if (const auto problem = captureProblem(commandLine.options))
        return answer(*problem);
    quitOnTerminationSignals();

    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>();
    } catch (const std::exception &error) {
        // Without its endpoint the window cannot work: report and end.
        showErrorBox(QString::fromLocal8Bit(error.what()));
        return 1;
    }
    Form1 = form.get();
    form->show();
    applyStartOptions(commandLine.options, *form);
    const int status = app.exec();
    if (commandLine.options.statistics)
        printStatistics(*form);
    Form1 = nullptr;
    return status;
}
