/*
 * Covers a set of small helpers: file sizes, joining and splitting of lists, data set sorting,
 * state and field type texts, message boxes and conversions of variants. Several of them write to
 * an output parameter, so the tests preload it with a marker to see whether a call replaces it,
 * appends to it or leaves it alone. Message box tests install a hook that records the call and
 * answers in place of a user, and they must remove it before they end.
 */
#include "mhDataSet.h"
#include "mhGbk.h"
#include "mhMsgBox.h"
#include "umhFilter.h"
#include "umhInfo.h"
#include "umhUtils.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

TEST(Utils, FileSizeOfFilesAndFailures)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("a.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("12345");
    // Closing flushes the buffered bytes; before that the size on disk could still be 0.
    f.close();
    QFile e(dir.filePath("empty.txt"));
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.close();

    EXPECT_EQ(GetFileSizeByName(dir.filePath("a.bin")), 5);
    EXPECT_EQ(GetFileSizeByName(dir.filePath("empty.txt")), 0);
    EXPECT_EQ(GetFileSizeByName(dir.filePath("missing.txt")), -1);
    // A folder counts as a failure just as a missing file does, so -1 stays distinct from the 0 of
    // an empty file.
    EXPECT_EQ(GetFileSizeByName(dir.path()), -1);
}

TEST(Utils, JoinStringsAppendsToResult)
{
    QString r = "x";
    JoinStrings(r, {}, ",");
    EXPECT_EQ(r, "x");
    JoinStrings(r, {"a", "b", ""}, ",");
    // The old content is kept and no separator is put between it and the first piece: "x" and a,
    // b, "" give "xa,b,". The empty last piece still gets its separator.
    EXPECT_EQ(r, "xa,b,");
    r.clear();
    JoinStrings(r, {"甲"}, "；");
    EXPECT_EQ(r, QStringLiteral("甲"));
}

struct SplitCase {
    const char *name;
    const char *text;
    const char *separator;
    QStringList pieces;
};

void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.name;
}

class Split : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(Split, Pieces)
{
    const auto &c = GetParam();
    EXPECT_EQ(SplitString(QString::fromUtf8(c.text), QString::fromUtf8(c.separator)), c.pieces);
}

// An empty text gives no pieces at all, where QString::split would give one empty piece. Otherwise
// there is one piece more than there are separators, so ",," gives three. A separator of several
// characters is matched as a whole: the single | in "b|c" does not split.
INSTANTIATE_TEST_SUITE_P(Texts, Split,
                         ::testing::Values(SplitCase{"TrailingSeparator", "a,b,", ",", {"a", "b", ""}},
                                           SplitCase{"Empty", "", ",", {}},
                                           SplitCase{"NoSeparator", "abc", ",", {"abc"}},
                                           SplitCase{"OnlySeparators", ",,", ",", {"", "", ""}},
                                           SplitCase{"LongSeparator", "a||b|c", "||", {"a", "b|c"}},
                                           SplitCase{"Chinese", "甲、乙", "、", {"甲", "乙"}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Utils, SplitToIntSetKeepsByteValuesAndRaisesOnText)
{
    std::bitset<256> set;
    // Bit 200 is set beforehand to show that the call clears the old content.
    set.set(200);
    // Blanks around numbers are ignored, the repeated 3 has no effect, and 256 and -1 are dropped
    // without an error because they do not fit 0 to 255. What remains is 1, 3 and 255.
    SplitToIntSet(set, " 1,3 ,255,256,-1,3", ",");
    std::bitset<256> expected;
    expected.set(1).set(3).set(255);
    EXPECT_EQ(set, expected);

    SplitToIntSet(set, "", ",");
    EXPECT_TRUE(set.none());

    EXPECT_THROW(SplitToIntSet(set, "1,x", ","), TMhRegError);
    // The trailing comma leaves an empty piece, which is not a number and raises, whereas a wholly
    // empty text just gives the empty set.
    EXPECT_THROW(SplitToIntSet(set, "1,2,", ","), TMhRegError);
}

class DataSetUtils : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds.AddFieldDef("ID", ftString, 38);
        ds.AddFieldDef("Name", ftString, 50);
        ds.AddFieldDef("Qty", ftInteger);
        ds.CreateDataSet();
        // The rows hold the awkward values: mixed case for sorting, a quote inside a name and a
        // null quantity.
        ds.AppendRecord({"a", "Beta", 2});
        ds.AppendRecord({"b", "alpha", 1});
        ds.AppendRecord({"c", "o'brien", 4});
        ds.AppendRecord({"d", "gamma", QVariant()});
    }
    TClientDataSet ds;
};

