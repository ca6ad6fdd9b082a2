// Which editor a field gets, the default words, and what a field adds to the post.
#include "TMhRegError.h"
#include "tstFieldNodes.h"
#include "uEdCtrRules.h"
#include "umhInfo.h"

#include <gtest/gtest.h>

using tstfields::field;

namespace
{

// Reads a field that has just these two attributes, so whatever else the rules look at is at its
// default.
TEdFieldAttrs attrsOf(int ftType, int dbDataType)
{
    return TEdFieldAttrs::Read(field(QStringLiteral("F"), {{"FtType", QString::number(ftType)},
                                                           {"DBDataType", QString::number(dbDataType)}}));
}

// The time defaults to 9:30 for tests where just the date matters; a time other than midnight also
// shows whether a calculation keeps it.
QDateTime at(int y, int m, int d, int h = 9, int mi = 30)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi));
}

} // namespace

TEST(EdCtrRules, EachFieldTypeGetsItsEditorOrNone)
{
    struct TCase {
        int FtType, DBDataType;
        TEdCtrKind Kind;
    };
    // With FtType 0 the data type chooses the editor. The other types listed decide by themselves:
    // 8 with data type 3 gives a String editor although 3 alone gives Integer, and 12 with 11
    // gives none although 11 alone gives DateTime. None means that the field gets no editor.
    const TCase cases[] = {
        {0, 1, TEdCtrKind::String},    {0, 3, TEdCtrKind::Integer},  {0, 5, TEdCtrKind::Bool},
        {0, 6, TEdCtrKind::Float},     {0, 7, TEdCtrKind::Currency}, {0, 8, TEdCtrKind::Currency},
        {0, 11, TEdCtrKind::DateTime}, {0, 16, TEdCtrKind::Memo},    {0, 29, TEdCtrKind::SelRlt},
        {0, 9, TEdCtrKind::None},      {0, 10, TEdCtrKind::None},    {0, 14, TEdCtrKind::None},
        {0, 0, TEdCtrKind::None},      {1, 1, TEdCtrKind::Area},     {2, 1, TEdCtrKind::Area},
        {3, 1, TEdCtrKind::Area},      {4, 1, TEdCtrKind::String},   {8, 3, TEdCtrKind::String},
        {9, 1, TEdCtrKind::Email},     {10, 1, TEdCtrKind::Web},     {11, 1, TEdCtrKind::None},
        {12, 11, TEdCtrKind::None},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(EdCtrKindOf(attrsOf(c.FtType, c.DBDataType)), c.Kind) << c.FtType << "/" << c.DBDataType;
}

TEST(EdCtrRules, AttributesHaveTheirDefaults)
{
    const TEdFieldAttrs text = TEdFieldAttrs::Read(field(QStringLiteral("T"), {{"DBDataType", "1"}}));
    EXPECT_FALSE(text.Required); // no InPutNULLValue: optional
    // The default size depends on the data type: 50 for this text field, 2 for the money field
    // below.
    EXPECT_EQ(text.DBSize, 50);
    EXPECT_EQ(text.InputType, QStringLiteral("输入"));
    EXPECT_EQ(text.TimeType, QStringLiteral("时间"));
    EXPECT_EQ(text.CtrLblWidth, 80);
    // An absent attribute leaves the optional empty, which keeps "not set" apart from a real value
    // such as an empty text or position 0.
    EXPECT_FALSE(text.DefInPutValue.has_value());
    EXPECT_FALSE(text.Top.has_value());
    const TEdFieldAttrs money =
        TEdFieldAttrs::Read(field(QStringLiteral("M"), {{"DBDataType", "7"}, {"InPutNULLValue", "0"}}));
    EXPECT_EQ(money.DBSize, 2);
    // InPutNULLValue "0" is what makes a field required; the text field above lacks the attribute
    // and is optional.
    EXPECT_TRUE(money.Required);
    const TEdFieldAttrs options =
        TEdFieldAttrs::Read(field(QStringLiteral("O"), {{"DropDownItems", QStringLiteral("甲\n乙\r\n丙")}}));
    // Both line endings separate items, and the carriage return must not stay attached to the
    // second one.
    EXPECT_EQ(options.DropDownList(), (QStringList{"甲", "乙", "丙"}));
    // Without the attribute the list is empty, rather than holding one blank entry.
    EXPECT_TRUE(TEdFieldAttrs::Read(field(QStringLiteral("E"), {})).DropDownList().isEmpty());
}

TEST(EdCtrRules, DefaultWordsCountFromNow)
{
    // The 31st is chosen because adding months to it reaches months that have no such day.
    const QDateTime now = at(2026, 1, 31, 14, 5);
    struct TCase {
        const char *Word;
        QDateTime Expected;
    };
    // Days and weeks are added as days: 31 January plus 3 is 3 February, plus 7 is 7 February.
    // Months and years follow the calendar: three months on would be 31 April, so the result is
    // the 30th. The time 14:05 is kept throughout. An unknown word or an empty one gives now
    // itself.
    const TCase cases[] = {
        {"当前时间", now},
        {"明天", at(2026, 2, 1, 14, 5)},
        {"后天", at(2026, 2, 2, 14, 5)},
        {"三天后", at(2026, 2, 3, 14, 5)},
        {"一周后", at(2026, 2, 7, 14, 5)},
        {"二周后", at(2026, 2, 14, 14, 5)},
        {"三周后", at(2026, 2, 21, 14, 5)},
        {"一月后", at(2026, 2, 28, 14, 5)}, // the end of a shorter month
        {"三月后", at(2026, 4, 30, 14, 5)},
        {"半年后", at(2026, 7, 31, 14, 5)},
        {"一年后", at(2027, 1, 31, 14, 5)},
        {"下个世纪", now},
        {"", now},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(DefaultWordMoment(QString::fromUtf8(c.Word), now), c.Expected) << c.Word;
    // A leap year's February, and a year after 29 February.
    EXPECT_EQ(DefaultWordMoment(QStringLiteral("一月后"), at(2028, 1, 31)), at(2028, 2, 29));
    EXPECT_EQ(DefaultWordMoment(QStringLiteral("一年后"), at(2028, 2, 29)), at(2029, 2, 28));
}

TEST(EdCtrRules, TheClockCanBeFixed)
{
    SetEdCtrClock([] { return at(2030, 6, 1); });
    EXPECT_EQ(EdCtrNow(), at(2030, 6, 1));
    // The clock is shared by the whole process. Passing nullptr returns it to the system time, and
    // later tests would see the year 2030 without this.
    SetEdCtrClock(nullptr);
    // The two sides read the clock at slightly different moments, hence the tolerance of two
    // seconds.
    EXPECT_LE(qAbs(EdCtrNow().secsTo(QDateTime::currentDateTime())), 2);
}

TEST(EdCtrRules, ShownValuesAndTheirDefaults)
{
    const QDateTime now = at(2026, 3, 10);
    // Shortens the cases below, which differ just in the attributes of one field.
    const auto attrs = [](std::initializer_list<std::pair<const char *, QString>> a) {
        return TEdFieldAttrs::Read(field(QStringLiteral("S"), a));
    };
    const TEdFieldAttrs requiredDate =
        attrs({{"DBDataType", "11"}, {"InPutNULLValue", "0"}, {"DefInPutValue", QStringLiteral("一周后")}});
    // With no stored value, a required field shows its default: one week after 10 March is 17
    // March, at the same time of day. It counts as modified, so that the default is posted even if
    // the user leaves it alone.
    TShownValue v = ShownValueOf(requiredDate, QVariant(), now);
    EXPECT_TRUE(v.Modified);
    EXPECT_EQ(v.Value.toDateTime(), at(2026, 3, 17));
    // A stored value wins over the default and counts as modified (it is posted again).
    v = ShownValueOf(requiredDate, at(2020, 1, 1), now);
    EXPECT_TRUE(v.Modified);
    EXPECT_EQ(v.Value.toDateTime(), at(2020, 1, 1));

    // An optional field never receives its default.
    const TEdFieldAttrs optionalText =
        attrs({{"DBDataType", "1"}, {"DefInPutValue", QStringLiteral("北京")}});
    // Same default text as the required field below; being optional is the one thing that keeps
    // this field empty and unmodified.
    v = ShownValueOf(optionalText, QString(), now);
    EXPECT_FALSE(v.Modified);
    EXPECT_EQ(v.Value.toString(), QString());

    const TEdFieldAttrs requiredText =
        attrs({{"DBDataType", "1"}, {"InPutNULLValue", "0"}, {"DefInPutValue", QStringLiteral("北京")}});
    // An empty string counts as no value for a text field, just as a null does for the date above.
    v = ShownValueOf(requiredText, QString(), now);
    EXPECT_TRUE(v.Modified);
    EXPECT_EQ(v.Value.toString(), QStringLiteral("北京"));
    // Required but without a default: there is nothing to fill in, so the field does not count as
    // modified.
    v = ShownValueOf(attrs({{"DBDataType", "1"}, {"InPutNULLValue", "0"}}), QVariant(), now);
    EXPECT_FALSE(v.Modified);
}

TEST(EdCtrRules, CollectingAddsWhatWasModified)
{
    const TEdFieldAttrs required = TEdFieldAttrs::Read(field(
        QStringLiteral("Name"), {{"DBDataType", "1"}, {"InPutNULLValue", "0"}, {"Caption", "客户名称"}}));
    TParameList list;
    // Null, empty and spaces alone are three forms of blank, and each has to be refused when the
    // field is required and modified.
    for (const QVariant &blank : {QVariant(), QVariant(QString()), QVariant(QStringLiteral("  "))}) {
        try {
            CollectFieldValue(list, required, QStringLiteral("Name"), blank, true);
            // ADD_FAILURE records the failure and goes on, so one accepted form does not hide the
            // result of the others.
            ADD_FAILURE() << "a blank required field was accepted";
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), 11300);
            // Kind 0 sets this error apart from the list's own error 305, which has kind 2. The
            // message is the caption the user sees, not the column name.
            EXPECT_EQ(e.Kind(), 0);
            EXPECT_EQ(e.Message(), QStringLiteral("客户名称"));
        }
    }
    // Untouched: nothing, even for a required field that has its value.
    CollectFieldValue(list, required, QStringLiteral("Name"), QStringLiteral("张三"), false);
    // Also shows that the three refused values left nothing in the list.
    EXPECT_EQ(list.Count(), 0);
    CollectFieldValue(list, required, QStringLiteral("Name"), QStringLiteral("张三"), true);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->Name(), QStringLiteral("Name"));
    EXPECT_EQ(list.GetItem(0)->Value().toString(), QStringLiteral("张三"));

    // No InPutNULLValue, so the date is optional and may be cleared without an error.
    const TEdFieldAttrs date = TEdFieldAttrs::Read(field(QStringLiteral("Visit"), {{"DBDataType", "11"}}));
    TParameList dates;
    CollectFieldValue(dates, date, QStringLiteral("Visit"), at(2026, 5, 4, 8, 0), true);
    // The name posted is the argument, so the attributes read for Visit can serve a second field.
    // The list would refuse a repeated name.
    CollectFieldValue(dates, date, QStringLiteral("Cleared"), QVariant(), true);
    ASSERT_EQ(dates.Count(), 2);
    EXPECT_EQ(dates.GetItem(0)->Value().toString(), QStringLiteral("2026-05-04 08:00:00"));
    EXPECT_TRUE(dates.GetItem(1)->Value().isNull()); // a cleared date is NULL, not ""
}

