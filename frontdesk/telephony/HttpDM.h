#pragma once

#include <QObject>
#include <QUrlQuery>

class ICallInListener;
class TLoopbackHttpServer;
struct TMhHttpRequest;

// The client's call-in listener: the telephony bridge on this machine reports an incoming call with
// GET /callin?no=<number>; the number goes to the registered listener and the bridge gets "OK". Other
// requests get "ERROR REQUEST", a number that is not a telephone number "ERROR PARAMETERS" (and goes
// nowhere); before a listener is registered the answer is empty.
class THttpDataModule : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 CallInPort = 3358;

    // Listens at once on that port of 127.0.0.1; raises TMhRegError when it cannot be bound (another
    // client running on this machine).
    explicit THttpDataModule(quint16 port = CallInPort, QObject *parent = nullptr);
    ~THttpDataModule() override;

    // The program's module; nullptr when none exists.
    static THttpDataModule *Instance();

    quint16 Port() const;
    // The main window registers itself when it is shown; nullptr unregisters.
    void SetListener(ICallInListener *listener);
    ICallInListener *Listener() const { return m_listener; }

private:
    QByteArray MainServerCommandGet(const TMhHttpRequest &request);
    bool HandleCallIn(const QUrlQuery &params);

    TLoopbackHttpServer *MainServer;
    ICallInListener *m_listener = nullptr;
};