TEST_F(DataSetUtils, JoinFieldFromTheCurrentRecordOnQuotingSafely)
{
    // Joining starts at the current record, so from record 3 just "o'brien" and "gamma" are taken.
    // The quote is doubled, and the old text is replaced, not extended as in JoinStrings.
    ds.SetRecNo(3);
    QString r = "old";
    JoinDataSetField(r, ds, "Name", true, ",");
    EXPECT_EQ(r, "'o''brien','gamma'");

    ds.First();
    JoinDataSetField(r, ds, "Qty", false, ";");
    // The null quantity of the last row becomes an empty piece, hence the closing separator; with
    // quoting on it becomes ''.
    EXPECT_EQ(r, "2;1;4;");

    ds.First();
    JoinDataSetField(r, ds, "Qty", true, ",");
    EXPECT_EQ(r, "'2','1','4',''");
}

TEST_F(DataSetUtils, JoinFieldOfAnEmptyDataSetKeepsResult)
{
    ds.EmptyDataSet();
    QString r = "kept";
    JoinDataSetField(r, ds, "ID", true, ",");
    // With no records the result is not even cleared, so a caller that reuses a variable keeps its
    // previous text.
    EXPECT_EQ(r, "kept");
}

TEST_F(DataSetUtils, SortGoesToTheFirstRecordOfTheNewOrder)
{
    // Starting from the last record proves that the sort itself moves to the first.
    ds.Last();
    SortClientDataSet(ds, "Name", 0, "", "Name");
    EXPECT_EQ(ds.RecNo(), 1);
    QString ids;
    JoinDataSetField(ids, ds, "ID", false, "");
    // The order is alpha, Beta, gamma, o'brien, so case is ignored; by character codes "Beta"
    // would come first and give "abdc".
    EXPECT_EQ(ids, "badc");

    // Naming the field in the fourth argument turns the order round: the row with quantity 4 comes
    // first.
    SortClientDataSet(ds, "Qty", 0, "Qty", "");
    EXPECT_EQ(ds.AsString("ID"), "c");
}

TEST(Utils, ResolveHostAddressGivesTheFirstIpv4Address)
{
    QString address = "unchanged";
    EXPECT_TRUE(ResolveHostAddress("127.0.0.1", address));
    EXPECT_EQ(address, "127.0.0.1");
    address.clear();
    EXPECT_TRUE(ResolveHostAddress("localhost", address));
    EXPECT_EQ(address, "127.0.0.1");

    address = "unchanged";
    EXPECT_FALSE(ResolveHostAddress("", address));
    // An IPv6 literal is a valid address but has no IPv4 form, so it fails like an unknown name,
    // and the output keeps its old value.
    EXPECT_FALSE(ResolveHostAddress("::1", address));
    EXPECT_FALSE(ResolveHostAddress("not a host name", address));
    EXPECT_EQ(address, "unchanged");
}

TEST(Utils, NoticeDocumentIsGbkUdpMsg)
{
    const QDomDocument doc = NewUdpMsgXml(16);
    EXPECT_EQ(doc.documentElement().tagName(), "UdpMsg");
    EXPECT_EQ(doc.documentElement().attribute("MsgCommandType"), "16");
    // The declaration must name GBK and the root must follow it directly, with no line break
    // between them.
    EXPECT_TRUE(mhgbk::writeXml(doc).startsWith("<?xml version=\"1.0\" encoding=\"GBK\"?><UdpMsg"));
}

using TStateTextFn = void (*)(int, QString &);

struct StateCase {
    const char *routine;
    TStateTextFn fn;
    int state;
    const char *text; // nullptr: Text stays as it was
};

void PrintTo(const StateCase &c, std::ostream *os)
{
    *os << c.routine << " " << c.state;
}

