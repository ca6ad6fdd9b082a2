// The application-server wire: frames, values and statements as both ends read them.
#include "mhCurrency.h"
#include "mhDataSet.h"
#include "mhWire.h"
#include "umhInfo.h"

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace
{

// The 3000 equal bytes compress well, which the size check relies on; the null, the text and the
// number cover other kinds of value.
QCborMap sample()
{
    QCborArray args{QStringLiteral("客户名称"), QCborValue(QCborValue::Null), 42, QByteArray(3000, 'x')};
    return mhwire::Request(QStringLiteral("OpenQuery"), QStringLiteral("k1"), args);
}

// The parameter tells EncodeFrame whether to compress.
class FrameTest : public ::testing::TestWithParam<bool>
{
};

} // namespace

TEST_P(FrameTest, RoundTripsWholeAndByteByByte)
{
    const QByteArray frame = mhwire::EncodeFrame(sample(), GetParam());
    // The first four bytes hold the length in little-endian order. It counts everything after
    // itself, so it equals the frame's size minus 4.
    EXPECT_EQ(qFromLittleEndian<quint32>(frame.constData()), quint32(frame.size() - 4));
    // The fifth byte holds the flags; compression is its lowest bit, hence the comparison with 1
    // and 0.
    EXPECT_EQ(quint8(frame.at(4)) & mhwire::FlagCompressed, GetParam() ? 1 : 0);
    if (GetParam()) {
        // Uncompressed, the byte string alone would take 3000 bytes, so a smaller frame shows that
        // compression really happened.
        EXPECT_LT(frame.size(), 3000);
    }

    // Two frames back to back, arriving one byte at a time.
    const QByteArray stream = frame + frame;
    QByteArray buffer;
    QList<QCborMap> got;
    // After each byte TakeFrame either reports that no frame is complete and keeps the bytes, or
    // removes exactly one frame from the buffer. Taking too much would damage the second frame;
    // taking too little would leave a rest.
    for (char c : stream) {
        buffer.append(c);
        QCborMap m;
        while (mhwire::TakeFrame(buffer, m))
            got.append(m);
    }
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got.at(0), sample());
    EXPECT_EQ(got.at(1), sample());
    EXPECT_TRUE(buffer.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(, FrameTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Compressed" : "Plain"; });

struct TBadFrame {
    const char *Name;
    QByteArray Bytes;
};

class BadFrameTest : public ::testing::TestWithParam<TBadFrame>
{
};

TEST_P(BadFrameTest, IsRefused)
{
    // A copy, because TakeFrame consumes from the buffer it is given and the parameter is const.
    QByteArray buffer = GetParam().Bytes;
    QCborMap m;
    try {
        mhwire::TakeFrame(buffer, m);
        // Also reached when TakeFrame returns false: waiting for more bytes does not count as
        // refusing the frame.
        FAIL() << "accepted";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 904);
    }
}

// TooLarge announces 0x7fffffff bytes, 2147483647, and is refused on that number alone. NoFlag has
// length 0, which leaves no room for the flag byte. NotZlib has length 4: the compressed flag and
// three bytes that are no zlib data.
INSTANTIATE_TEST_SUITE_P(, BadFrameTest,
                         ::testing::Values(TBadFrame{"TooLarge", QByteArray::fromHex("ffffff7f00")},
                                           TBadFrame{"NoFlag", QByteArray::fromHex("00000000")},
                                           TBadFrame{"NotZlib", QByteArray::fromHex("0400000001616263")},
                                           TBadFrame{"NotAMap", QByteArray::fromHex("02000000001a")},
                                           TBadFrame{"NotCbor", QByteArray::fromHex("03000000001cff")}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(WireValues, StatementKeepsParametersNullsAndMoney)
{
    TSqlInfo sql(QStringLiteral("update t set a = :A, b = :B, c = getdate() where ID = :ID"));
    sql.GetParams()->Add(QStringLiteral(":A"), QVariant::fromValue(TCurrency::FromDouble(12.5)));
    sql.GetParams()->Add(QStringLiteral(":B"), QVariant());
    // The last argument 1 marks the text as an SQL expression rather than a value to bind. The SQL
    // has no :C, yet the parameter travels too, so the count below is 4.
    sql.GetParams()->Add(QStringLiteral(":C"), QStringLiteral("getdate()"), 1);
    sql.GetParams()->Add(QStringLiteral(":ID"), QStringLiteral("编号-1"));

    TSqlInfo back;
    // Goes through real bytes, so the test covers what survives the encoding and not merely the
    // conversion in memory.
    mhwire::SqlInfoFromCbor(QCborValue::fromCbor(mhwire::SqlInfoToCbor(sql).toCbor()), back);
    EXPECT_EQ(back.GetSql(), sql.GetSql());
    ASSERT_EQ(back.GetParams()->Count(), 4);
    EXPECT_EQ(back.GetParams()->GetItem(0)->Value().toString(), TCurrency::FromDouble(12.5).ToString());
    EXPECT_TRUE(back.GetParams()->GetItem(1)->Value().isNull());
    EXPECT_EQ(back.GetParams()->GetItem(2)->IsExpression(), 1);
    EXPECT_EQ(back.GetParams()->GetItem(3)->Name(), ":ID");
    EXPECT_EQ(back.GetParams()->GetItem(3)->Value().toString(), "编号-1");

    // An empty text is a value on the far side too, not NULL.
    TSqlInfo empty(QStringLiteral("update t set Remark = :R"));
    // QStringLiteral("") is empty but not null, whereas QString() would be null. The three checks
    // below keep that difference across the wire.
    empty.GetParams()->Add(QStringLiteral(":R"), QStringLiteral(""));
    TSqlInfo emptyBack;
    mhwire::SqlInfoFromCbor(QCborValue::fromCbor(mhwire::SqlInfoToCbor(empty).toCbor()), emptyBack);
    const QVariant r = emptyBack.GetParams()->GetItem(0)->Value();
    EXPECT_TRUE(r.isValid());
    EXPECT_FALSE(r.isNull());
    EXPECT_FALSE(r.toString().isNull());
}

TEST(WireValues, AStatementKeepsTheRowsItMustChange)
{
    TSqlInfo sql(QStringLiteral("update t set s = 1 where s = 0"));
    sql.SetMinRowsAffected(1);
    TSqlInfo back;
    mhwire::SqlInfoFromCbor(QCborValue::fromCbor(mhwire::SqlInfoToCbor(sql).toCbor()), back);
    EXPECT_EQ(back.MinRowsAffected(), 1);

    // Takes a valid statement and spoils only r, the minimum number of rows: negative first, then
    // a fraction.
    QCborMap bad = mhwire::SqlInfoToCbor(sql).toMap();
    bad.insert(QStringLiteral("r"), -1);
    EXPECT_THROW(mhwire::SqlInfoFromCbor(bad, back), TMhRegError);
    bad.insert(QStringLiteral("r"), 1.5);
    EXPECT_THROW(mhwire::SqlInfoFromCbor(bad, back), TMhRegError);
}

TEST(WireValues, ClientTokenIsRecognisedOnlyAsSuch)
{
    EXPECT_TRUE(mhwire::IsClientToken(mhwire::ClientToken()));
    EXPECT_FALSE(mhwire::IsClientToken(QString()));
    EXPECT_FALSE(mhwire::IsClientToken(QStringLiteral("not hex")));
    // The GUID constant alone is no token; only what ClientToken returns is recognised.
    EXPECT_FALSE(mhwire::IsClientToken(QString::fromLatin1(mhwire::ClientTokenGuid)));
}

// Numbers that must be integers arrive as doubles far outside any integer (1e30, NaN, infinities): each
// is refused, never converted.
namespace
{

// Returns 0 when nothing was thrown, so comparing with 904 also fails for input that was accepted.
// Exceptions of other types pass through.
int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const TMhRegError &e) {
        return e.Code();
    }
    return 0;
}

// A data set packet with one column and no rows. The column is an array of name, type and size.
QCborMap packetWithColumn(const QCborArray &column)
{
    QCborMap packet;
    packet.insert(QStringLiteral("cols"), QCborArray{column});
    packet.insert(QStringLiteral("rows"), QCborArray());
    return packet;
}

// 2.0 is here although it is a whole number: the kind of the value decides, not whether it would
// fit an integer.
const double Huge[] = {1e30, -1e30, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), 2.0};

} // namespace

