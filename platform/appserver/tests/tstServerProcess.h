#pragma once

#include <QList>
#include <functional>
#include <memory>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class IReservoir;

// A database name for the running test, unique per test case and at most 59 characters.
QString ServerTestDatabase(const char *prefix);
// A pool of connections to the server at Port, active.
std::shared_ptr<IReservoir> ServerPool(quint16 port, int timeoutMs = 60000);

// The code of the TMhRegError F raises, 0 when it raises none.
int ErrorCodeOf(const std::function<void()> &f);
// A new session key for that user, logged in through Pool.
QString LoginKey(IReservoir &pool, const QString &name, const QString &pwd);

// One mhSvc.ini key the server is started with, written after the test defaults.
struct TServerSetting {
    const char *Section;
    const char *Key;
    QString Value;
};

// The application server started as a program on a fresh harness MariaDB database holding the system
// tables, with its own application home. What it logs goes to a file of that home.
class TServerProcess
{
public:
    ~TServerProcess();

    // Empty on success, else why it failed. AdminPassword is the administrator's first password.
    QString Start(const QString &databaseName, const QString &adminPassword,
                  const QList<TServerSetting> &settings = {});
    void Kill();
    bool Running() const { return m_process.state() == QProcess::Running; }
    quint16 Port() const { return m_port; }
    // The port its file store listens on.
    quint16 FtpPort() const { return m_ftpPort; }
    qint64 Pid() const { return m_process.processId(); }
    QString Home() const { return m_home.path(); }
    QString Log() const;
    // Applied to the next Start: the child's data segment limit (bytes), and every logging category on.
    void SetMemoryLimit(quint64 bytes) { m_memoryLimit = bytes; }
    void SetVerboseLog(bool on) { m_verbose = on; }

private:
    QString StartOnFreePorts(const QString &db, const QString &adminPassword, const QList<TServerSetting> &settings);

    QTemporaryDir m_home;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_ftpPort = 0;
    quint64 m_memoryLimit = 0;
    bool m_verbose = false;
};
