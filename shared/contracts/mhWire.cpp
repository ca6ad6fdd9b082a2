/*
 * Turns CBOR maps into length-prefixed frames and back, and runs server calls over them.
 * EncodeFrame and TakeFrame work on bytes alone; WriteFrame and ReadFrame put them on a blocking
 * socket. The converters carry single values, statements and statement lists in both directions,
 * and each reader must accept exactly the shape its writer produces. Input of the wrong shape
 * raises 904 and a broken connection raises 202, so callers can tell the two apart. CallServer
 * borrows a pooled connection, makes one call and turns an error reply into an exception.
 */
#include "mhWire.h"

#include "IReservoir.h"
#include "mhCurrency.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QCborStreamReader>
#include <QTcpSocket>
#include <QtEndian>
#include <limits>
#include <zlib.h>

namespace mhwire
{

namespace
{

// Four length bytes and the flag byte. The length counts the flag but not itself, so a frame takes
// length + 4 bytes in the buffer.
constexpr int HeaderSize = 5;

[[noreturn]] void malformed(const QString &what)
{
    throw TMhRegError(904, 2, QStringLiteral("网络数据格式错误：%1").arg(what));
}

[[noreturn]] void dropped()
{
    throw TMhRegError(202, 2, QStringLiteral("网络已断开，请尝试重新连接！"));
}

QByteArray deflateBody(const QByteArray &body)
{
    // compressBound gives the worst case, so compress2 has room enough; it then overwrites size
    // with the real length, to which the buffer is cut below.
    uLongf size = compressBound(uLong(body.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(body.constData()), uLong(body.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw TMhRegError(1, 2, QStringLiteral("网络数据压缩失败"));
    out.resize(qsizetype(size));
    return out;
}

// Inflates at most MaxSize bytes: a small frame may not become a large allocation.
QByteArray inflateBody(const QByteArray &body, quint32 maxSize)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        malformed(QStringLiteral("zlib"));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    zs.avail_in = uInt(body.size());
    QByteArray out;
    char chunk[65536];
    int rc = Z_OK;
    // Z_OK means there may be more output, so the loop goes on; the end of the stream or an error
    // code ends it.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        const qsizetype got = qsizetype(sizeof chunk - zs.avail_out);
        // Checked before the append, so the output never grows past maxSize; the excess stays in
        // the fixed chunk. inflateEnd has to come first because malformed does not return.
        if (quint64(out.size()) + quint64(got) > maxSize) {
            inflateEnd(&zs);
            malformed(QStringLiteral("解压后超过%1字节").arg(maxSize));
        }
        out.append(chunk, got);
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            break;
    }
    inflateEnd(&zs);
    // A body cut short runs out of input with Z_BUF_ERROR and never reaches Z_STREAM_END, so it is
    // refused here instead of being returned in part.
    if (rc != Z_STREAM_END)
        malformed(QStringLiteral("zlib"));
    return out;
}

} // namespace

QString ClientToken()
{
    return ScrambleXmlText(QByteArray(ClientTokenGuid), MhScrambleKey);
}

bool IsClientToken(const QString &key)
{
    // A key that does not unscramble raises TMhRegError; to this question that is just a no.
    try {
        return UnscrambleXmlText(key, MhScrambleKey) == QByteArray(ClientTokenGuid);
    } catch (const TMhRegError &) {
        return false;
    }
}

QByteArray EncodeFrame(const QCborMap &message, bool compress)
{
    QByteArray body = message.toCborValue().toCbor();
    if (compress)
        body = deflateBody(body);
    // The peer would refuse it only once it had all arrived, and a length field holds 4 GiB at most.
    if (body.size() + 1 > qsizetype(MaxFrameSize))
        throw TMhRegError(904, 2, QStringLiteral("数据包过大（%1字节）").arg(body.size()));
    QByteArray frame(HeaderSize, Qt::Uninitialized);
    // A body of 10 bytes gives length 11 and a frame of 15 bytes.
    qToLittleEndian<quint32>(quint32(body.size() + 1), frame.data());
    frame[4] = char(compress ? FlagCompressed : 0);
    return frame + body;
}

// While the frame is incomplete the buffer stays as it is, so the caller appends what arrives next
// and asks again. Bytes behind a complete frame remain in the buffer for the next call.
bool TakeFrame(QByteArray &buffer, QCborMap &message, quint32 maxSize)
{
    if (buffer.size() < 4)
        return false;
    const quint32 length = qFromLittleEndian<quint32>(buffer.constData());
    // Tested as soon as the four length bytes are there, so an oversized frame is refused without
    // waiting for its body. A length of 0 would leave no room for the flag byte.
    if (length < 1 || length > maxSize)
        malformed(QStringLiteral("帧长度%1").arg(length));
    if (quint64(buffer.size()) < 4 + quint64(length))
        return false;
    const quint8 flag = quint8(buffer.at(4));
    QByteArray body = buffer.mid(HeaderSize, qsizetype(length) - 1);
    // Removed before the body is inflated and parsed: when either raises, the bad frame is already
    // out of the buffer and message is unchanged.
    buffer.remove(0, qsizetype(length) + 4);
    if (flag & FlagCompressed)
        body = inflateBody(body, maxSize);
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(body, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        malformed(QStringLiteral("CBOR"));
    message = value.toMap();
    return true;
}

void WriteFrame(QTcpSocket &socket, const QCborMap &message, bool compress, int timeoutMs)
{
    const QByteArray frame = EncodeFrame(message, compress);
    if (socket.state() != QAbstractSocket::ConnectedState || socket.write(frame) != frame.size())
        dropped();
    // One wait may send only part of the frame, so it repeats until nothing is pending. The
    // timeout applies to each wait, not to the whole frame.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs))
            dropped();
    }
}

// The buffer lives only for this call, so bytes received behind the first frame are lost. It suits
// an exchange where the peer sends one reply and then waits for the next request.
QCborMap ReadFrame(QTcpSocket &socket, int timeoutMs)
{
    QByteArray buffer;
    QCborMap message;
    for (;;) {
        // Read before the state is tested, so a reply that arrived just before the peer closed is
        // still returned.
        buffer += socket.readAll();
        if (TakeFrame(buffer, message))
            return message;
        if (socket.state() != QAbstractSocket::ConnectedState || !socket.waitForReadyRead(timeoutMs))
            dropped();
    }
}

QCborValue FromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QCborValue(QCborValue::Null);
    // Money is sent as text to keep its exact decimals; ToVariant gives it back as a string, not
    // as TCurrency.
    if (value.metaType() == QMetaType::fromType<TCurrency>())
        return QCborValue(value.value<TCurrency>().ToString());
    if (value.metaType() == QMetaType::fromType<QCborValue>())
        return value.value<QCborValue>();
    return QCborValue::fromVariant(value);
}

QVariant ToVariant(const QCborValue &value)
{
    if (value.isNull() || value.isUndefined())
        return QVariant();
    // An empty text or byte string is a value, not SQL NULL (Qt reads them as null).
    if (value.isString())
        return value.toString().isNull() ? QStringLiteral("") : value.toString();
    if (value.isByteArray())
        return value.toByteArray().isNull() ? QByteArray("") : value.toByteArray();
    return value.toVariant();
}

qint64 IntegerOf(const QCborValue &value, qint64 ifAbsent)
{
    if (value.isNull() || value.isUndefined())
        return ifAbsent;
    if (!value.isInteger())
        malformed(QStringLiteral("应为整数"));
    return value.toInteger();
}

QCborValue SqlInfoToCbor(const TSqlInfo &sql)
{
    QCborArray params;
    const TParameList &list = *sql.GetParams();
    for (int i = 0; i < list.Count(); ++i) {
        const TParame &p = *list.GetItem(i);
        params.append(QCborArray{p.Name(), FromVariant(p.Value()), int(p.IsExpression())});
    }
    QCborMap map;
    map.insert(QStringLiteral("s"), sql.GetSql());
    map.insert(QStringLiteral("p"), params);
    // Left out when it is 0; SqlInfoFromCbor reads an absent entry as 0.
    if (sql.MinRowsAffected() > 0)
        map.insert(QStringLiteral("r"), sql.MinRowsAffected());
    return map;
}

void SqlInfoFromCbor(const QCborValue &value, TSqlInfo &sql)
{
    if (!value.isMap() || !value[QStringLiteral("s")].isString())
        malformed(QStringLiteral("SQL"));
    sql.SetSql(value[QStringLiteral("s")].toString());
    sql.GetParams()->Clear();
    for (const QCborValue &item : value[QStringLiteral("p")].toArray()) {
        const QCborArray p = item.toArray();
        // -1 stands for a missing or null flag, so the range test below refuses it together with
        // values such as 2.
        const qint64 expression = p.size() == 3 ? IntegerOf(p.at(2), -1) : -1;
        if (p.size() != 3 || !p.at(0).isString() || expression < 0 || expression > 1)
            malformed(QStringLiteral("SQL参数"));
        sql.GetParams()->Add(p.at(0).toString(), ToVariant(p.at(1)), quint8(expression));
    }
    const QCborValue rows = value[QStringLiteral("r")];
    // Only an absent entry means 0. An explicit null becomes -1 and is refused.
    const qint64 minRows = rows.isUndefined() ? 0 : IntegerOf(rows, -1);
    if (minRows < 0 || minRows > std::numeric_limits<int>::max())
        malformed(QStringLiteral("SQL行数"));
    sql.SetMinRowsAffected(int(minRows));
}

QCborValue SqlListToCbor(const TSqlInfoList &list)
{
    QCborArray items;
    for (int i = 0; i < list.Count(); ++i)
        items.append(SqlInfoToCbor(*list.GetItem(i)));
    return items;
}

void SqlListFromCbor(const QCborValue &value, TSqlInfoList &list)
{
    if (!value.isArray())
        malformed(QStringLiteral("SQL列表"));
    // Cleared only after the type check, so a value that is not an array leaves the list as it
    // was. A bad item further on leaves it partly filled.
    list.Clear();
    for (const QCborValue &item : value.toArray()) {
        auto *sql = new TSqlInfo;
        // Added before it is filled, so when the next line raises, the statement is already in the
        // list and not held by a bare pointer alone.
        list.Add(sql);
        SqlInfoFromCbor(item, *sql);
    }
}

QCborMap Request(const QString &method, const QString &key, const QCborArray &args)
{
    QCborMap map;
    map.insert(QStringLiteral("m"), method);
    map.insert(QStringLiteral("k"), key);
    map.insert(QStringLiteral("a"), args);
    return map;
}

QCborMap Reply(const QCborValue &result, const QCborArray &outs, int errCode, const QString &text)
{
    QCborMap map;
    map.insert(QStringLiteral("r"), result);
    map.insert(QStringLiteral("o"), outs);
    map.insert(QStringLiteral("e"), errCode);
    map.insert(QStringLiteral("x"), text);
    return map;
}

QCborValue CallServer(IReservoir &pool, const QString &method, const QString &key, const QCborArray &args,
                      QCborArray *outs)
{
    QCborMap reply;
    {
        // The lock ends with this block, so the connection goes back to the pool before the reply
        // is examined, and also when Call raises.
        const TConnectionLock lock(pool);
        auto *conn = dynamic_cast<TSocketConnection *>(lock.Connection());
        if (!conn)
            throw TMhRegError(1, 2, QStringLiteral("连接池不是应用服务器连接池"));
        reply = conn->Call(method, key, args);
    }
    const qint64 errCode = IntegerOf(reply.value(QStringLiteral("e")), 0);
    // Without this test the cast to int could cut an error down to success: 4294967296 would
    // become 0.
    if (errCode < std::numeric_limits<int>::min() || errCode > std::numeric_limits<int>::max())
        malformed(QStringLiteral("错误号"));
    if (errCode != 0)
        throw TMhRegError(int(errCode), 2, reply.value(QStringLiteral("x")).toString());
    // Filled only on success; after an error reply the caller's array is untouched.
    if (outs)
        *outs = reply.value(QStringLiteral("o")).toArray();
    return reply.value(QStringLiteral("r"));
}

} // namespace mhwire
