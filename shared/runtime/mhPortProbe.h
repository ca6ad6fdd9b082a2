#pragma once

#include "mhExport.h"

#include <QString>

// Connection tests of the login and options dialogs. None of them raises: a failure is false.

// True when a TCP connection to the host (resolved to its first IPv4 address) opens within 1000 ms.
MH_EXPORT bool ProbeTcpPort(const QString &host, int port);
// True when the message service answers the ask-port datagram (command 13): up to three tries, each waiting
// WaitMs for any reply.
MH_EXPORT bool ProbeUdpPort(const QString &host, int port, int waitMs = 3000);
// True when an FTP server answers on the port: it greets with a reply code, whatever the code says.
MH_EXPORT bool ProbeFtpReply(const QString &host, int port);
