/*
 * Builds an .xls file in memory in two layers and then writes it in one go. The record layer turns
 * the dataset into little-endian records of type, length and body; the container layer puts those
 * bytes into sectors behind a header and adds a directory and an allocation table. No state
 * outlives a call: the record buffer and the cell cursor are handed from function to function.
 * Size limits raise while the bytes are being built, before the target file is opened.
 */
#include "umhXlsWriter.h"

#include "TMhRegError.h"
#include "mhDataSet.h"
#include "mhGbk.h"

#include <QSaveFile>
#include <QtEndian>
#include <cstring>

namespace
{

constexpr quint16 RecBof = 0x0809, RecEof = 0x000A, RecCodePage = 0x0042, RecBoundSheet = 0x0085,
                  RecDimensions = 0x0200, RecLabel = 0x0204, RecNumber = 0x0203, RecRk = 0x027E;
constexpr quint16 Biff5 = 0x0500;
constexpr int MaxLabelBytes = 1000;
// The highest row index is then 65535, the largest value the 16-bit row word of a cell can carry.
constexpr int MaxRows = 65536;
constexpr int MaxColumns = 256;

// Growing byte buffer for records. Begin and End enclose one body and cannot be nested, because a
// single start offset is remembered.
class TRecords
{
public:
    QByteArray Bytes;

