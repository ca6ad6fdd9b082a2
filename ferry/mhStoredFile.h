#pragma once

#include "mhExport.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

// The form of every file in the store: the uncompressed length as a 32-bit signed little-endian integer,
// then the content as one zlib stream written at level 9. Nothing else is stored with a file.
namespace mhstored
{

// Files are compressed and inflated in pieces of this size; file transfers above it show their progress.
inline constexpr qint64 ChunkSize = 0x20000;

// Called with (0, total) before the first piece and with the bytes handled so far after each piece.
using TProgress = std::function<void(qint64 done, qint64 total)>;

// Writes the stored form of the next Size bytes of Source to Target. Raises TMhRegError when Source is
// shorter, a device fails, or Size does not fit the header.
MH_EXPORT void encode(QIODevice &source, qint64 size, QIODevice &target, const TProgress &progress = {});
MH_EXPORT QByteArray encode(const QByteArray &content);

// Reads a stored file from Source and writes exactly the length its header gives to Target; anything
// after the zlib stream is ignored. A damaged file (short header, negative length, bad or truncated
// stream, failed checksum, fewer bytes than the header says) raises TMhRegError; Target may then hold a
// part, so callers write to a buffer they drop or a QSaveFile they do not commit.
MH_EXPORT void decode(QIODevice &source, QIODevice &target, const TProgress &progress = {});
MH_EXPORT QByteArray decode(const QByteArray &stored);

// The store-relative path of Folder + Name with "/" separators: the folder key's components ("CusDoc\"
// gives "CusDoc") and Name. Raises TMhRegError for a folder that is absolute or holds "." or "..", for a
// name that is empty, "." or "..", or holds a folder separator, and for control characters (they would end
// an FTP command).
MH_EXPORT QString storedPath(const QString &folder, const QString &name);

// A new name for a stored file: a GUID in its braced 38-character upper-case text form.
MH_EXPORT QString newName();

// Whole local files; errors raise TMhRegError. The write replaces the file only once it is complete.
MH_EXPORT QByteArray readLocalFile(const QString &path);
MH_EXPORT void writeLocalFile(const QString &path, const QByteArray &content);

} // namespace mhstored
