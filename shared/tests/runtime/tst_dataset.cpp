/*
 * Exercises TClientDataSet, an in-memory table with typed columns, and TDataSetModel, which shows
 * such a table in a grid. Most tests build a small table with people or mixedOf, change it through
 * the cursor (Edit, SetFieldValue, Post), and compare the view by record number, by RowValue or by
 * the list of IDs. Packet tests send a table through Data or ToCbor into a second one and compare
 * both. Refusals are expected as a TMhRegError, whose message raised904 hands back to the test.
 * The query tests fill tables from an in-memory SQLite database, and the model tests count the
 * signals that dataset changes cause.
 */
#include "mhDataSet.h"
#include "mhDataSetModel.h"
#include "umhInfo.h"

#include <QCborArray>
#include <QCborMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

namespace
{

// Message of the TMhRegError 904 that f raises, or a marker when it raises nothing.
QString raised904(const std::function<void()> &f)
{
    // Only TMhRegError is caught here, so an exception of another type leaves the helper and fails
    // the calling test. The code and kind are checked with EXPECT, which lets the message still
    // reach the caller when one of them is wrong.
    try {
        f();
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 904);
        EXPECT_EQ(e.Kind(), 2);
        return e.Message();
    }
    // Callers that must tell a raise from silence look for "<nothing" in the result or for a text
    // that the marker does not contain.
    return QStringLiteral("<nothing raised>");
}

// ID (integer), Name (text), Qty (float) with the rows given; ID keeps the order of appending.
TClientDataSet people(const QList<QVariantList> &rows)
{
    TClientDataSet ds;
    ds.AddFieldDef("ID", ftInteger);
    ds.AddFieldDef("Name", ftString, 20);
    ds.AddFieldDef("Qty", ftFloat);
    ds.CreateDataSet();
    // Appending moves the cursor to the new row, so First puts it back on record 1 before the
    // table is returned. The rows count as inserted, not as stored, until they pass through a
    // packet. A row may hold fewer values than there are columns.
    for (const QVariantList &r : rows)
        ds.AppendRecord(r);
    ds.First();
    return ds;
}

// The ID column walked from the first record of the view.
QList<int> ids(TClientDataSet &ds)
{
    // The walk moves the cursor of the table passed in and leaves it at the end, hence the
    // non-const reference. A test that needs a position afterwards must set it again. Filter and
    // sort apply, because First and Next follow the view.
    QList<int> out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out.append(ds.FieldValue("ID").toInt());
    return out;
}

// Encodes the packet to real CBOR bytes and decodes it again, so a value that survives in memory
// but not in the encoding shows up here. throughPacket skips the encoding.
TClientDataSet throughBytes(const TClientDataSet &ds)
{
    const QByteArray bytes = ds.ToCbor().toCbor();
    TClientDataSet back;
    back.FromCbor(QCborValue::fromCbor(bytes));
    return back;
}

// Hands the packet over as a QVariant within the process. Rows loaded this way count as
// unmodified, which the tests of taken rows rely on.
TClientDataSet throughPacket(const TClientDataSet &ds)
{
    TClientDataSet back;
    back.SetData(ds.Data());
    return back;
}

} // namespace

// ---- packets

struct RoundTripCase {
    // Becomes the last part of the test name, so it must be unique within the suite and made of
    // letters, digits or underscores, as GoogleTest requires.
    const char *name;
    TFieldType type;
    QVariant value;
};

class PacketRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

// Stores one value and one null in a single column, then sends the table both ways and compares
// column definition, value, type and null state. The size 7 is given for all types, so that losing
// it in the packet is noticed even where it has no bearing on the value.
TEST_P(PacketRoundTrip, KeepsValueTypeAndNull)
{
    const RoundTripCase &c = GetParam();
    TClientDataSet ds;
    ds.AddFieldDef("V", c.type, 7);
    ds.CreateDataSet();
    ds.AppendRecord({c.value});
    ds.AppendRecord({QVariant()});
    // The reference is the value as the column stored it, not the case's input, because the column
    // may convert on the way in. It must be valid, or the comparisons below would hold for a value
    // that had already turned into null.
    const QVariant stored = ds.RowValue(0, 0);
    ASSERT_TRUE(stored.isValid());

    for (TClientDataSet back : {throughBytes(ds), throughPacket(ds)}) {
        ASSERT_EQ(back.FieldCount(), 1);
        EXPECT_EQ(back.FieldDef(0).Name, "V");
        EXPECT_EQ(back.FieldDef(0).DataType, c.type);
        EXPECT_EQ(back.FieldDef(0).Size, 7);
        ASSERT_EQ(back.RecordCount(), 2);
        // The type is compared apart from the value, since QVariant treats equal numbers of
        // different types as equal: an int 0 that came back as a qlonglong 0 would pass the next
        // check alone.
        EXPECT_EQ(back.RowValue(0, 0).metaType(), stored.metaType());
        EXPECT_EQ(back.RowValue(0, 0), stored);
        // An empty text or blob must stay a value: a null QString or QByteArray binds as SQL NULL.
        if (stored.typeId() == QMetaType::QString) {
            EXPECT_FALSE(back.RowValue(0, 0).toString().isNull());
        }
        if (stored.typeId() == QMetaType::QByteArray) {
            EXPECT_FALSE(back.RowValue(0, 0).toByteArray().isNull());
        }
        // The null row comes back as an invalid QVariant. The cursor checks after it make sure
        // that IsNull agrees with what RowValue gives for both rows.
        EXPECT_FALSE(back.RowValue(1, 0).isValid());
        back.First();
        EXPECT_FALSE(back.IsNull("V"));
        back.Next();
        EXPECT_TRUE(back.IsNull("V"));
    }
}

// A packet shares its rows with the dataset it came from until either side changes them.
TEST(DataSetPacket, LoadsUnmodifiedRowsAndLeavesItsSourceAlone)
{
    TClientDataSet source;
    source.AddFieldDef("V", ftInteger);
    source.CreateDataSet();
    source.AppendRecord({1});
    source.AppendRecord({2});
    // The copy starts without columns; SetData brings the structure along with the rows.
    TClientDataSet copy;
    copy.SetData(source.Data());
    ASSERT_EQ(copy.RecordCount(), 2);
    EXPECT_EQ(copy.UpdateStatus(), usUnmodified);
    // Changes one row and deletes the other in the copy. If the rows were still shared at this
    // point, the source would show 10 in its first row or have one row left.
    copy.Edit();
    copy.SetFieldValue("V", 10);
    copy.Post();
    copy.Last();
    copy.Delete();
    EXPECT_EQ(source.RecordCount(), 2);
    EXPECT_EQ(source.RowValue(0, 0), QVariant(1));
    EXPECT_EQ(copy.RowValue(0, 0), QVariant(10));
}