TEST(WireIntegers, StoredPacketsWithDoubleColumnKindsAreRefused)
{
    for (const char *name : {"wire-column-type-1e30.bin", "wire-float-to-int-ub.bin"}) {
        QFile file(QStringLiteral(MHTEST_INPUTS_DIR "/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        QByteArray buffer = file.readAll();
        QCborMap reply;
        // The frames themselves are sound and must be taken; the refusal has to come from SetData,
        // which reads the reply's r.
        ASSERT_TRUE(mhwire::TakeFrame(buffer, reply)) << name;
        TClientDataSet ds;
        EXPECT_EQ(codeOf([&] { ds.SetData(QVariant::fromValue(reply.value(QStringLiteral("r")))); }), 904)
            << name;
        // A refused packet must not leave a half-opened data set behind.
        EXPECT_FALSE(ds.Active()) << name;
    }
}

TEST(WireIntegers, DoublesWhereIntegersTravelAreRefused)
{
    for (double d : Huge) {
        SCOPED_TRACE(d);
        TClientDataSet ds;
        // The double stands in the place of the column type; the next check puts it in the place
        // of the size, behind a valid type.
        EXPECT_EQ(codeOf([&] { ds.SetData(QVariant::fromValue(packetWithColumn({"A", d}))); }), 904);
        EXPECT_EQ(codeOf([&] {
                      ds.SetData(QVariant::fromValue(packetWithColumn({"A", int(ftString), d})));
                  }),
                  904);
        // The second argument is the default for a null, as the -1 below shows. A double must not
        // quietly turn into that default.
        EXPECT_EQ(codeOf([&] { mhwire::IntegerOf(QCborValue(d), 0); }), 904);

        // A statement's expression flag: a double flag was read as 0, a bound value.
        QCborMap statement;
        statement.insert(QStringLiteral("s"), QStringLiteral("update t set A = :A"));
        // A parameter is an array of name, value and expression flag; just the flag is a double
        // here.
        statement.insert(QStringLiteral("p"), QCborArray{QCborArray{":A", 1, d}});
        TSqlInfo sql;
        EXPECT_EQ(codeOf([&] { mhwire::SqlInfoFromCbor(statement, sql); }), 904);
    }
    EXPECT_EQ(mhwire::IntegerOf(QCborValue(7), 0), 7);
    EXPECT_EQ(mhwire::IntegerOf(QCborValue(QCborValue::Null), -1), -1);
    TClientDataSet ok;
    // The same packet shape with real integers is accepted, so the refusals above come from the
    // doubles and not from the way the packet is built.
    ok.SetData(QVariant::fromValue(packetWithColumn({"A", int(ftString), 20})));
    EXPECT_EQ(ok.FieldDef(0).Size, 20);
}
