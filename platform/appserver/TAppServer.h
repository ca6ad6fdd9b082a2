#pragma once

#include "TSvcRDM.h"

#include <QHash>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// The listener of the remote data module: frames in, one reply frame per request, in order. A reply is
// compressed when its request was. A connection that sends a malformed frame is closed.
class TAppServer final : public QObject {
public:
    TAppServer(TSvcRDM &rdm, QObject *parent = nullptr);

    bool Listen(quint16 port);
    QString ErrorString() const { return m_server.errorString(); }

private:
    void accept();
    void readFrom(QTcpSocket *socket);

    TSvcRDM &m_rdm;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