// The values sit where a careless encoding loses something. 9007199254740993 is 2^53 + 1, which a
// double cannot hold. The negative money is -9223372036854775 ten-thousandths, also odd and beyond
// 2^53. QString("") and QByteArray("") are empty but not null, unlike the default-constructed
// ones. The blob gives its length because its first byte is zero and would otherwise end the
// literal.
INSTANTIATE_TEST_SUITE_P(
    DataSet, PacketRoundTrip,
    ::testing::Values(RoundTripCase{"EmptyText", ftString, QString("")},
                      RoundTripCase{"Text", ftString, QStringLiteral("客户A")},
                      RoundTripCase{"EmptyMemo", ftMemo, QString("")}, RoundTripCase{"Zero", ftInteger, 0},
                      RoundTripCase{"NegativeInteger", ftInteger, -2147483647 - 1},
                      RoundTripCase{"Largeint", ftLargeint, qlonglong(9007199254740993LL)},
                      RoundTripCase{"FloatZero", ftFloat, 0.0}, RoundTripCase{"Float", ftFloat, 0.1},
                      RoundTripCase{"CurrencyZero", ftCurrency, QVariant::fromValue(TCurrency())},
                      RoundTripCase{"Currency", ftCurrency,
                                    QVariant::fromValue(TCurrency::FromString("-922337203685.4775"))},
                      RoundTripCase{"False", ftBoolean, false}, RoundTripCase{"True", ftBoolean, true},
                      RoundTripCase{"Date", ftDate, QDate(2024, 2, 29)},
                      RoundTripCase{"Time", ftTime, QTime(23, 59, 58, 7)},
                      RoundTripCase{"DateTime", ftDateTime,
                                    QDateTime(QDate(2023, 12, 31), QTime(8, 0, 1, 250))},
                      RoundTripCase{"EmptyBlob", ftBlob, QByteArray("")},
                      RoundTripCase{"Blob", ftBlob, QByteArray("\x00\xff\x01", 3)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DataSetPacket, NullEmptyAndZeroStayDistinctSideBySide)
{
    TClientDataSet ds;
    ds.AddFieldDef("T", ftString);
    ds.AddFieldDef("N", ftInteger);
    ds.AddFieldDef("M", ftCurrency);
    ds.CreateDataSet();
    ds.AppendRecord({QString(""), 0, "0"});
    ds.AppendRecord({QVariant(), QVariant(), QVariant()});
    // A packet is a map whose "rows" entry holds one array per record, with the cells in column
    // order. Empty text, zero and null have three different encodings there, and money is text, so
    // "0" stands beside the integer 0.
    const QCborArray rows = ds.ToCbor().toMap().value("rows").toArray();
    EXPECT_EQ(rows.at(0).toArray(), (QCborArray{"", 0, "0"}));
    const QCborValue null(nullptr);
    EXPECT_EQ(rows.at(1).toArray(), (QCborArray{null, null, null}));

    // No First is needed after loading: the cursor already stands on record 1, and Next goes to
    // the row of nulls.
    TClientDataSet back = throughBytes(ds);
    EXPECT_EQ(back.FieldValue("T"), QString(""));
    EXPECT_EQ(back.FieldValue("N"), 0);
    EXPECT_EQ(back.AsCurrency("M"), TCurrency(0));
    back.Next();
    for (const char *f : {"T", "N", "M"})
        EXPECT_TRUE(back.IsNull(f)) << f;
}

TEST(DataSetPacket, MoneyTravelsAsExactText)
{
    TClientDataSet ds;
    ds.AddFieldDef("Money", ftCurrency);
    ds.CreateDataSet();
    ds.AppendRecord({"123456789012.3456"});
    // The cell is compared as text, so a packet that carried money as a double fails here even if
    // the number were close enough. Units counts ten-thousandths: 123456789012.3456 gives
    // 1234567890123456.
    const QCborValue cell = ds.ToCbor().toMap().value("rows").toArray().at(0).toArray().at(0);
    EXPECT_EQ(cell, QCborValue("123456789012.3456"));
    EXPECT_EQ(throughBytes(ds).AsCurrency("Money").Units(), 1234567890123456LL);
    // The converters make the common QVariant accessors work on money.
    EXPECT_EQ(ds.FieldValue("Money").toString(), "123456789012.3456");
}

// An invalid QVariant is the packet of a closed table, in both directions: loading it closes the
// table, and a closed table gives it back from Data, or a CBOR null from ToCbor.
TEST(DataSetPacket, NullPacketClosesAndInactiveGivesNull)
{
    TClientDataSet ds = people({{1, "a", 1}});
    ds.SetData(QVariant());
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_FALSE(ds.Data().isValid());
    EXPECT_TRUE(ds.ToCbor().isNull());
}

TEST(DataSetPacket, DataIgnoresFilterAndSort)
{
    TClientDataSet ds = people({{1, "b", 1}, {2, "a", 2}, {3, "c", 3}});
    // The view holds the rows c and b, that is IDs 3 and 1, while the packet still carries 1, 2, 3
    // in the order of appending. A receiver therefore gets the hidden row as well.
    ds.SetFilter([](const TDataRow &r) { return r.Value("ID").toInt() != 2; });
    ds.SetFiltered(true);
    ds.SetSort("Name", ixDescending);
    TClientDataSet back = throughPacket(ds);
    EXPECT_EQ(ids(back), (QList<int>{1, 2, 3}));
}

// ---- rows taken as they are

// ID, Name, Price (money), Day, Flag, Data (blob): one column of each kind a page holds.
TClientDataSet mixedOf(const QList<QVariantList> &rows)
{
    TClientDataSet ds;
    ds.AddFieldDef("ID", ftInteger);
    ds.AddFieldDef("Name", ftString, 20);
    ds.AddFieldDef("Price", ftCurrency);
    ds.AddFieldDef("Day", ftDateTime);
    ds.AddFieldDef("Flag", ftBoolean);
    ds.AddFieldDef("Data", ftBlob);
    ds.CreateDataSet();
    for (const QVariantList &r : rows)
        ds.AppendRecord(r);
    return ds;
}

// The rows differ in what they leave out: the first is full, the second is null except for its ID,
// the third holds empty or zero values that must not turn into null, and the fourth has a null ID.
// Tests take the first n of them, so the order matters.
const QList<QVariantList> &mixedRows()
{
    static const QList<QVariantList> rows{
        {1, QStringLiteral("客户A"), "12.3456", QDateTime(QDate(2024, 2, 29), QTime(8, 0, 1)), true,
         QByteArray("\x00\xff", 2)},
        {2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {3, QString(""), "0", QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)), false, QByteArray("")},
        {QVariant(), "d", "-1", QVariant(), true, QVariant()},
    };
    return rows;
}

// Each stored value with its type, row by row: what a reader of the packet sees.
QList<QVariantList> storedRows(const TClientDataSet &ds)
{
    QList<QVariantList> rows;
    for (int r = 0; r < ds.RecordCount(); ++r) {
        QVariantList values;
        for (int f = 0; f < ds.FieldCount(); ++f)
            values.append(ds.RowValue(r, f));
        rows.append(values);
    }
    return rows;
}

// Compares the tables three ways: as CBOR, cell by cell with the types, and again after a trip
// through a packet. The last one catches rows that look right in place but are packed wrongly.
void expectSameRows(const TClientDataSet &got, const TClientDataSet &appended)
{
    EXPECT_EQ(got.ToCbor(), appended.ToCbor());
    const QList<QVariantList> a = storedRows(got), b = storedRows(appended);
    // Stops before the loops index into b with a's row numbers. An ASSERT leaves this helper only;
    // the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype r = 0; r < a.size(); ++r) {
        for (qsizetype f = 0; f < a.at(r).size(); ++f) {
            EXPECT_EQ(a.at(r).at(f).metaType(), b.at(r).at(f).metaType()) << r << ":" << f;
            EXPECT_EQ(a.at(r).at(f), b.at(r).at(f)) << r << ":" << f;
        }
    }
    EXPECT_EQ(throughPacket(got).ToCbor(), appended.ToCbor());
}

