#pragma once

#include "TSvcRDM.h"

#include <QTcpServer>

// The listener of the remote data module. Every connection is served on a thread of its own, so a long
// query of one client does not hold up the others (their keep-alive included): frames in, one reply
// frame per request, in order. A reply is compressed when its request was. A connection that sends a
// malformed frame is closed.
class TAppServer final : public QTcpServer
{
public:
    explicit TAppServer(TSvcRDM &rdm, QObject *parent = nullptr);
    // Ends the connections' threads and waits for them.
    ~TAppServer() override;

    bool Listen(quint16 port);
    QString ErrorString() const { return errorString(); }

protected:
    void incomingConnection(qintptr handle) override;

private:
    TSvcRDM &m_rdm;
};
