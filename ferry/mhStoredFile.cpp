/*
 * Defines the stored form of a file and the rules for its path. A stored file is a 4-byte
 * little-endian length of the original content followed by a zlib stream. The device versions of
 * encode and decode work in chunks and report progress; the byte array versions wrap them in
 * buffers. Errors raise TMhRegError, and a target device may by then hold partial output, so the
 * caller must discard it.
 */
#include "mhStoredFile.h"
#include "umhInfo.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QUuid>
#include <QtEndian>
#include <zlib.h>

#include <limits>

namespace mhstored
{

namespace
{

[[noreturn]] void damaged(const QString &why)
{
    throw TMhRegError(1, 2, QStringLiteral("存储文件已损坏：%1").arg(why));
}

[[noreturn]] void ioFailed(const QIODevice &device)
{
    throw TMhRegError(1, 2, QStringLiteral("文件读写失败：%1").arg(device.errorString()));
}

// Devices may hand out less than asked before their end.
qint64 readFully(QIODevice &source, char *data, qint64 count)
{
    qint64 total = 0;
    while (total < count) {
        const qint64 n = source.read(data + total, count - total);
        if (n < 0)
            ioFailed(source);
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

void writeAll(QIODevice &target, const char *data, qint64 count)
{
    if (count > 0 && target.write(data, count) != count)
        ioFailed(target);
}

// Frees the zlib state on every way out.
struct TDeflater {
    // Zeroed fields make zlib use its default allocators; the init functions read them.
    z_stream zs{};
    TDeflater()
    {
        if (deflateInit(&zs, Z_BEST_COMPRESSION) != Z_OK)
            throw TMhRegError(1, 2, QStringLiteral("压缩初始化失败"));
    }
    ~TDeflater() { deflateEnd(&zs); }
};

struct TInflater {
    z_stream zs{};
    TInflater()
    {
        if (inflateInit(&zs) != Z_OK)
            throw TMhRegError(1, 2, QStringLiteral("解压初始化失败"));
    }
    ~TInflater() { inflateEnd(&zs); }
};

// Used by storedPath: a line break in a name would end the DELE command, which the FTP session
// sends as one line of raw text.
bool hasControlChar(const QString &text)
{
    for (const QChar ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace

void encode(QIODevice &source, qint64 size, QIODevice &target, const TProgress &progress)
{
    // The header holds a signed 32-bit length, so 2147483647 bytes is the most it can state.
    if (size < 0 || size > std::numeric_limits<qint32>::max())
        throw TMhRegError(1, 2, QStringLiteral("文件过大，无法存储"));
    char header[4];
    qToLittleEndian<qint32>(qint32(size), header);
    writeAll(target, header, 4);

    TDeflater d;
    QByteArray in(int(ChunkSize), Qt::Uninitialized);
    QByteArray out(int(ChunkSize), Qt::Uninitialized);
    // Empty content reports (0, 0), so a handler must not divide by the total unchecked.
    if (progress)
        progress(0, size);
    qint64 done = 0;
    int flush = Z_NO_FLUSH;
    do {
        // With a ChunkSize of 100, 250 bytes would be read as 100, 100 and 50, and the last round
        // passes Z_FINISH. For size 0 the first round reads nothing and finishes at once, which
        // still writes a valid empty stream.
        const qint64 want = qMin(ChunkSize, size - done);
        if (want > 0) {
            if (readFully(source, in.data(), want) != want)
                throw TMhRegError(1, 2, QStringLiteral("文件读取不完整"));
            done += want;
        }
        flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        d.zs.next_in = reinterpret_cast<Bytef *>(in.data());
        d.zs.avail_in = uInt(want);
        int rc;
        // A full output buffer may mean that more is waiting, so deflate runs again until it
        // leaves room. Only then is the input used up and its buffer free for the next chunk.
        // Z_BUF_ERROR merely says there was nothing left to do and is no failure.
        do {
            d.zs.next_out = reinterpret_cast<Bytef *>(out.data());
            d.zs.avail_out = uInt(out.size());
            rc = deflate(&d.zs, flush);
            if (rc == Z_STREAM_ERROR)
                throw TMhRegError(1, 2, QStringLiteral("压缩失败"));
            writeAll(target, out.constData(), out.size() - d.zs.avail_out);
        } while (d.zs.avail_out == 0);
        if (want > 0 && progress)
            progress(done, size);
    } while (flush != Z_FINISH);
}

QByteArray encode(const QByteArray &content)
{
    QByteArray copy = content;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    QByteArray stored;
    QBuffer out(&stored);
    out.open(QIODevice::WriteOnly);
    encode(in, copy.size(), out);
    return stored;
}

void decode(QIODevice &source, QIODevice &target, const TProgress &progress)
{
    char header[4];
    if (readFully(source, header, 4) != 4)
        damaged(QStringLiteral("缺少长度"));
    const qint64 length = qFromLittleEndian<qint32>(header);
    if (length < 0)
        damaged(QStringLiteral("长度无效"));

    TInflater inf;
    QByteArray in(int(ChunkSize), Qt::Uninitialized);
    QByteArray out(int(ChunkSize), Qt::Uninitialized);
    bool ended = false;
    // One inflate step into the free part of Out; the input must not end before the stream does.
    auto step = [&] {
        // Input is refilled only when used up, since zlib still points into the buffer until then.
        if (inf.zs.avail_in == 0) {
            const qint64 n = source.read(in.data(), in.size());
            if (n < 0)
                ioFailed(source);
            if (n == 0)
                damaged(QStringLiteral("数据不完整"));
            inf.zs.next_in = reinterpret_cast<Bytef *>(in.data());
            inf.zs.avail_in = uInt(n);
        }
        const int rc = inflate(&inf.zs, Z_NO_FLUSH);
        // Z_BUF_ERROR with no input left only asks for more, which the next step reads. Other
        // codes, a requested dictionary among them, count as damage.
        if (rc == Z_STREAM_END)
            ended = true;
        else if (rc != Z_OK && !(rc == Z_BUF_ERROR && inf.zs.avail_in == 0))
            damaged(QString::fromLatin1(inf.zs.msg ? inf.zs.msg : "inflate"));
    };

    if (progress)
        progress(0, length);
    qint64 done = 0;
    while (done < length) {
        // Capping the room at the remaining length keeps the target from receiving more than the
        // header states.
        const uInt room = uInt(qMin(ChunkSize, length - done));
        inf.zs.next_out = reinterpret_cast<Bytef *>(out.data());
        inf.zs.avail_out = room;
        while (inf.zs.avail_out > 0 && !ended)
            step();
        const qint64 piece = room - inf.zs.avail_out;
        // If the header says 10 and the stream ends after 7 bytes, piece is 7 and this raises
        // before writing them.
        if (ended && done + piece < length)
            damaged(QStringLiteral("内容短于长度"));
        writeAll(target, out.constData(), piece);
        done += piece;
        if (progress)
            progress(done, length);
    }
    // Read on to the stream's end so that its checksum is verified; content past the length is dropped.
    while (!ended) {
        inf.zs.next_out = reinterpret_cast<Bytef *>(out.data());
        inf.zs.avail_out = uInt(out.size());
        step();
    }
}

QByteArray decode(const QByteArray &stored)
{
    QByteArray copy = stored;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    QByteArray content;
    QBuffer out(&content);
    out.open(QIODevice::WriteOnly);
    decode(in, out);
    return content;
}

QString storedPath(const QString &folder, const QString &name)
{
    QString dir = folder;
    dir.replace('\\', '/');
    // Splitting drops empty parts: "a\b\" and "{N}" give "a/b/{N}", and an empty folder gives just
    // "{N}". A leading slash would vanish the same way, so it is checked on dir. Refusing ".."
    // keeps the path below the store's root.
    const QStringList parts = dir.split('/', Qt::SkipEmptyParts);
    if (dir.startsWith('/') || hasControlChar(dir) || parts.contains(".") || parts.contains(".."))
        throw TMhRegError(1, 2, QStringLiteral("无效的存储目录[%1]").arg(folder));

    // A name with a folder part is refused rather than shortened: "x/{N}" must not reach the file of {N}.
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\\') ||
        hasControlChar(name))
        throw TMhRegError(1, 2, QStringLiteral("无效的存储文件名[%1]").arg(name));
    return (parts + QStringList{name}).join('/');
}

QString newName()
{
    // Upper case with braces, 38 characters in all.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QByteArray readLocalFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TMhRegError(1, 2, QStringLiteral("无法读取文件[%1]：%2").arg(path, f.errorString()));
    const QByteArray content = f.readAll();
    // readAll returns what it got even when reading breaks off, so only the error state tells a
    // partial read from a complete one.
    if (f.error() != QFileDevice::NoError)
        throw TMhRegError(1, 2, QStringLiteral("无法读取文件[%1]：%2").arg(path, f.errorString()));
    return content;
}

void writeLocalFile(const QString &path, const QByteArray &content)
{
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure before
    // that leaves an existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.commit())
        throw TMhRegError(1, 2, QStringLiteral("无法写入文件[%1]：%2").arg(path, f.errorString()));
}

} // namespace mhstored