struct TakenRowsCase {
    const char *name;
    // How many rows to take from the start of mixedRows: 0, 1 or all 4.
    int rows;
};

class TakenRows : public ::testing::TestWithParam<TakenRowsCase>
{
};

// Reverses rows that were loaded, and expects the same content as a table to which the rows were
// appended in reverse. Columns and their lookup must stay as they were, and the rows must still
// count as unmodified, so reversing is no edit.
TEST_P(TakenRows, ReversedLoadedRowsAreTheRowsAppendedInReverse)
{
    const QList<QVariantList> rows = mixedRows().mid(0, GetParam().rows);
    TClientDataSet ds = throughPacket(mixedOf(rows));
    // Moves the cursor away from record 1, so that the RecNo and Bof checks below show that
    // ReverseRows itself returns to the first row.
    ds.Last();
    ds.ReverseRows();
    QList<QVariantList> reversed(rows.rbegin(), rows.rend());
    expectSameRows(ds, mixedOf(reversed));
    EXPECT_EQ(ds.FieldCount(), 6);
    EXPECT_EQ(ds.FieldIndex("price"), 2);
    EXPECT_EQ(ds.RecordCount(), rows.size());
    // An empty table has no current record: RecNo is -1, and Bof and Eof are both true.
    EXPECT_EQ(ds.RecNo(), rows.isEmpty() ? -1 : 1);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.Eof(), rows.isEmpty());
    if (!rows.isEmpty()) {
        // With all four rows, the reversed table starts with the row whose ID is null, so this
        // compares two nulls; with one row it compares 1 with 1.
        EXPECT_EQ(ds.FieldValue("ID"), reversed.first().first());
        EXPECT_EQ(ds.UpdateStatus(), usUnmodified);
    }
}

// AppendRows takes a source, a start index counted from 0 and a number of rows. With four source
// rows the table ends as rows 3, 1, 2, 3, 4, 2 of mixedRows: its own row, the whole source, then
// one more row from index 1. A count of 0 is accepted and adds nothing.
TEST_P(TakenRows, RowsTakenFromAnotherDataSetAreTheRowsAppended)
{
    const QList<QVariantList> rows = mixedRows().mid(0, GetParam().rows);
    const TClientDataSet source = throughPacket(mixedOf(rows));
    TClientDataSet ds = mixedOf({mixedRows().at(2)});
    ds.AppendRows(source, 0, source.RecordCount());
    if (rows.size() > 1)
        ds.AppendRows(source, 1, 1);
    QList<QVariantList> expected{mixedRows().at(2)};
    expected += rows;
    if (rows.size() > 1)
        expected.append(rows.at(1));
    expectSameRows(ds, mixedOf(expected));
    // Taking rows does not carry the cursor along to the last one, as AppendRecord would. The
    // taken rows count as inserted here although they are unmodified in the source, and the source
    // keeps its rows.
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Last();
    EXPECT_EQ(ds.UpdateStatus(), usInserted);
    EXPECT_EQ(source.RecordCount(), rows.size());
}

INSTANTIATE_TEST_SUITE_P(DataSet, TakenRows,
                         ::testing::Values(TakenRowsCase{"Empty", 0}, TakenRowsCase{"OneRow", 1},
                                           TakenRowsCase{"SeveralWithNulls", 4}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DataSetTakenRows, OtherFieldsOrRowsOutsideTheSourceRaise)
{
    const TClientDataSet source = mixedOf(mixedRows());
    TClientDataSet other = people({{1, "a", 1}});
    // The target has three columns and the source six, so the rows do not fit and nothing is
    // added.
    EXPECT_FALSE(raised904([&] { other.AppendRows(source, 0, 1); }).contains("<nothing"));
    TClientDataSet ds = mixedOf({});
    // Rows 3 and 4 are asked for, but the source ends at index 3. The part that exists is not
    // taken either: the record count stays 0.
    EXPECT_FALSE(raised904([&] { ds.AppendRows(source, 3, 2); }).contains("<nothing"));
    EXPECT_FALSE(raised904([&] { ds.AppendRows(source, -1, 1); }).contains("<nothing"));
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(other.RecordCount(), 1);
}

// A row's values come in field order through the view (its sort), and an edit after leaves them as taken.
TEST(DataSetRowValues, FollowTheViewAndStayAsTakenAfterAnEdit)
{
    TClientDataSet ds = people({{2, "b", 20}, {1, "a", 10}});
    ds.SetSort("ID");
    // Taken before the edit and checked after it: the list keeps "a" while the table gives
    // "changed". Index 0 means the first row of the view, here the one with ID 1 although it was
    // appended second. Qty comes out as the double 10.0, the column's type, not the integer passed
    // in.
    const QVariantList first = ds.RowValues(0);
    EXPECT_EQ(first, (QVariantList{1, QStringLiteral("a"), 10.0}));
    ds.First();
    ds.Edit();
    ds.SetFieldValue("Name", QStringLiteral("changed"));
    ds.Post();
    EXPECT_EQ(first.at(1), QStringLiteral("a"));
    EXPECT_EQ(ds.RowValues(0).at(1), QStringLiteral("changed"));
    // With two rows, index 2 is one past the end. This, a negative index and a table that was
    // never opened give an empty list and raise nothing.
    EXPECT_TRUE(ds.RowValues(2).isEmpty());
    EXPECT_TRUE(ds.RowValues(-1).isEmpty());
    EXPECT_TRUE(TClientDataSet().RowValues(0).isEmpty());
}

struct MalformedCase {
    const char *name;
    // Called inside the test, so the packet is built when the case runs and not when the cases are
    // registered.
    std::function<QVariant()> packet;
};

class MalformedPacket : public ::testing::TestWithParam<MalformedCase>
{
};

// Builds a packet by hand, which allows contents that Data would not produce. Each entry of cols
// is expected to be an array of name and type number, and each entry of rows an array with one
// cell per column.
QVariant packetOf(const QCborArray &cols, const QCborArray &rows)
{
    QCborMap m;
    m.insert(QStringLiteral("cols"), cols);
    m.insert(QStringLiteral("rows"), rows);
    return QVariant::fromValue(QCborValue(m));
}

// A packet with one column named A and one row, so the cell is the one thing that can be wrong.
// The type goes in as the enum's own value, not as the number from FieldTypeCode.
QVariant oneCell(TFieldType type, const QCborValue &cell)
{
    return packetOf({QCborArray{"A", int(type)}}, {QCborArray{cell}});
}

// The table stands on its second record when the bad packet arrives. Columns, rows and cursor must
// all be unchanged afterwards, so a loader has to check the whole packet before it replaces
// anything. The message starts with the same words whatever is wrong.
TEST_P(MalformedPacket, RaisesAndLeavesTheDataSetAsItWas)
{
    TClientDataSet ds = people({{1, "a", 1.5}, {2, "b", 2.5}});
    ds.Next();
    const QString msg = raised904([&] { ds.SetData(GetParam().packet()); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("数据包格式错误"))) << msg.toStdString();
    EXPECT_EQ(ds.FieldCount(), 3);
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.FieldValue("Name"), "b");
}

