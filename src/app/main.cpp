#include "udpmainu.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("TamselUDP测试软件"));
    TForm1 form;
    Form1 = &form;
    form.show();
    return app.exec();
}
