#include "ui/application.h"
#include "ui/messageboxes.h"
#include "ui/udpmainu.h"

#include <exception>
#include <memory>

int main(int argc, char *argv[])
{
    Application app(argc, argv);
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
    const int status = app.exec();
    Form1 = nullptr;
    return status;
}
