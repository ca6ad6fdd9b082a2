/*
 * Pins the stored file format and the naming rules of the mhstored functions. Fixed byte samples
 * hold the format itself, round trips at sizes around the chunk boundary hold encode and decode to
 * each other, and a piecewise test ties the QIODevice overloads to the QByteArray ones and to
 * their progress reports. Damaged input and refused paths must end in TMhRegError.
 */
#include "mhStoredFile.h"
#include "umhInfo.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtEndian>
#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace
{

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The fixed seed gives the same bytes on each run, so a failing size can be repeated.
QByteArray randomBytes(qint64 size)
{
    QByteArray data(int(size), Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (char &c : data)
        c = char(gen.bounded(256));
    return data;
}

struct GoldenRow {
    const char *label;
    QByteArray content;
    QByteArray stored;
};
void PrintTo(const GoldenRow &r, std::ostream *os)
{
    *os << r.label;
}

class StoredGolden : public testing::TestWithParam<GoldenRow>
{
};

TEST_P(StoredGolden, EncodesToTheseBytesAndBack)
{
    // Decoding is checked on the fixed sample, not on encode's output, so matching errors in both
    // directions still show.
    EXPECT_EQ(mhstored::encode(GetParam().content).toHex(' '), GetParam().stored.toHex(' '));
    EXPECT_EQ(mhstored::decode(GetParam().stored), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(Bytes, StoredGolden,
                         testing::Values(GoldenRow{"hello", "hello",
                                                   hex("0500000078dacb48cdc9c90700062c0215")},
                                         GoldenRow{"empty", "", hex("0000000078da030000000001")}));

class StoredRoundTrip : public testing::TestWithParam<qint64>
{
};

TEST_P(StoredRoundTrip, HeaderCarriesTheLengthAndContentComesBack)
{
    const QByteArray content = randomBytes(GetParam());
    const QByteArray stored = mhstored::encode(content);
    // The first four bytes are the uncompressed length in little-endian order: 300 * 1024 = 307200
    // is 0x0004b000, stored as 00 b0 04 00.
    EXPECT_EQ(qFromLittleEndian<qint32>(stored.constData()), GetParam());
    EXPECT_EQ(stored.mid(4, 2), hex("78da")); // zlib header of level 9
    EXPECT_EQ(mhstored::decode(stored), content);
}

// 131072 bytes fill one chunk exactly and 131073 leave a second one with a single byte; 0 and 1
// are the smallest contents.
INSTANTIATE_TEST_SUITE_P(Sizes, StoredRoundTrip, testing::Values(0, 1, 131072, 131073, 300 * 1024));

TEST(StoredFile, CompressesAndInflatesInPiecesOfTheChunkSize)
{
    QByteArray content = randomBytes(300 * 1024);
    using Steps = std::vector<std::pair<qint64, qint64>>;
    // Each pair is (done, total), beginning with a report of 0. 307200 bytes make two pieces of
    // 131072 and a rest of 45056, so done ends at the total.
    const Steps expected{{0, 307200}, {131072, 307200}, {262144, 307200}, {307200, 307200}};

    Steps encodeSteps;
    QBuffer in(&content);
    in.open(QIODevice::ReadOnly);
    QByteArray stored;
    QBuffer out(&stored);
    out.open(QIODevice::WriteOnly);
    mhstored::encode(in, content.size(), out, [&](qint64 d, qint64 t) { encodeSteps.emplace_back(d, t); });
    EXPECT_EQ(encodeSteps, expected);
    EXPECT_EQ(stored, mhstored::encode(content)); // piecewise and whole give the same bytes

    Steps decodeSteps;
    QBuffer storedIn(&stored);
    storedIn.open(QIODevice::ReadOnly);
    QByteArray back;
    QBuffer backOut(&back);
    backOut.open(QIODevice::WriteOnly);
    mhstored::decode(storedIn, backOut, [&](qint64 d, qint64 t) { decodeSteps.emplace_back(d, t); });
    EXPECT_EQ(decodeSteps, expected);
    EXPECT_EQ(back, content);
}

TEST(StoredFile, ReaderTakesExactlyTheHeaderLength)
{
    QByteArray shortHeader = mhstored::encode("hello");
    // Byte 0 is the lowest byte of the length, so 5 becomes 3 while the compressed data still
    // holds five bytes; decode returns the first three.
    shortHeader[0] = 3;
    EXPECT_EQ(mhstored::decode(shortHeader), QByteArray("hel"));
    EXPECT_EQ(mhstored::decode(mhstored::encode("hello") + "trailing bytes"), QByteArray("hello"));
}

struct DamageRow {
    const char *label;
    QByteArray stored;
};
void PrintTo(const DamageRow &r, std::ostream *os)
{
    *os << r.label;
}

class StoredDamaged : public testing::TestWithParam<DamageRow>
{
};

TEST_P(StoredDamaged, FailsWithoutAResult)
{
    EXPECT_THROW(mhstored::decode(GetParam().stored), TMhRegError);
}

// Works on its own copy, so the shared sample stays as it is. XOR with a non-zero value is sure to
// change the byte: 0x15 becomes 0x40.
QByteArray flipped(QByteArray bytes, int index)
{
    bytes[index] = char(bytes[index] ^ 0x55);
    return bytes;
}

const QByteArray hello = hex("0500000078dacb48cdc9c90700062c0215");

// mid(4) drops the header and keeps the compressed stream, so a length row changes only the
// length: 0a000000 promises 10 bytes where the stream yields 5. Index 7 lies past the four length
// bytes and the two zlib header bytes, inside the compressed data.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredDamaged,
    testing::Values(DamageRow{"nothing", QByteArray()}, DamageRow{"short header", hex("0500")},
                    DamageRow{"header only", hex("05000000")},
                    DamageRow{"negative length", hex("ffffffff") + hello.mid(4)},
                    DamageRow{"length beyond content", hex("0a000000") + hello.mid(4)},
                    DamageRow{"not zlib", hex("05000000") + "hello"},
                    DamageRow{"damaged data", flipped(hello, 7)},
                    DamageRow{"damaged checksum", flipped(hello, hello.size() - 1)},
                    DamageRow{"truncated stream", hello.left(hello.size() - 3)},
                    DamageRow{"empty with damaged checksum", flipped(hex("0000000078da030000000001"), 11)}));

struct PathRow {
    const char *folder;
    const char *name;
    const char *path; // nullptr: refused
};
void PrintTo(const PathRow &r, std::ostream *os)
{
    *os << '"' << r.folder << "\" + \"" << r.name << '"';
}

class StoredPath : public testing::TestWithParam<PathRow>
{
};

TEST_P(StoredPath, UsesTheFolderKeyAndAPlainName)
{
    const PathRow &r = GetParam();
    if (r.path)
        EXPECT_EQ(mhstored::storedPath(QString::fromUtf8(r.folder), QString::fromUtf8(r.name)),
                  QString::fromUtf8(r.path));
    else
        EXPECT_THROW(mhstored::storedPath(QString::fromUtf8(r.folder), QString::fromUtf8(r.name)),
                     TMhRegError);
}

// A folder key may hold backslashes, which become slashes, while a name may hold neither. A line
// break in a name is refused because it would end the FTP command and start another. Folders that
// climb up or start at the root are refused too.
INSTANTIATE_TEST_SUITE_P(
    Names, StoredPath,
    testing::Values(PathRow{"CusDoc\\", "{0A1B}", "CusDoc/{0A1B}"},
                    PathRow{"Report\\", "报表 1", "Report/报表 1"}, PathRow{"", "x", "x"},
                    PathRow{"CusDoc\\Sub\\", "x", "CusDoc/Sub/x"},
                    PathRow{"CusDoc\\", "..\\..\\etc\\passwd", nullptr},
                    PathRow{"CusDoc\\", "../../etc/passwd", nullptr},
                    PathRow{"CusDoc\\", "/etc/passwd", nullptr}, PathRow{"CusDoc\\", "x/{0A1B}", nullptr},
                    PathRow{"CusDoc\\", "..", nullptr}, PathRow{"CusDoc\\", ".", nullptr},
                    PathRow{"CusDoc\\", "", nullptr}, PathRow{"CusDoc\\", "sub\\", nullptr},
                    PathRow{"CusDoc\\", "x\r\nDELE y", nullptr}, PathRow{"..\\", "x", nullptr},
                    PathRow{"CusDoc\\..\\..\\", "x", nullptr}, PathRow{"/etc\\", "x", nullptr},
                    PathRow{"\\etc\\", "x", nullptr}));

TEST(StoredFile, NewNamesAreBracedUpperCaseGuids)
{
    const QRegularExpression form("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    const QString a = mhstored::newName();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, mhstored::newName());
}

} // namespace