// A packet is read more strictly than a value passed to SetFieldValue: the text "12" is refused in
// an integer cell here, while ConvertOnSet expects it to become 12. Money must arrive as text, so
// even 1.5 is refused as a double. The integer 1 << 40 is 1099511627776, far above what a 32-bit
// column holds.
INSTANTIATE_TEST_SUITE_P(
    DataSet, MalformedPacket,
    ::testing::Values(MalformedCase{"PlainText", [] { return QVariant(QStringLiteral("cols")); }},
                      MalformedCase{"CborArray",
                                    [] {
                                        return QVariant::fromValue(QCborValue(QCborArray{1, 2}));
                                    }},
                      MalformedCase{"NoRows",
                                    [] {
                                        QCborMap m;
                                        m.insert(QStringLiteral("cols"), QCborArray{});
                                        return QVariant::fromValue(QCborValue(m));
                                    }},
                      MalformedCase{"ColumnNotArray", [] { return packetOf({"A"}, {}); }},
                      MalformedCase{"TypeOutOfRange",
                                    [] {
                                        return packetOf({QCborArray{"A", 99}}, {});
                                    }},
                      MalformedCase{"TypeAsText",
                                    [] {
                                        return packetOf({QCborArray{"A", "1"}}, {});
                                    }},
                      MalformedCase{"DuplicateName",
                                    [] {
                                        // A and a count as the same name, because column lookup
                                        // ignores case.
                                        return packetOf({QCborArray{"A", 1}, QCborArray{"a", 1}}, {});
                                    }},
                      MalformedCase{
                          "ShortRow",
                          [] {
                              // Two columns but one cell. The missing cell is refused and not read
                              // as null, whereas AppendRecord accepts a short row.
                              return packetOf({QCborArray{"A", 1}, QCborArray{"B", 1}}, {QCborArray{"x"}});
                          }},
                      MalformedCase{"TextInInteger", [] { return oneCell(ftInteger, "12"); }},
                      MalformedCase{"IntegerOverflow", [] { return oneCell(ftInteger, qint64(1) << 40); }},
                      MalformedCase{"BadMoney", [] { return oneCell(ftCurrency, "1.2.3"); }},
                      MalformedCase{"MoneyAsDouble", [] { return oneCell(ftCurrency, 1.5); }},
                      MalformedCase{"BadDate", [] { return oneCell(ftDate, "2023-02-30"); }},
                      MalformedCase{"TextInBlob", [] { return oneCell(ftBlob, "ab"); }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- typed columns

struct ConvertCase {
    const char *name;
    TFieldType type;
    QVariant input;
    QVariant expected; // invalid: null
};

class ConvertOnSet : public ::testing::TestWithParam<ConvertCase>
{
};

// Sets a value of a foreign type and expects the column's own type after Post. The type is checked
// besides the value, since QVariant would accept 12 and 12.0 as equal.
TEST_P(ConvertOnSet, StoresTheColumnsType)
{
    const ConvertCase &c = GetParam();
    TClientDataSet ds;
    ds.AddFieldDef("Qty", c.type);
    ds.CreateDataSet();
    ds.Append();
    ds.SetFieldValue("Qty", c.input);
    ds.Post();
    const QVariant v = ds.FieldValue("Qty");
    // For an expected null there is no type to compare, so the test ends here.
    if (!c.expected.isValid()) {
        EXPECT_FALSE(v.isValid());
        return;
    }
    EXPECT_EQ(v.metaType(), c.expected.metaType());
    EXPECT_EQ(v, c.expected);
}

// Empty text is null for a number, although a text column keeps it as a value. A typed QVariant
// without content is valid but null, so validity alone does not reveal an SQL NULL. The double
// 2.675 lies slightly below that number, yet the money stored is exactly 2.675. Converting to text
// drops trailing zeros, 5.50 giving "5.5", and text goes into a blob as UTF-8, which makes three
// bytes of one Chinese character.
INSTANTIATE_TEST_SUITE_P(
    DataSet, ConvertOnSet,
    ::testing::Values(
        ConvertCase{"TextToInteger", ftInteger, "12", 12}, ConvertCase{"PaddedText", ftInteger, " 7 ", 7},
        ConvertCase{"WholeDouble", ftInteger, 12.0, 12}, ConvertCase{"BoolToInteger", ftInteger, true, 1},
        ConvertCase{"EmptyTextIsNull", ftInteger, "", QVariant()},
        ConvertCase{"SqlNullIsNull", ftInteger, QVariant(QMetaType::fromType<int>()), QVariant()},
        ConvertCase{"Largeint", ftLargeint, "9000000000", qlonglong(9000000000LL)},
        ConvertCase{"TextToFloat", ftFloat, "1.5", 1.5},
        ConvertCase{"GroupedMoney", ftCurrency, "1,234.5",
                    QVariant::fromValue(TCurrency::FromString("1234.5"))},
        ConvertCase{"DoubleMoney", ftCurrency, 2.675, QVariant::fromValue(TCurrency::FromString("2.675"))},
        ConvertCase{"IntegerMoney", ftCurrency, 3, QVariant::fromValue(TCurrency(3))},
        ConvertCase{"TrueText", ftBoolean, "True", true}, ConvertCase{"ZeroIsFalse", ftBoolean, 0, false},
        ConvertCase{"IsoDate", ftDate, "2024-02-29", QDate(2024, 2, 29)},
        ConvertCase{"DateFromDateTime", ftDate, QDateTime(QDate(2024, 3, 1), QTime(9, 0)), QDate(2024, 3, 1)},
        ConvertCase{"SqlDateTimeText", ftDateTime, "2024-02-29 13:04:05",
                    QDateTime(QDate(2024, 2, 29), QTime(13, 4, 5))},
        ConvertCase{"DateToDateTime", ftDateTime, QDate(2024, 1, 2),
                    QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
        ConvertCase{"ZeroDateIsNull", ftDateTime, QDateTime(), QVariant()},
        ConvertCase{"ShortTime", ftTime, "13:04", QTime(13, 4)},
        ConvertCase{"NumberToText", ftString, 12, "12"},
        ConvertCase{"MoneyToText", ftString, QVariant::fromValue(TCurrency::FromString("5.50")), "5.5"},
        ConvertCase{"DateTimeToText", ftString, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)),
                    "2024-01-02 03:04:05"},
        ConvertCase{"TextToBlob", ftBlob, QStringLiteral("中"), QByteArray("\xe4\xb8\xad")}),
    [](const auto &info) { return std::string(info.param.name); });

class ConvertRefused : public ::testing::TestWithParam<ConvertCase>
{
};

// Edit on an empty table starts an insert, so the refused value meets a pending new row. The row
// stays pending with its field still null, and the message names the column as it was declared,
// [Qty], though the call said qty.
TEST_P(ConvertRefused, RaisesNamingTheFieldAndKeepsTheOldValue)
{
    const ConvertCase &c = GetParam();
    TClientDataSet ds;
    ds.AddFieldDef("Qty", c.type);
    ds.CreateDataSet();
    ds.Edit();
    const QString msg = raised904([&] { ds.SetFieldValue("qty", c.input); });
    EXPECT_TRUE(msg.contains("[Qty]")) << msg.toStdString();
    EXPECT_TRUE(msg.contains(TClientDataSet::FieldTypeText(c.type))) << msg.toStdString();
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_FALSE(ds.FieldValue("Qty").isValid());
    // AppendRecord refuses the same value. Afterwards the table has no rows: neither the refused
    // one nor the pending insert, which never received a value.
    EXPECT_TRUE(raised904([&] { ds.AppendRecord({c.input}); }).contains("[Qty]"));
    EXPECT_EQ(ds.RecordCount(), 0);
}

// These are the near misses of ConvertOnSet: 12.5 is refused where 12.0 is taken, 3000000000
// exceeds the largest 32-bit integer, 2147483647, and 2023 has no February 30. The expected value
// is left empty, as this suite does not read it.
INSTANTIATE_TEST_SUITE_P(DataSet, ConvertRefused,
                         ::testing::Values(ConvertCase{"TextInInteger", ftInteger, "abc", {}},
                                           ConvertCase{"FractionInInteger", ftInteger, 12.5, {}},
                                           ConvertCase{"IntegerOverflow", ftInteger, "3000000000", {}},
                                           ConvertCase{"BadMoney", ftCurrency, "1.2.3", {}},
                                           ConvertCase{"MoneyFromDate", ftCurrency, QDate(2024, 1, 1), {}},
                                           ConvertCase{"ImpossibleDate", ftDate, "2023-02-30", {}},
                                           ConvertCase{"BadBoolean", ftBoolean, "maybe", {}},
                                           ConvertCase{"NumberInBlob", ftBlob, 5, {}},
                                           ConvertCase{"ListInText", ftString, QVariantList{1, 2}, {}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DataSetFields, LookupIgnoresCaseAndMissingFieldsRaise)
{
    TClientDataSet ds = people({{1, "a", 1}});
    EXPECT_EQ(ds.FieldIndex("name"), 1);
    EXPECT_EQ(ds.FieldIndex("NAME"), 1);
    EXPECT_EQ(ds.FieldIndex("Nope"), -1);
    TClientDataSet named;
    // Case is ignored beyond ASCII too, Ä matching ä, and spaces around the name asked for are
    // dropped. A FieldIndex for an unknown name gives -1, while FieldValue raises.
    named.AddFieldDef(QStringLiteral("Ärger_名称"), ftString);
    named.AddFieldDef(QStringLiteral("x_Y"), ftString);
    EXPECT_EQ(named.FieldIndex(QStringLiteral("ärger_名称")), 0);
    EXPECT_EQ(named.FieldIndex(QStringLiteral("ÄRGER_名称")), 0);
    EXPECT_EQ(named.FieldIndex(QStringLiteral(" X_y ")), 1);
    EXPECT_EQ(raised904([&] { ds.FieldValue("Nope"); }), QStringLiteral("字段[Nope]不存在"));
    // The second column differs from the first by case alone and is refused, with the message
    // naming the newcomer. The last check shows that columns cannot be added once the table is
    // open.
    EXPECT_TRUE(raised904([&] {
                    TClientDataSet d;
                    d.AddFieldDef("A", ftString);
                    d.AddFieldDef("a", ftInteger);
                }).contains("[a]"));
    EXPECT_TRUE(raised904([&] { ds.AddFieldDef("More", ftString); }).contains("[More]"));
}

TEST(DataSetFields, RunTimeTypeNumbers)
{
    // The numbers have gaps, for instance 7 for ftCurrency and then 9 for ftDate, so each type is
    // listed with its own number.
    const QList<std::pair<TFieldType, int>> codes = {
        {ftString, 1}, {ftInteger, 3},   {ftBoolean, 5}, {ftFloat, 6}, {ftCurrency, 7},  {ftDate, 9},
        {ftTime, 10},  {ftDateTime, 11}, {ftBlob, 15},   {ftMemo, 16}, {ftLargeint, 25}, {ftUnknown, 0}};
    for (const auto &[type, code] : codes)
        EXPECT_EQ(TClientDataSet::FieldTypeCode(type), code) << int(type);
}

// ---- navigation and editing

TEST(DataSetEdit, AppendEditInsertCancelDelete)
{
    TClientDataSet ds = people({{1, "a", 1}, {2, "b", 2}});
    EXPECT_EQ(ds.UpdateStatus(), usInserted);
    ds.SetData(ds.Data()); // loaded rows count as stored
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.UpdateStatus(), usUnmodified);

    // While an edit is pending, FieldValue gives the new text and RowValue still gives the posted
    // one. Cancel throws the pending values away; Post makes them the row's values and marks a
    // loaded row as modified.
    ds.Edit();
    ds.SetFieldValue("Name", "a2");
    EXPECT_EQ(ds.FieldValue("Name"), "a2");
    EXPECT_EQ(ds.RowValue(0, 1), "a");
    ds.Cancel();
    EXPECT_EQ(ds.FieldValue("Name"), "a");

    ds.Edit();
    ds.SetFieldValue("Name", "a3");
    ds.Post();
    EXPECT_EQ(ds.FieldValue("Name"), "a3");
    EXPECT_EQ(ds.UpdateStatus(), usModified);

    ds.Last();
    // Insert puts the new row before the current one. With the cursor on record 2, the row with ID
    // 9 becomes record 2 and the old one moves to 3, giving 1, 9, 2.
    ds.Insert();
    EXPECT_EQ(ds.State(), dsInsert);
    ds.SetFieldValue("ID", 9);
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.UpdateStatus(), usInserted);
    EXPECT_EQ(ids(ds), (QList<int>{1, 9, 2}));

    // Cancel drops an appended row even after a field was set.
    ds.Append();
    ds.SetFieldValue("ID", 10);
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 3);

    // Record 2 is the row with ID 9. Once it is deleted, the cursor stands on the row that
    // followed, ID 2. Setting a field without Edit or Insert first raises, as the last line shows.
    ds.SetRecNo(2);
    ds.Delete();
    EXPECT_EQ(ds.FieldValue("ID"), 2);
    EXPECT_EQ(ids(ds), (QList<int>{1, 2}));
    EXPECT_TRUE(raised904([&] { ds.SetFieldValue("ID", 3); }).contains("[ID]"));
}

TEST(DataSetEdit, MovingPostsAChangeAndDropsAnUntouchedAppend)
{
    TClientDataSet ds = people({{1, "a", 1}});
    // Moving away posts a change that is pending, so the text "4.25" ends up as the number 4.25
    // without a call to Post. An appended row in which nothing was set is dropped by the same kind
    // of move.
    ds.Edit();
    ds.SetFieldValue("Qty", "4.25");
    ds.Next();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RowValue(0, 2), 4.25);
    ds.Append();
    ds.First();
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(DataSetEdit, EditOnEmptyInsertsAndEmptyDeleteRaises)
{
    TClientDataSet ds = people({});
    EXPECT_TRUE(ds.Bof() && ds.Eof());
    EXPECT_EQ(ds.RecNo(), -1);
    EXPECT_FALSE(ds.FieldValue("Name").isValid());
    EXPECT_FALSE(raised904([&] { ds.Delete(); }).isEmpty());
    // There is no row to edit, so Edit starts an insert instead, and Post then adds the row.
    ds.Edit();
    EXPECT_EQ(ds.State(), dsInsert);
    ds.SetFieldValue("Name", "x");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(DataSetEdit, DeleteWhileWalkingEndsAtEof)
{
    TClientDataSet ds = people({{1, "", 0}, {2, "", 0}, {3, "", 0}, {4, "", 0}});
    ds.First();
    // Delete already brings the next row under the cursor, so Next is called only when the row is
    // kept; calling it after Delete too would skip a row. From ID 1 the walk goes to 2, deletes it
    // and stands on 3, moves to 4, deletes that and ends.
    while (!ds.Eof()) {
        if (ds.FieldValue("ID").toInt() % 2 == 0)
            ds.Delete();
        else
            ds.Next();
    }
    EXPECT_EQ(ids(ds), (QList<int>{1, 3}));
}

TEST(DataSetEdit, NavigationFlags)
{
    TClientDataSet ds = people({{1, "", 0}, {2, "", 0}});
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 2);
    // The first Prior goes from record 2 to record 1 and clears Eof, but does not yet set Bof. Bof
    // comes with the second Prior, which finds no earlier row and stays on record 1.
    ds.Prior();
    EXPECT_FALSE(ds.Eof() || ds.Bof());
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    // A record number outside the view is ignored, and the cursor stays where it is.
    ds.SetRecNo(5);
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Close();
    EXPECT_TRUE(ds.Eof());
    EXPECT_FALSE(raised904([&] { ds.First(); }).isEmpty());
    EXPECT_EQ(ds.FieldCount(), 3);
}

TEST(DataSetEdit, EmptyDataSetKeepsTheStructure)
{
    TClientDataSet ds = people({{1, "a", 1}});
    ds.EmptyDataSet();
    EXPECT_TRUE(ds.Active());
    EXPECT_TRUE(ds.IsEmpty());
    // Appending works at once because the table is still open and its columns are still there. The
    // values not given are simply left out of the call.
    ds.AppendRecord({2});
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(DataSetEdit, CopiesAreDeep)
{
    TClientDataSet ds = people({{1, "a", 1}});
    // The copy takes over an open table with a current record, so Edit works on it right away.
    // Neither the changed name nor the added row reaches the original.
    TClientDataSet copy(ds);
    copy.Edit();
    copy.SetFieldValue("Name", "changed");
    copy.Post();
    copy.AppendRecord({2});
    EXPECT_EQ(ds.FieldValue("Name"), "a");
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(copy.RecordCount(), 2);
}

// ---- filter

TEST(DataSetFilter, CaseInsensitiveOptionAndRecordCount)
{
    TClientDataSet ds = people({{1, "Abc", 1}, {2, "abc", 2}, {3, "xyz", 3}, {4, QVariant(), 4}});
    // A filter has no effect until SetFiltered turns it on, so the count stays 4. After that "ABC"
    // matches nothing, as neither "Abc" nor "abc" has that case, until the case-insensitive option
    // lets both through. While filtering is on, replacing the filter rebuilds the view at once.
    ds.SetFilter([](const TDataRow &r) { return r.Equals("name", "ABC"); });
    EXPECT_EQ(ds.RecordCount(), 4); // not filtered yet
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.SetFilterCaseInsensitive(true);
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ids(ds), (QList<int>{1, 2}));

    ds.SetFilter([](const TDataRow &r) { return r.StartsWith("Name", "A"); });
    EXPECT_EQ(ids(ds), (QList<int>{1, 2}));
    ds.SetFilter([](const TDataRow &r) { return r.In("Name", {"XYZ", "abc"}); });
    EXPECT_EQ(ids(ds), (QList<int>{1, 2, 3}));
    ds.SetFilter([](const TDataRow &r) { return r.IsNull("Name"); });
    EXPECT_EQ(ids(ds), (QList<int>{4}));
    ds.SetFilter([](const TDataRow &r) { return r.Equals("ID", "3"); }); // typed probe
    EXPECT_EQ(ids(ds), (QList<int>{3}));

    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 4);
}

