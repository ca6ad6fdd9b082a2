/*
 * Tests a host and port by a TCP connection, a UDP question and answer, or an FTP greeting. Each
 * probe checks the port, resolves the host and then blocks the calling thread while it waits on a
 * local socket.
 */
#include "mhPortProbe.h"
#include "mhGbk.h"
#include "umhUtils.h"

#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

namespace
{

constexpr int ConnectWaitMs = 1000;
constexpr quint32 AskPortCommand = 13;

// Must run before the casts to quint16, which would wrap: 65557 would become port 21.
bool validPort(int port)
{
    return port > 0 && port <= 65535;
}

// The ask-port message in its full form: the command as 4 little-endian bytes, then the document.
QByteArray askPortDatagram()
{
    QByteArray datagram(4, '\0');
    qToLittleEndian(AskPortCommand, datagram.data());
    return datagram + mhgbk::writeXml(NewUdpMsgXml(quint8(AskPortCommand)));
}

} // namespace

bool ProbeTcpPort(const QString &host, int port)
{
    QString address;
    if (!validPort(port) || !ResolveHostAddress(host, address))
        return false;
    QTcpSocket socket;
    socket.connectToHost(address, quint16(port));
    const bool open = socket.waitForConnected(ConnectWaitMs);
    socket.abort();
    return open;
}

bool ProbeUdpPort(const QString &host, int port, int waitMs)
{
    QString address;
    if (!validPort(port) || !ResolveHostAddress(host, address))
        return false;
    QUdpSocket socket;
    // Connected, so a closed port is reported at once instead of waiting out every try.
    socket.connectToHost(address, quint16(port));
    if (!socket.waitForConnected(ConnectWaitMs))
        return false;
    const QByteArray datagram = askPortDatagram();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (socket.write(datagram) != datagram.size())
            return false;
        if (socket.waitForReadyRead(waitMs))
            return socket.pendingDatagramSize() > 0 || socket.bytesAvailable() > 0;
        // Silence leads to the next try, about 9 seconds in all at the default wait. Another
        // error, such as a refused connection, ends the probe at once.
        if (socket.error() != QAbstractSocket::SocketTimeoutError && socket.error() != QAbstractSocket::UnknownSocketError)
            return false;
    }
    return false;
}

bool ProbeFtpReply(const QString &host, int port)
{
    QString address;
    if (!validPort(port) || !ResolveHostAddress(host, address))
        return false;
    QTcpSocket socket;
    socket.connectToHost(address, quint16(port));
    if (!socket.waitForConnected(ConnectWaitMs))
        return false;
    QByteArray reply;
    // A greeting can arrive in pieces, so reading goes on until four bytes are there, 3000 ms pass
    // without data or the peer closes. "220 ready" passes on its first three digits.
    while (reply.size() < 4 && socket.waitForReadyRead(ConnectWaitMs * 3))
        reply += socket.readAll();
    socket.abort();
    return reply.size() >= 3 && std::isdigit(uchar(reply.at(0))) && std::isdigit(uchar(reply.at(1))) &&
           std::isdigit(uchar(reply.at(2)));
}
