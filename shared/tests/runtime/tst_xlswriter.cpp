// The worksheet writer, read back by freexl as other programs read it.
#include "TMhRegError.h"
#include "mhDataSet.h"
#include "mhGbk.h"
#include "tstXlsRead.h"
#include "umhXlsWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Builds the closed set each test feeds to the writer. Text fields get a width of 2000 so that the
// 1200-character texts below enter uncut and the writer has to do the shortening; other types take
// size 0.
TClientDataSet dataSet(const QList<std::pair<QString, TFieldType>> &fields, const QList<QVariantList> &rows)
{
    TClientDataSet ds;
    for (const auto &[name, type] : fields)
        ds.AddFieldDef(name, type, type == ftString ? 2000 : 0);
    ds.CreateDataSet();
    for (const QVariantList &row : rows)
        ds.AppendRecord(row);
    // Appending moves the cursor along, so it is put back on the first record before the set is
    // handed out.
    ds.First();
    return ds;
}

class XlsWriter : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name = QStringLiteral("out.xls")) const { return dir.filePath(name); }
};

TEST_F(XlsWriter, TwoFieldsAndThreeRecordsWithAHeaderReadBackAsFourRows)
{
    const TClientDataSet ds = dataSet({{"客户名称", ftString}, {"金额", ftCurrency}},
                                      {{"甲公司", 12.5}, {"乙公司", QVariant()}, {"", -3.25}});
    ASSERT_TRUE(ExportDataSetToXls(path(), true, ds));
    const tstxls::TSheet sheet = tstxls::readXls(path());
    ASSERT_EQ(sheet.Error, FREEXL_OK);
    // The missing amount and the empty name both read back as empty text, yet each keeps its
    // place, so the later cells do not shift.
    EXPECT_EQ(sheet.Texts(),
              (QList<QStringList>{{"客户名称", "金额"}, {"甲公司", "12.5"}, {"乙公司", ""}, {"", "-3.25"}}));
    EXPECT_EQ(sheet.Rows[1][1].Type, FREEXL_CELL_DOUBLE);
    EXPECT_EQ(sheet.Rows[0][0].Type, FREEXL_CELL_TEXT);

    // The second export goes to the same path without a header: three records give three rows,
    // where rows left from the first export would give four or more.
    ASSERT_TRUE(ExportDataSetToXls(path(), false, ds));
    EXPECT_EQ(tstxls::readXls(path()).Rows.size(), 3) << "an existing file is replaced";
}

TEST_F(XlsWriter, WholeNumbersAreRkCellsUpToThirtyBitsAndNumbersBeyond)
{
    struct Case {
        qint64 Value;
        bool Rk;
    };
    // An RK integer has 30 signed bits, so 536870911 (2^29 - 1) is the last value that fits and
    // 536870912 needs a full number record.
    const QList<Case> cases{
        {-5, true}, {0, true}, {(1 << 29) - 1, true}, {1 << 29, false}, {qint64(1) << 40, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Value);
        const TClientDataSet ds = dataSet({{"N", ftLargeint}}, {{c.Value}});
        const QByteArray stream = XlsWorkbookStream(false, ds);
        // RK record header, little-endian: id 0x027E, length 10. The value follows four header
        // bytes and two bytes each for row, column and format, hence the offset of 10 below.
        // indexOf gives -1 when there is no such record.
        const int rk = stream.indexOf(QByteArray::fromHex("7e020a00"));
        EXPECT_EQ(rk >= 0, c.Rk);
        if (c.Value == -5) {
            ASSERT_GE(rk, 0);
            // -5 * 4 is -20, or FFFFFFEC; with bit 1 set, the integer mark, it is FFFFFFEE, stored
            // low byte first.
            EXPECT_EQ(stream.mid(rk + 10, 4), QByteArray::fromHex("eeffffff"))
                << "-5 shifted left by two, bit 1 set";
        }
        ASSERT_TRUE(ExportDataSetToXls(path(), false, ds));
        const tstxls::TSheet sheet = tstxls::readXls(path());
        ASSERT_EQ(sheet.Error, FREEXL_OK);
        EXPECT_EQ(sheet.Rows.value(0).value(0).Text, QString::number(c.Value));
    }
}

TEST_F(XlsWriter, ALongTextIsCutToAThousandBytesBetweenCharacters)
{
    struct Case {
        QString Text;
        QString Kept;
    };
    const QString wide(600, QChar(0x4E2D)); // 1200 GBK bytes
    // In GBK 500 wide characters fill the 1000 bytes exactly. With a leading "a", 499 of them make
    // 999 bytes and one more would make 1001, so the cut falls a byte short instead of splitting a
    // character.
    const QList<Case> cases{
        {wide, wide.left(500)}, {"a" + wide, "a" + wide.left(499)}, {QString(1200, 'x'), QString(1000, 'x')}};
    for (const Case &c : cases) {
        const TClientDataSet ds = dataSet({{"T", ftString}}, {{c.Text}});
        const QByteArray stream = XlsWorkbookStream(false, ds);
        const int label = stream.indexOf(QByteArray::fromHex("0402"));
        ASSERT_GE(label, 0);
        // The length is two bytes, low byte first: E8 03 gives 0xE8 + 0x300 = 1000. Without the
        // quint8 casts a byte above 7F would turn negative and spoil the result.
        const int length = quint8(stream.at(label + 10)) | quint8(stream.at(label + 11)) << 8;
        EXPECT_EQ(length, mhgbk::encode(c.Kept).size());
        EXPECT_LE(length, 1000);
        ASSERT_TRUE(ExportDataSetToXls(path(), false, ds));
        EXPECT_EQ(tstxls::readXls(path()).Rows.value(0).value(0).Text, c.Kept);
    }
}

// A header is asked for, yet it does not count as content: the result is false and no file is
// created.
TEST_F(XlsWriter, ADataSetWithoutRecordsWritesNoFile)
{
    const TClientDataSet ds = dataSet({{"A", ftString}}, {});
    EXPECT_FALSE(ExportDataSetToXls(path(), true, ds));
    EXPECT_FALSE(QFile::exists(path()));
}

// A failed write throws, which keeps it apart from the false returned for an empty set.
TEST_F(XlsWriter, AFileThatCannotBeWrittenIsAnError)
{
    const TClientDataSet ds = dataSet({{"A", ftString}}, {{"x"}});
    EXPECT_THROW(ExportDataSetToXls(dir.filePath("no/such/folder/out.xls"), true, ds), TMhRegError);
}

TEST_F(XlsWriter, ALargeSheetSpansManySectorsAndReadsBackWhole)
{
    QList<QVariantList> rows;
    for (int i = 0; i < 3000; ++i)
        rows << QVariantList{QString("第%1行").arg(i), i, i / 4.0};
    const TClientDataSet ds = dataSet({{"名称", ftString}, {"序号", ftInteger}, {"值", ftFloat}}, rows);
    ASSERT_TRUE(ExportDataSetToXls(path(), true, ds));
    const tstxls::TSheet sheet = tstxls::readXls(path());
    ASSERT_EQ(sheet.Error, FREEXL_OK);
    ASSERT_EQ(sheet.Rows.size(), 3001);
    // The header is row 0, so row 2999 holds the record with i = 2998, and 2998 / 4.0 is 749.5.
    EXPECT_EQ(sheet.Texts().at(2999), (QStringList{"第2998行", "2998", "749.5"}));
}

} // namespace