TEST(EdCtrRules, CustomerFieldSettingsApplyToStoredCustomersOnly)
{
    // Settings are looked up by an element named after the field. Phone and Mobile have opposite
    // values in both attributes, so mixing up the two would show.
    QDomDocument doc;
    ASSERT_TRUE(
        doc.setContent(QStringLiteral("<CustomerField><Phone ReadOnly=\"true\" FtVisible=\"false\"/>"
                                      "<Mobile ReadOnly=\"false\" FtVisible=\"true\"/></CustomerField>")));
    TCustomerFieldRight r = CustomerFieldRightOf(doc, CustomerMdSheetID, true, QStringLiteral("Phone"));
    // FtVisible "true" yields Masked and "false" does not, as the two fields show; ReadOnly is
    // taken over as written.
    EXPECT_TRUE(r.ReadOnly);
    EXPECT_FALSE(r.Masked);
    // The sheet ID is given in lower case to show that letter case does not matter in the
    // comparison.
    r = CustomerFieldRightOf(doc, CustomerMdSheetID.toLower(), true, QStringLiteral("Mobile"));
    EXPECT_FALSE(r.ReadOnly);
    EXPECT_TRUE(r.Masked);
    // From here on Mobile is asked with one condition changed at a time: a customer not yet
    // stored, another sheet, and an empty document. It is masked when the conditions hold, so an
    // unmasked result comes from that one change.
    EXPECT_FALSE(CustomerFieldRightOf(doc, CustomerMdSheetID, false, QStringLiteral("Mobile")).Masked);
    EXPECT_FALSE(CustomerFieldRightOf(doc, QStringLiteral("{AD1F5C86-8E73-407B-8443-D94E5358B309}"), true,
                                      QStringLiteral("Mobile"))
                     .Masked);
    // A field without an element in the settings gets no restriction.
    EXPECT_FALSE(CustomerFieldRightOf(doc, CustomerMdSheetID, true, QStringLiteral("Fax")).ReadOnly);
    EXPECT_FALSE(
        CustomerFieldRightOf(QDomDocument(), CustomerMdSheetID, true, QStringLiteral("Mobile")).Masked);
}

TEST(EdCtrRules, DecimalFormats)
{
    // The first argument is the number of zeros after the point, and true puts a comma in front of
    // both parts. The part after the semicolon is for negative numbers and repeats the first with
    // a minus sign.
    EXPECT_EQ(FloatFieldFormat(2, true), QStringLiteral(",0.00;-,0.00"));
    // With no decimals the point itself stays in the format.
    EXPECT_EQ(FloatFieldFormat(0, false), QStringLiteral("0.;-0."));
    EXPECT_EQ(FloatFieldFormat(4, false), QStringLiteral("0.0000;-0.0000"));
}