    void Begin(quint16 type)
    {
        m_start = Bytes.size();
        Word(type);
        // Placeholder for the length, which is known only when End runs.
        Word(0);
    }
    void End()
    {
        // The four bytes of type and length do not count: four words after Begin at offset 0 make
        // 12 bytes in all and a length of 8.
        const int length = Bytes.size() - m_start - 4;
        qToLittleEndian<quint16>(quint16(length), Bytes.data() + m_start + 2);
    }
    void Word(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        Bytes.append(b, 2);
    }
    void Dword(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        Bytes.append(b, 4);
    }
    void Double(double v)
    {
        quint64 bits;
        // Copying the bits into an integer lets the byte order be converted without reading the
        // double through a pointer of another type.
        std::memcpy(&bits, &v, sizeof bits);
        char b[8];
        qToLittleEndian(bits, b);
        Bytes.append(b, 8);
    }
    void Record(quint16 type, const std::initializer_list<quint16> &words)
    {
        Begin(type);
        for (quint16 w : words)
            Word(w);
        End();
    }

private:
    int m_start = 0;
};

// The GBK bytes of Text, cut to at most Max bytes without splitting a character.
QByteArray gbkCut(const QString &text, int max)
{
    QByteArray bytes = mhgbk::encode(text);
    if (bytes.size() <= max)
        return bytes;
    int end = 0;
    while (end < max) {
        // A byte from 0x81 up opens a two-byte character. The walk has to start at the front,
        // since a second byte on its own cannot be told from a first one. With max 3, two Chinese
        // characters (4 bytes) are cut to 2 bytes.
        const int step = quint8(bytes.at(end)) >= 0x81 && end + 1 < bytes.size() ? 2 : 1;
        if (end + step > max)
            break;
        end += step;
    }
    return bytes.left(end);
}

struct TCursor {
    quint16 Row = 0;
    quint16 Column = 0;
};

void label(TRecords &r, const TCursor &at, const QString &text)
{
    const QByteArray bytes = gbkCut(text, MaxLabelBytes);
    r.Begin(RecLabel);
    r.Word(at.Row);
    r.Word(at.Column);
    r.Word(0);
    // The length of the cut bytes, not of the text, so that the record's own count matches its
    // body.
    r.Word(quint16(bytes.size()));
    r.Bytes.append(bytes);
    r.End();
}

void number(TRecords &r, const TCursor &at, double value)
{
    r.Begin(RecNumber);
    r.Word(at.Row);
    r.Word(at.Column);
    r.Word(0);
    r.Double(value);
    r.End();
}

// An RK integer holds 30 bits; a larger whole number is a NUMBER cell.
void integer(TRecords &r, const TCursor &at, qint64 value)
{
    // The range kept is -536870912 to 536870911. Beyond it the value passes through a double,
    // which is exact for whole numbers up to 2^53.
    if (value < -(qint64(1) << 29) || value >= (qint64(1) << 29)) {
        number(r, at, double(value));
        return;
    }
    r.Begin(RecRk);
    r.Word(at.Row);
    r.Word(at.Column);
    r.Word(0);
    // The low two bits are flags, with binary 10 marking an integer: 5 becomes 5 * 4 + 2 = 22. The
    // cast to unsigned comes first so that negative numbers shift as plain bits.
    r.Dword(quint32(value) << 2 | 2u);
    r.End();
}

void cell(TRecords &r, const TCursor &at, TFieldType type, const QVariant &value)
{
    // A null still gets a cell, with empty text, whatever the field type.
    if (value.isNull() || !value.isValid()) {
        label(r, at, QString());
        return;
    }
    switch (type) {
    case ftInteger:
    case ftLargeint:
        integer(r, at, value.toLongLong());
        break;
    case ftFloat:
    case ftCurrency:
        number(r, at, value.toDouble());
        break;
    default:
        label(r, at, TClientDataSet::ValueText(value));
        break;
    }
}

// A compound document of one stream, "Book", in 512-byte sectors. A stream shorter than the mini-stream
// cutoff would live in the mini stream, so the workbook is padded to the cutoff after its last record,
// where readers stop.
constexpr int Sector = 512;
constexpr int MiniCutoff = 4096;
constexpr quint32 EndOfChain = 0xFFFFFFFE, FreeSect = 0xFFFFFFFF, FatSect = 0xFFFFFFFD;

// Overwrites bytes in place, so the buffer must already reach past the position; nothing is
// appended.
void put16(QByteArray &b, int at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}
void put32(QByteArray &b, int at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

// Fills one 128-byte directory entry in a zeroed buffer. The name is UTF-16 and its length counts
// the closing zero in bytes, so "Book" gives (4 + 1) * 2 = 10. Names must stay below 32 characters
// to end before offset 64. Both sibling links are set to none; child is the one link a caller
// chooses.
void dirEntry(QByteArray &dir, int index, const QString &name, quint8 type, quint32 start, quint32 size,
              quint32 child)
{
    const int at = index * 128;
    for (int i = 0; i < name.size(); ++i)
        put16(dir, at + 2 * i, name.at(i).unicode());
    put16(dir, at + 64, quint16((name.size() + 1) * 2));
    dir[at + 66] = char(type);
    dir[at + 67] = 1; // black
    put32(dir, at + 68, FreeSect);
    put32(dir, at + 72, FreeSect);
    put32(dir, at + 76, child);
    put32(dir, at + 116, start);
    put32(dir, at + 120, size);
}

} // namespace

QByteArray XlsWorkbookStream(bool withHeader, const TClientDataSet &dataSet)
{
    const int fields = dataSet.FieldCount();
    if (fields > MaxColumns)
        throw TMhRegError(1, 2, QStringLiteral("导出的字段超过%1列").arg(MaxColumns));
    // With a header row, 65535 records are the most that fit.
    if (dataSet.RecordCount() + (withHeader ? 1 : 0) > MaxRows)
        throw TMhRegError(1, 2, QStringLiteral("导出的记录超过%1行").arg(MaxRows));

    TRecords r;
    r.Record(RecBof, {Biff5, 0x0005, 0, 0});
    r.Record(RecCodePage, {936});
    const int boundSheet = r.Bytes.size();
    const QByteArray sheetName = mhgbk::encode(QStringLiteral("Sheet1"));
    r.Begin(RecBoundSheet);
    r.Dword(0); // the worksheet's offset, set below
    r.Word(0);  // visible worksheet
    r.Bytes.append(char(sheetName.size()));
    r.Bytes.append(sheetName);
    r.End();
    r.Record(RecEof, {});

    // The worksheet starts here, so its offset can now be filled in; the 4 skips the record's type
    // and length. The records so far take 12, 6, 17 and 4 bytes, which puts 39 at byte 22.
    put32(r.Bytes, boundSheet + 4, quint32(r.Bytes.size()));
    r.Record(RecBof, {Biff5, 0x0010, 0, 0});
    const int rows = dataSet.RecordCount() + (withHeader ? 1 : 0);
    r.Record(RecDimensions, {0, quint16(rows), 0, quint16(fields), 0});

    TCursor at;
    // Moves to the next cell, row by row. It runs only inside the field loops, so a dataset
    // without fields does not reach it. The header row uses the same cursor, which makes the first
    // record land on row 1.
    const auto next = [&] {
        if (at.Column + 1 == fields) {
            ++at.Row;
            at.Column = 0;
        } else {
            ++at.Column;
        }
    };
    if (withHeader) {
        for (int f = 0; f < fields; ++f) {
            label(r, at, dataSet.FieldDef(f).Name);
            next();
        }
    }
    for (int row = 0; row < dataSet.RecordCount(); ++row) {
        for (int f = 0; f < fields; ++f) {
            cell(r, at, dataSet.FieldDef(f).DataType, dataSet.RowValue(row, f));
            next();
        }
    }
    r.Record(RecEof, {});
    return r.Bytes;
}

QByteArray XlsCompoundDocument(const QByteArray &workbook)
{
    QByteArray stream = workbook;
    if (stream.size() < MiniCutoff)
        stream.append(MiniCutoff - stream.size(), '\0');
    // Rounded up: 4096 bytes take 8 sectors, 4097 take 9.
    const int streamSectors = (stream.size() + Sector - 1) / Sector;
    // Sectors: the stream, then the directory, then the FAT itself.
    const int dirSector = streamSectors;
    int fatSectors = 1;
    // The table needs an entry for every sector, its own included, and one table sector holds 128.
    // A stream of 126 sectors gives 126 + 1 + 1 = 128 and fits one; 127 sectors need two.
    while ((streamSectors + 1 + fatSectors) > fatSectors * (Sector / 4))
        ++fatSectors;
    // The header has room for 109 table positions, from byte 76 to its end at 512, and this writer
    // adds no further list of them.
    if (fatSectors > 109)
        throw TMhRegError(1, 2, QStringLiteral("导出的文件过大"));
    const int firstFat = dirSector + 1;

    QByteArray header(Sector, '\0');
    const char magic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::memcpy(header.data(), magic, 8);
    put16(header, 24, 0x003E);
    put16(header, 26, 0x0003);
    put16(header, 28, 0xFFFE);
    put16(header, 30, 9);
    put16(header, 32, 6);
    put32(header, 44, quint32(fatSectors));
    put32(header, 48, quint32(dirSector));
    put32(header, 56, MiniCutoff);
    // There is no mini stream and no continued table list, so both chains begin at their end with
    // a count of zero.
    put32(header, 60, EndOfChain);
    put32(header, 64, 0);
    put32(header, 68, EndOfChain);
    put32(header, 72, 0);
    for (int i = 0; i < 109; ++i)
        put32(header, 76 + 4 * i, i < fatSectors ? quint32(firstFat + i) : FreeSect);

    // The order of the appends must match the sector numbers computed above: stream from 0,
    // directory, then table.
    QByteArray body = stream;
    body.append(streamSectors * Sector - stream.size(), '\0');
    QByteArray dir(Sector, '\0');
    dirEntry(dir, 0, QStringLiteral("Root Entry"), 5, EndOfChain, 0, 1);
    dirEntry(dir, 1, QStringLiteral("Book"), 2, 0, quint32(stream.size()), FreeSect);
    for (int i = 2; i < 4; ++i) { // unused entries
        put32(dir, i * 128 + 68, FreeSect);
        put32(dir, i * 128 + 72, FreeSect);
        put32(dir, i * 128 + 76, FreeSect);
    }
    body.append(dir);
    // Filled with 0xFF, every entry starts out as FreeSect, and just the used sectors are set
    // below.
    QByteArray fat(fatSectors * Sector, '\xFF');
    // Each entry names the next sector. For an 8-sector stream, entry 0 holds 1, entry 7 ends the
    // chain, entry 8 is the directory and entry 9 the table itself.
    for (int s = 0; s < streamSectors; ++s)
        put32(fat, 4 * s, s + 1 == streamSectors ? EndOfChain : quint32(s + 1));
    put32(fat, 4 * dirSector, EndOfChain);
    for (int i = 0; i < fatSectors; ++i)
        put32(fat, 4 * (firstFat + i), FatSect);
    body.append(fat);
    return header + body;
}

bool ExportDataSetToXls(const QString &fileName, bool withHeader, const TClientDataSet &dataSet)
{
    if (!dataSet.Active() || dataSet.RecordCount() == 0)
        return false;
    // The rows are read by index, so the dataset's cursor and its controls stay as they are.
    const QByteArray document = XlsCompoundDocument(XlsWorkbookStream(withHeader, dataSet));
    QSaveFile file(fileName);
    // QSaveFile writes beside the target and replaces it on commit, so a failed open or write
    // leaves an existing file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() || !file.commit())
        throw TMhRegError(1, 2, QStringLiteral("文件[%1]不能写入：%2").arg(fileName, file.errorString()));
    return true;
}
