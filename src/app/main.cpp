#include "app/commandline.h"
#include "app/windowstart.h"
#include "ui/application.h"
#include "ui/messageboxes.h"
#include "ui/udpmainu.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace {

void print(const QString &text, std::FILE *stream)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    // The application object has taken Qt's own options out of the arguments.
    const CommandLine commandLine = parseCommandLine(QCoreApplication::arguments());
    switch (commandLine.outcome) {
    case CommandLine::Outcome::ShowHelp:
    case CommandLine::Outcome::ShowVersion:
        print(commandLine.output, stdout);
        return 0;
    case CommandLine::Outcome::Fail:
        print(commandLine.output + u'\n', stderr);
        return badCommandLineStatus;
    case CommandLine::Outcome::Start:
        break;
    }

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
    Form1 = nullptr;
    return status;
}
