#pragma once

#include "mhExport.h"

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <QVariant>

class IReservoir;
class QTcpSocket;
class TSqlInfo;
class TSqlInfoList;

// The application-server wire, spoken by the socket pool and by the server. A frame is a 4-byte
// little-endian length of what follows, one flag byte (bit 0: the body is a zlib stream) and the body, a
// CBOR map. Requests are {m: method, k: session key, a: [args]}, replies {r: result, o: [by-reference
// outs], e: ErrCode, x: error text}.
namespace mhwire
{

inline constexpr quint16 DefaultPort = 1118;
// Every socket read and write of a call gives up after this long.
inline constexpr int DefaultTimeoutMs = 30000;
// Larger frames are refused before anything is allocated for them; a compressed body may not inflate
// past it either.
inline constexpr quint32 MaxFrameSize = 256u * 1024u * 1024u;
// What a server accepts from a connection that has not yet shown a live session (a login).
inline constexpr quint32 PreLoginFrameSize = 64u * 1024u;
inline constexpr quint8 FlagCompressed = 0x01;

// The token a client sends as the initial key of "Login" (before scrambling).
inline constexpr char ClientTokenGuid[] = "{7F3A1C52-9B4E-4D0A-A6E1-2C58B0D9E413}";
// ClientTokenGuid scrambled, as it travels.
MH_EXPORT QString ClientToken();
// Whether a received initial key is the client token.
MH_EXPORT bool IsClientToken(const QString &key);

MH_EXPORT QByteArray EncodeFrame(const QCborMap &message, bool compress);
// Takes one complete frame off the front of Buffer into Message: false while the frame is incomplete.
// A frame larger than MaxSize (on the wire or inflated), not inflatable or not a CBOR map raises
// TMhRegError 904.
MH_EXPORT bool TakeFrame(QByteArray &buffer, QCborMap &message, quint32 maxSize = MaxFrameSize);

// Blocking use on a connected socket. A socket that closes, fails or stays silent for TimeoutMs raises
// TMhRegError 202 ("网络已断开，请尝试重新连接！").
MH_EXPORT void WriteFrame(QTcpSocket &socket, const QCborMap &message, bool compress, int timeoutMs);
MH_EXPORT QCborMap ReadFrame(QTcpSocket &socket, int timeoutMs);

// Single values: nulls stay null (typed or not), money travels as its decimal text.
MH_EXPORT QCborValue FromVariant(const QVariant &value);
MH_EXPORT QVariant ToVariant(const QCborValue &value);

// An integer as it travels: null or absent gives IfAbsent; a double or any other kind raises 904.
MH_EXPORT qint64 IntegerOf(const QCborValue &value, qint64 ifAbsent);

// A statement with its parameters: {s: sql, p: [[name, value, expression flag]]}.
MH_EXPORT QCborValue SqlInfoToCbor(const TSqlInfo &sql);
MH_EXPORT void SqlInfoFromCbor(const QCborValue &value, TSqlInfo &sql);
MH_EXPORT QCborValue SqlListToCbor(const TSqlInfoList &list);
MH_EXPORT void SqlListFromCbor(const QCborValue &value, TSqlInfoList &list);

MH_EXPORT QCborMap Request(const QString &method, const QString &key, const QCborArray &args);
MH_EXPORT QCborMap Reply(const QCborValue &result, const QCborArray &outs, int errCode, const QString &text);

// One server method on a connection of the application-server pool, given back afterwards: the result,
// the by-reference outs in Outs. A non-zero ErrCode raises TMhRegError(ErrCode, 2, the server's text);
// transport failures raise as the connection does.
MH_EXPORT QCborValue CallServer(IReservoir &pool, const QString &method, const QString &key,
                                const QCborArray &args, QCborArray *outs = nullptr);

} // namespace mhwire
