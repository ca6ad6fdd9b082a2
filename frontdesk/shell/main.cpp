/*
 * Creates the Qt application, names it and runs ClientMain.
 */
#include "ClientMain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mhcrm"));
    return ClientMain(app);
}
