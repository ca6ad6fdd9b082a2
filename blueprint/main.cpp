/*
 * Passes the command-line arguments and standard input to DesignerLogin, then shows an empty
 * window, or a message and exit status 1 if refused.
 */
#include "mhMsgBox.h"
#include "uDesignerStart.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mhcrm"));
    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    QString error;
    // mid(1) drops the program's own path.
    if (DesignerLogin(app.arguments().mid(1), input, error) == TDesignerStart::Refused) {
        ShowMsgBox(nullptr, error, mkInfo);
        return 1;
    }
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("模块设计器"));
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