class StateText : public ::testing::TestWithParam<StateCase>
{
};

TEST_P(StateText, TextOrUnchanged)
{
    const auto &c = GetParam();
    // The marker shows whether an unknown state leaves the text untouched, which an empty start
    // value could not tell from clearing it.
    QString text = "prev";
    c.fn(c.state, text);
    EXPECT_EQ(text, c.text ? QString::fromUtf8(c.text) : QString("prev")) << c.routine << " " << c.state;
}

// The audit routines accept a number with 128 added: 129 minus 128 is 1, "等待审核", and 132 minus 128
// is 4, "核销". TaskStateText does not, so 129 leaves its text unchanged.
INSTANTIATE_TEST_SUITE_P(
    Tables, StateText,
    ::testing::Values(
        StateCase{"task", TaskStateText, 0, "未开始"}, StateCase{"task", TaskStateText, 1, "执行中"},
        StateCase{"task", TaskStateText, 2, "未完成"}, StateCase{"task", TaskStateText, 3, "已完成"},
        StateCase{"task", TaskStateText, 4, nullptr}, StateCase{"task", TaskStateText, -1, nullptr},
        StateCase{"task", TaskStateText, 129, nullptr}, StateCase{"verify", VerifyStateText, 0, "未核销"},
        StateCase{"verify", VerifyStateText, 1, "核销审核中"},
        StateCase{"verify", VerifyStateText, 2, "已核销"}, StateCase{"verify", VerifyStateText, 3, nullptr},
        StateCase{"audit", AuditStateText, 0, "未提交"}, StateCase{"audit", AuditStateText, 1, "等待审核"},
        StateCase{"audit", AuditStateText, 2, "审核过程中"},
        StateCase{"audit", AuditStateText, 3, "审核通过"}, StateCase{"audit", AuditStateText, 4, "驳回"},
        StateCase{"audit", AuditStateText, 129, "等待审核"}, StateCase{"audit", AuditStateText, 5, nullptr},
        StateCase{"action", AuditActionText, 0, "提交审核"},
        StateCase{"action", AuditActionText, 1, "审核通过"},
        StateCase{"action", AuditActionText, 2, "取消审核"}, StateCase{"action", AuditActionText, 3, "驳回"},
        StateCase{"action", AuditActionText, 4, "核销"}, StateCase{"action", AuditActionText, 132, "核销"},
        StateCase{"action", AuditActionText, 5, nullptr}),
    [](const auto &info) {
        // Test names may hold just letters, digits and underscores, so -1 is written as "_minus1".
        const int s = info.param.state;
        return std::string(info.param.routine) +
               (s < 0 ? "_minus" + std::to_string(-s) : "_" + std::to_string(s));
    });

TEST(Utils, AuditStateFromTextIsTheInverse)
{
    for (int state = 0; state < 5; ++state) {
        QString text;
        AuditStateText(state, text);
        EXPECT_EQ(AuditStateFromText(text), state) << text.toStdString();
    }
    // A text from another table and an empty text both give 0, which is also the state of "未提交",
    // so 0 does not prove that the text was recognised.
    EXPECT_EQ(AuditStateFromText(QStringLiteral("已核销")), 0);
    EXPECT_EQ(AuditStateFromText(QString()), 0);
}

TEST(Utils, FileIconOfATypeInTwoSizes)
{
    // A known extension, an unknown one and none at all: an icon must come back in each case, in
    // exactly one size.
    for (const char *name : {"报价单.txt", "x.unknownext", "noext"}) {
        const QIcon small = GetFileIconByExt(QString::fromUtf8(name), true);
        const QIcon large = GetFileIconByExt(QString::fromUtf8(name), false);
        ASSERT_FALSE(small.isNull()) << name;
        ASSERT_FALSE(large.isNull()) << name;
        EXPECT_EQ(small.availableSizes(), QList<QSize>{QSize(16, 16)}) << name;
        EXPECT_EQ(large.availableSizes(), QList<QSize>{QSize(32, 32)}) << name;
    }
}

