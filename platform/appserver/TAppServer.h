#pragma once

#include "TSvcRDM.h"

#include <QTcpServer>
#include <atomic>

// How long a connection may stay quiet and how many may be open at once.
struct TConnectionLimits {
    // A connection that has shown a live session and then sends nothing for this long is closed.
    int IdleMs = 300000;
    // One that has not (yet) shown a live session gets this long between requests.
    int SilentMs = 15000;
    // Connections over this many are closed as they arrive.
    int MaxConnections = 200;
};

// The listener of the remote data module. Every connection is served on a thread of its own, so a long
// query of one client does not hold up the others (their keep-alive included): frames in, one reply
// frame per request, in order. A reply is compressed when its request was. A connection that sends a
// malformed frame, or a frame larger than it may send, is closed; until it has shown a live session its
// frames are limited to a small size.
class TAppServer final : public QTcpServer
{
public:
    TAppServer(TSvcRDM &rdm, const TConnectionLimits &limits, QObject *parent = nullptr);
    // Ends the connections' threads and waits for them.
    ~TAppServer() override;

    bool Listen(quint16 port);
    QString ErrorString() const { return errorString(); }

protected:
    void incomingConnection(qintptr handle) override;

private:
    TSvcRDM &m_rdm;
    const TConnectionLimits m_limits;
    std::atomic<int> m_open{0};
};