TEST(DataSetFilter, PostedRowsFollowTheFilter)
{
    TClientDataSet ds = people({{1, "keep", 1}, {2, "keep", 2}});
    ds.SetFilter([](const TDataRow &r) { return r.AsString("Name") == "keep"; });
    ds.SetFiltered(true);
    // The row is stored but not shown, so the count stays at 2. Editing the first row to "drop"
    // takes it out of the view as well, and the cursor lands on the next visible row, ID 2.
    // Turning the filter off brings all three back.
    ds.AppendRecord({3, "drop"});
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.First();
    ds.Edit();
    ds.SetFieldValue("Name", "drop");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldValue("ID"), 2);
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 3);
}

// ---- sort

struct SortCase {
    const char *name;
    // Field names separated by semicolons; desc and caseIns use the names of the fields that sort
    // descending or without regard to case, while options applies flags instead of names.
    QString fields;
    int options;
    QString desc;
    QString caseIns;
    QList<int> order;
};

class DataSetSort : public ::testing::TestWithParam<SortCase>
{
};

// The five rows contain ties on purpose of the checks: IDs 1 and 3 share the Qty 2, and the names
// differ partly in case alone. The expected order is a list of IDs, which ids reads through the
// sorted view.
TEST_P(DataSetSort, OrdersTheView)
{
    const SortCase &c = GetParam();
    TClientDataSet ds =
        people({{1, "b", 2}, {2, "B", QVariant()}, {3, "a", 2}, {4, QVariant(), 1}, {5, "A", 3}});
    ds.SetSort(c.fields, c.options, c.desc, c.caseIns);
    EXPECT_EQ(ids(ds), c.order);
}

