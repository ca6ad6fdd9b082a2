#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The application server started as a program on a fresh harness MariaDB database holding the system
// tables, with its own application home.
class TServerProcess
{
public:
    ~TServerProcess();

    // Empty on success, else why it failed. AdminPassword is the administrator's first password.
    QString Start(const QString &databaseName, const QString &adminPassword);
    void Kill();
    quint16 Port() const { return m_port; }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    quint16 m_port = 0;
};
