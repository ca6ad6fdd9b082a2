#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class TLoopbackHttpServer;

// What an HTTP GET brought back: the status (0 when no answer came) and the body.
struct THttpAnswer {
    int Status = 0;
    QByteArray Body;
};

// A stand-in for the telephony bridge on this machine: it takes the client's call-outs
// (GET /callout?no=<number>, answered "OK") and reports incoming calls to the client's listener.
class TTelBridge : public QObject
{
    Q_OBJECT
public:
    // Takes call-outs on that port of 127.0.0.1 (0: a free one); raises when it cannot be bound.
    explicit TTelBridge(quint16 port = 0, QObject *parent = nullptr);
    ~TTelBridge() override;

    quint16 Port() const;

    // The numbers asked for so far (decoded), and the request targets as they came.
    QStringList Numbers;
    QList<QByteArray> Targets;

    // Reports an incoming call to the client listening on that port: GET /callin?no=<number, encoded>.
    THttpAnswer CallIn(quint16 clientPort, const QString &number) const;

    // Sends "GET <target> HTTP/1.0" as given, unchecked, to that port of 127.0.0.1 and waits for the
    // answer; the event loop runs meanwhile, so a listener of this thread can answer.
    static THttpAnswer Get(quint16 port, const QByteArray &target, int timeoutMs = 10000);

signals:
    void CallOut(const QString &number);

private:
    TLoopbackHttpServer *m_server;
};