TEST(Utils, MessageBoxCaptionFollowsKind)
{
    QList<std::pair<QString, int>> seen;
    // The hook holds a reference to the local list, so it must be cleared before this test
    // returns, or a later box would write to a dead object.
    SetMsgBoxHook([&seen](QWidget *, const QString &caption, const QString &text, int kind,
                          QMessageBox::StandardButtons) {
        seen.append({caption, kind});
        return int(QMessageBox::Cancel);
    });
    // The hook's answer must come through as the return value. Kind 7 has no caption of its own
    // and gets an empty one, yet the box is still shown.
    for (int kind : {0, 1, 2, 7})
        EXPECT_EQ(ShowMsgBox(nullptr, "t", kind, QMessageBox::Ok | QMessageBox::Cancel),
                  int(QMessageBox::Cancel));
    SetMsgBoxHook(nullptr);
    const QList<std::pair<QString, int>> expected = {{QStringLiteral("信息提示"), 0},
                                                     {QStringLiteral("警告提示"), 1},
                                                     {QStringLiteral("错误提示"), 2},
                                                     {QString(), 7}};
    EXPECT_EQ(seen, expected);
}

TEST(Utils, RunShowingErrorsShowsWhatTheActionRaises)
{
    QList<std::pair<QString, int>> seen;
    SetMsgBoxHook([&seen](QWidget *, const QString &, const QString &text, int kind, QMessageBox::StandardButtons) {
        seen.append({text, kind});
        return int(QMessageBox::Ok);
    });
    EXPECT_TRUE(RunShowingErrors(nullptr, [] {}));
    // A TMhRegError passes on its own kind, here 1. Other standard exceptions show their what()
    // text as kind 2, and a thrown value of another type, such as 42, gets the general text
    // "未知错误".
    EXPECT_FALSE(RunShowingErrors(nullptr, [] { throw TMhRegError(1, 1, QStringLiteral("坏了")); }));
    EXPECT_FALSE(RunShowingErrors(nullptr, [] { throw std::runtime_error("broken"); }));
    EXPECT_FALSE(RunShowingErrors(nullptr, [] { throw 42; }));
    SetMsgBoxHook(nullptr);
    const QList<std::pair<QString, int>> expected = {
        {QStringLiteral("坏了"), 1}, {QStringLiteral("broken"), 2}, {QStringLiteral("未知错误"), 2}};
    // Three entries for four calls: the action that succeeded showed nothing.
    EXPECT_EQ(seen, expected);
}

struct FieldTypeCase {
    int code;
    const char *name;
};

void PrintTo(const FieldTypeCase &c, std::ostream *os)
{
    *os << c.code;
}

class FieldTypes : public ::testing::TestWithParam<FieldTypeCase>
{
};

TEST_P(FieldTypes, NameAndBack)
{
    const auto &c = GetParam();
    EXPECT_EQ(FieldTypeName(c.code), QString::fromUtf8(c.name));
    // Codes 7 and 8 share the name "货币", so the way back cannot tell them apart and gives 7 for
    // both.
    EXPECT_EQ(StrToFieldType(QString::fromUtf8(c.name)), c.code == 8 ? 7 : c.code);
}

INSTANTIATE_TEST_SUITE_P(Table, FieldTypes,
                         ::testing::Values(FieldTypeCase{0, "未知类型"}, FieldTypeCase{1, "文本"},
                                           FieldTypeCase{3, "整数"}, FieldTypeCase{5, "布尔"},
                                           FieldTypeCase{6, "小数"}, FieldTypeCase{7, "货币"},
                                           FieldTypeCase{8, "货币"}, FieldTypeCase{9, "日期"},
                                           FieldTypeCase{10, "时间"}, FieldTypeCase{11, "日期时间"},
                                           FieldTypeCase{16, "备注"}),
                         [](const auto &info) { return "code" + std::to_string(info.param.code); });