TEST(DataSetSortText, ChineseNamesSortByPinyin)
{
    TClientDataSet ds =
        people({{1, "张三", 0}, {2, "李四", 0}, {3, "王五", 0}, {4, "Zhang", 0}, {5, "apple", 0}});
    ds.SetSort("Name", 0, "", "");
    // Chinese by pinyin (李, 王, 张), then Latin letters alphabetically, as the Chinese collation orders
    // them.
    EXPECT_EQ(ids(ds), (QList<int>{2, 3, 1, 5, 4}));
}

// Rows that compare equal keep their order of appending, also when descending: by Qty, 1 stays
// before 3 in both directions, while the null moves from first to last. In the last multi-field
// case the names a and A count as equal, so the descending Qty decides and puts 5 (Qty 3) before 3
// (Qty 2).
INSTANTIATE_TEST_SUITE_P(
    DataSet, DataSetSort,
    ::testing::Values(
        SortCase{"NullsFirst", "Qty", 0, "", "", {2, 4, 1, 3, 5}},
        SortCase{"DescendingNullsLast", "Qty", 0, "Qty", "", {5, 1, 3, 4, 2}},
        SortCase{"OptionDescending", "Qty", ixDescending, "", "", {5, 1, 3, 4, 2}},
        // alphabetical; the case only orders the same letters
        SortCase{"CaseSensitiveText", "Name", 0, "", "", {4, 3, 5, 1, 2}},
        SortCase{"CaseInsensitiveStable", "Name", 0, "", "name", {4, 3, 5, 1, 2}},
        SortCase{"MultiField", "Qty;Name", 0, "Qty", "", {5, 3, 1, 4, 2}},
        SortCase{"MultiFieldCaseInsensitive", "Name;Qty", ixCaseInsensitive, "Qty", "", {4, 5, 3, 1, 2}},
        SortCase{"NoSort", "", 0, "", "", {1, 2, 3, 4, 5}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DataSetSortEdit, KeepsCurrentRecordAndPlacesPostedRows)
{
    TClientDataSet ds = people({{1, "c", 0}, {2, "a", 0}, {3, "b", 0}});
    // The cursor follows the record, not the position. ID 3 is named b and becomes record 2 of a,
    // b, c. The appended "aa" takes its place as record 2 at once, and renaming it to "z" moves it
    // to record 4 with the cursor still on it.
    ds.SetRecNo(3);
    ds.SetSort("Name");
    EXPECT_EQ(ds.FieldValue("ID"), 3);
    EXPECT_EQ(ds.RecNo(), 2);
    ds.AppendRecord({4, "aa"});
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Edit();
    ds.SetFieldValue("Name", "z");
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(ids(ds), (QList<int>{2, 3, 1, 4}));
    // A sort with an unknown field raises and leaves the former sort in force.
    EXPECT_TRUE(raised904([&] { ds.SetSort("Name;Nope"); }).contains("[Nope]"));
    EXPECT_EQ(ds.SortFields(), "Name");
}

// ---- locate

TEST(DataSetLocate, SingleMultiCaseAndFilter)
{
    TClientDataSet ds = people({{1, "Abc", 1}, {2, "abc", 2}, {3, "abc", 3}});
    EXPECT_TRUE(ds.Locate("Name", "abc"));
    EXPECT_EQ(ds.RecNo(), 2);
    // The cursor is on record 2, yet record 1 is found: the search starts at the first row of the
    // view, not at the current one.
    EXPECT_TRUE(ds.Locate("NAME", "ABC", loCaseInsensitive));
    EXPECT_EQ(ds.RecNo(), 1);
    // With several fields the values come as a list in the same order, and each is converted to
    // its column's type, so "3" matches the Qty 3.0.
    EXPECT_TRUE(ds.Locate("Name;Qty", QVariantList{"abc", "3"}));
    EXPECT_EQ(ds.FieldValue("ID"), 3);
    // A search without a match leaves the cursor where it was. A value that cannot be converted to
    // the column's type counts as no match here and raises nothing.
    EXPECT_FALSE(ds.Locate("Name", "ABC"));
    EXPECT_FALSE(ds.Locate("ID", "not a number"));
    EXPECT_EQ(ds.FieldValue("ID"), 3);

    ds.SetFilter([](const TDataRow &r) { return r.Value("ID").toInt() > 1; });
    ds.SetFiltered(true);
    // ID 1 exists but is filtered out, so it is not found.
    EXPECT_FALSE(ds.Locate("ID", 1));
    EXPECT_FALSE(raised904([&] { ds.Locate("Name;Qty", "abc"); }).isEmpty());
    EXPECT_FALSE(raised904([&] { ds.Locate("Nope", 1); }).isEmpty());
}

// ---- from a query

TEST(DataSetFromQuery, SqliteColumnsTypesAndNulls)
{
    // A fresh name keeps this connection apart from others in the process. The inner block ends
    // before removeDatabase, because Qt requires that no QSqlDatabase or QSqlQuery still uses a
    // connection when it is removed.
    const QString conn = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", conn);
        db.setDatabaseName(":memory:");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table t (ID TEXT, N INTEGER, R REAL, B BLOB, X TEXT)"));
        ASSERT_TRUE(
            q.exec("insert into t values ('a', 5, 1.25, x'00ff', NULL), ('b', NULL, NULL, NULL, '')"));
        // Selects awkward columns: ID twice, a column that is null throughout, and one that holds
        // an integer in the first row and a fraction in the second.
        ASSERT_TRUE(q.exec("select ID, N, R, B, X, ID, NULL as Empty, "
                           "case when ID = 'a' then 1 else 2.5 end as Mixed from t order by t.ID"))
            << q.lastError().text().toStdString();
        TClientDataSet ds = TClientDataSet::FromQuery(q);
        ASSERT_EQ(ds.FieldCount(), 8);
        // The second ID becomes ID_1, because names must be unique in a table. Empty offers no
        // value to judge by and becomes text. Mixed must be ftFloat: its first value, 1, would
        // suggest an integer, which could not hold the 2.5 of the next row, so the 1 is stored as
        // 1.0.
        const QList<std::pair<QString, TFieldType>> cols = {
            {"ID", ftString}, {"N", ftLargeint},  {"R", ftFloat},      {"B", ftBlob},
            {"X", ftString},  {"ID_1", ftString}, {"Empty", ftString}, {"Mixed", ftFloat}};
        for (int i = 0; i < cols.size(); ++i) {
            EXPECT_EQ(ds.FieldDef(i).Name, cols[i].first);
            EXPECT_EQ(ds.FieldDef(i).DataType, cols[i].second) << cols[i].first.toStdString();
        }
        ASSERT_EQ(ds.RecordCount(), 2);
        EXPECT_EQ(ds.FieldValue("N"), qlonglong(5));
        EXPECT_EQ(ds.FieldValue("R"), 1.25);
        EXPECT_EQ(ds.FieldValue("B"), QByteArray("\x00\xff", 2));
        EXPECT_TRUE(ds.IsNull("X"));
        EXPECT_EQ(ds.FieldValue("Mixed"), 1.0);
        ds.Next();
        EXPECT_TRUE(ds.IsNull("N"));
        EXPECT_TRUE(ds.IsNull("R"));
        EXPECT_EQ(ds.FieldValue("X"), QString(""));
        EXPECT_EQ(ds.FieldValue("Mixed"), 2.5);
    }
    QSqlDatabase::removeDatabase(conn);
}

// A column whose later value does not fit its declared type is read again from the values as they were
// read, not from what the earlier rows were already converted to.
TEST(DataSetFromQuery, AColumnThatDoesNotFitItsTypeKeepsTheValuesAsRead)
{
    const QString conn = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", conn);
        db.setDatabaseName(":memory:");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table t (S INTEGER, D TEXT, M TEXT, G TEXT)"));
        ASSERT_TRUE(
            q.exec("insert into t values (1, '2024-3-1 10:00', '1.50', '2024-03-01 10:00:00'), "
                   "(2, '2024-03-02T11:30:00', '2', '2024-03-02 11:30:00'), (3, 'soon', 'n/a', NULL)"));
        ASSERT_TRUE(q.exec("select S, D, M, G from t order by S"));
        // The types are given by the caller this time. In D and M the third row, "soon" and "n/a",
        // does not convert, so both columns turn into text. G also has a null in its third row,
        // but null fits any type, so it stays a date-time column.
        TClientDataSet ds = TClientDataSet::FromQuery(q, {ftLargeint, ftDateTime, ftCurrency, ftDateTime});
        EXPECT_EQ(ds.FieldDef(1).DataType, ftString);
        EXPECT_EQ(ds.FieldDef(2).DataType, ftString);
        EXPECT_EQ(ds.FieldDef(3).DataType, ftDateTime);
        // The texts show where the values came from. Had the column been rebuilt from converted
        // values, "1.50" would read "1.5" and "2024-3-1 10:00" would have its zeros and seconds
        // filled in.
        const QStringList dates = {"2024-3-1 10:00", "2024-03-02T11:30:00", "soon"};
        const QStringList money = {"1.50", "2", "n/a"};
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(ds.RowValue(r, 1), dates.at(r));
            EXPECT_EQ(ds.RowValue(r, 2), money.at(r));
        }
        EXPECT_EQ(ds.RowValue(1, 3), QDateTime(QDate(2024, 3, 2), QTime(11, 30)));
        EXPECT_TRUE(ds.RowValue(2, 3).isNull());
    }
    QSqlDatabase::removeDatabase(conn);
}

