#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mhcrm"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("模块设计器"));
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