TEST(Utils, FieldTypesOutsideTheTableRaise903)
{
    // Code 29 has a name, but that name is not accepted in reverse, as the third case below shows.
    EXPECT_EQ(FieldTypeName(29), QStringLiteral("关联表字段"));
    // Each call is wrapped in a function so that the loop can run it inside its try block and
    // compare the exact message, which quotes the refused value.
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[] { FieldTypeName(14); }, "fieldType + [14]"},
        {[] { FieldTypeName(2); }, "fieldType + [2]"},
        {[] { StrToFieldType(QStringLiteral("关联表字段")); },
         QStringLiteral("fieldType 字符 + [关联表字段]")},
        {[] { StrToFieldType("Text"); }, QStringLiteral("fieldType 字符 + [Text]")},
    };
    for (const auto &[call, message] : cases) {
        try {
            call();
            ADD_FAILURE() << "no error for " << message.toStdString();
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), 903);
            EXPECT_EQ(e.Kind(), 2);
            EXPECT_EQ(e.Message(), message);
        }
    }
}

TEST(Utils, GuidKeyIs32UpperCaseHexDigits)
{
    const QString a = NewGuidKey();
    // A GUID has 128 bits, which makes 32 hexadecimal digits once hyphens and braces are left out.
    EXPECT_EQ(a.size(), 32);
    EXPECT_FALSE(a.contains('-'));
    for (QChar c : a)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << a.toStdString();
    EXPECT_NE(NewGuidKey(), a);
}

struct VarCase {
    const char *name;
    QVariant value;
    bool raises;
    // Where the value counts as empty this is -1, the default that the test passes in.
    double expected;
};

void PrintTo(const VarCase &c, std::ostream *os)
{
    *os << c.name;
}

class VarToNumber : public ::testing::TestWithParam<VarCase>
{
};

TEST_P(VarToNumber, IntAndFloat)
{
    const auto &c = GetParam();
    if (c.raises) {
        EXPECT_THROW(VarToIntDef(c.value, -1), TMhRegError);
        return;
    }
    // A value with a fraction is not rounded: 1.5 raises as an integer but converts as a float.
    // Whole values must satisfy both functions.
    if (c.expected == int(c.expected))
        EXPECT_EQ(VarToIntDef(c.value, -1), int(c.expected));
    else
        EXPECT_THROW(VarToIntDef(c.value, -1), TMhRegError);
    EXPECT_DOUBLE_EQ(VarToFloatDef(c.value, -1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, VarToNumber,
    ::testing::Values(
        VarCase{"Empty", QVariant(), false, -1}, VarCase{"Null", QVariant::fromValue(nullptr), false, -1},
        VarCase{"NullText", QVariant(QString()), false, -1}, VarCase{"Blank", QVariant(" "), false, -1},
        VarCase{"IntText", QVariant("12"), false, 12}, VarCase{"PaddedText", QVariant(" -3 "), false, -3},
        VarCase{"Int", QVariant(7), false, 7}, VarCase{"LongLong", QVariant(qlonglong(1)), false, 1},
        VarCase{"DecimalText", QVariant("1.5"), false, 1.5}, VarCase{"Double", QVariant(2.25), false, 2.25},
        VarCase{"Word", QVariant("abc"), true, 0}, VarCase{"CommaDecimal", QVariant("1,5"), true, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Utils, VarToFloatDefRaisesOnText)
{
    EXPECT_THROW(VarToFloatDef(QVariant("abc"), 0), TMhRegError);
    // The default is handed back unchanged, fraction included.
    EXPECT_DOUBLE_EQ(VarToFloatDef(QVariant(), 2.5), 2.5);
}

// A value is put in double quotes when it contains a comma or a quote, and quotes inside it are
// doubled: 说"好" becomes "说""好""". Brackets alone need no quoting. An empty last value shows as a
// trailing comma and must survive the way back.
TEST(Utils, ListValuesWithCommasAndQuotesSplitBackExactly)
{
    struct {
        QStringList values;
        QString joined;
    } const cases[] = {
        {{"甲", "乙"}, "甲,乙"},
        {{"张三, 李四", "王五"}, "\"张三, 李四\",王五"},
        {{"[东区,一部]", "[西区]"}, "\"[东区,一部]\",[西区]"},
        {{"说\"好\"", ""}, "\"说\"\"好\"\"\","},
        {{",", "\""}, "\",\",\"\"\"\""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(JoinListValues(c.values), c.joined);
        EXPECT_EQ(SplitListValues(c.joined), c.values) << c.joined.toStdString();
    }
    // An empty text means no values, not one empty value.
    EXPECT_EQ(SplitListValues(QString()), QStringList());
}