TEST(DataSetFromQuery, FieldTypeOfSql)
{
    // An unsigned int needs the 64-bit column, since its upper half, up to 4294967295, does not
    // fit a signed 32-bit one. A type that is not known at all becomes text.
    const QList<std::pair<QMetaType, TFieldType>> map = {
        {QMetaType::fromType<bool>(), ftBoolean},       {QMetaType::fromType<short>(), ftInteger},
        {QMetaType::fromType<int>(), ftInteger},        {QMetaType::fromType<uint>(), ftLargeint},
        {QMetaType::fromType<qlonglong>(), ftLargeint}, {QMetaType::fromType<double>(), ftFloat},
        {QMetaType::fromType<QDate>(), ftDate},         {QMetaType::fromType<QTime>(), ftTime},
        {QMetaType::fromType<QDateTime>(), ftDateTime}, {QMetaType::fromType<QByteArray>(), ftBlob},
        {QMetaType::fromType<QString>(), ftString},     {QMetaType(), ftString}};
    for (const auto &[meta, type] : map)
        EXPECT_EQ(TClientDataSet::FieldTypeOfSql(meta), type) << meta.id();
}

// ---- grid model

namespace
{

// Counts the model's signals from the moment it is constructed. The connections capture this and
// have no context object, so the counter must stay at its address, without being copied or moved,
// for as long as the model may signal.
struct ModelSignals {
    int resets = 0;
    int inserted = 0;
    int removed = 0;
    int changed = 0;
    explicit ModelSignals(TDataSetModel &m)
    {
        QObject::connect(&m, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(&m, &QAbstractItemModel::rowsInserted, [this] { ++inserted; });
        QObject::connect(&m, &QAbstractItemModel::rowsRemoved, [this] { ++removed; });
        QObject::connect(&m, &QAbstractItemModel::dataChanged, [this] { ++changed; });
    }
};

} // namespace

TEST(DataSetModel, RowsHeadersAndDisplay)
{
    TClientDataSet ds;
    ds.AddFieldDef("Name", ftString);
    ds.AddFieldDef("Money", ftCurrency);
    ds.CreateDataSet();
    ds.AppendRecord({"甲", "12.50"});
    ds.AppendRecord({QVariant(), QVariant()});
    TDataSetModel m(&ds);
    // The caption is attached by field name, whatever its case. A column without a caption shows
    // the field name.
    m.SetColumnCaption("money", QStringLiteral("金额"));
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("金额"));
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), QStringLiteral("甲"));
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), "12.5");
    // The edit role gives money as text, too. For a null, the display is an empty text while the
    // edit role gives an invalid value, which is how an editor can tell null from empty.
    EXPECT_EQ(m.data(m.index(0, 1), Qt::EditRole), QVariant("12.5"));
    EXPECT_EQ(m.data(m.index(1, 0)).toString(), "");
    EXPECT_FALSE(m.data(m.index(1, 0), Qt::EditRole).isValid());
}

