#pragma once

#include <QString>
#include <QThread>

// Asks the telephony bridge on this machine to dial a number: GET /callout?no=<number> to 127.0.0.1, with
// a read time-out of 10 s; the answer is dropped and a failure (no bridge, time-out) ends the thread
// quietly, since the call is logged before. The thread starts when made and deletes itself when done.
class TCallOutThread final : public QThread
{
    Q_OBJECT
public:
    static constexpr quint16 CallOutPort = 3359;
    static constexpr int ReadTimeoutMs = 10000;

    explicit TCallOutThread(const QString &number, quint16 port = CallOutPort);

    // How many call-outs have not yet deleted themselves.
    static int Pending();

protected:
    void run() override;

private:
    ~TCallOutThread() override;

    const QString m_number;
    const quint16 m_port;
};