TEST(DataSetModel, FollowsFilterSortAndEdits)
{
    TClientDataSet ds = people({{1, "a", 1}, {2, "b", 2}, {3, "a", 3}});
    TDataSetModel m(&ds);
    ModelSignals s(m);
    // Setting the filter alone changes nothing in the view and causes no reset; turning it on
    // causes the first one.
    ds.SetFilter([](const TDataRow &r) { return r.AsString("Name") == "a"; });
    ds.SetFiltered(true);
    EXPECT_EQ(s.resets, 1);
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.data(m.index(1, 0)).toString(), "3");
    ds.SetSort("ID", ixDescending);
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), "3");

    // The view is sorted by ID descending, so the new row appears at the top as a single
    // insertion, not as a reset. The rows are now 4, 3, 1.
    ds.AppendRecord({4, "a"});
    EXPECT_EQ(s.inserted, 1);
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), "4");

    // Writes through the grid to the Qty of ID 3. A value that does not convert makes setData
    // return false without an exception, and the edit it began is not left open: the table is back
    // in browse state.
    EXPECT_TRUE(m.setData(m.index(1, 2), "7.5"));
    EXPECT_EQ(s.changed, 1);
    EXPECT_EQ(m.data(m.index(1, 2)).toString(), "7.5");
    EXPECT_FALSE(m.setData(m.index(1, 2), "abc"));
    EXPECT_EQ(ds.State(), dsBrowse);

    // The edited row no longer passes the filter, so the model reports its removal and 4 and 1
    // remain.
    EXPECT_TRUE(m.setData(m.index(1, 1), "b")); // leaves the filter
    EXPECT_EQ(s.removed, 1);
    EXPECT_EQ(m.rowCount(), 2);

    // While the program has a change of its own pending, the grid edits nothing and cancels nothing.
    ds.Append();
    ds.SetFieldValue("ID", 9);
    EXPECT_FALSE(m.setData(m.index(0, 2), "1.5"));
    EXPECT_EQ(ds.State(), dsInsert);
    ds.Cancel();

    // Between DisableControls and EnableControls the model stays silent: the two deletions leave
    // the count of removals at 1. EnableControls then makes up for them with one reset, the third
    // after those of the filter and the sort.
    ds.DisableControls();
    ds.First();
    ds.Delete();
    ds.Delete();
    EXPECT_EQ(s.removed, 1);
    ds.EnableControls();
    EXPECT_EQ(s.resets, 3);
    EXPECT_EQ(m.rowCount(), 0);
}

// The dataset ends before the model that shows it. The model must drop its pointer at that moment
// and answer as an empty one, or the calls after the block would reach a destroyed object.
TEST(DataSetModel, ForgetsADestroyedDataSet)
{
    TDataSetModel m;
    {
        TClientDataSet ds = people({{1, "a", 1}});
        m.SetDataSet(&ds);
        EXPECT_EQ(m.rowCount(), 1);
    }
    EXPECT_EQ(m.DataSet(), nullptr);
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.columnCount(), 0);
}
