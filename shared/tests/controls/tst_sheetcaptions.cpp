/*
 * Checks how the captions and number formats of a module sheet reach the controls of a form and
 * the columns of a grid. The first tests take the format strings alone, for a property set and for
 * a live edit. The form tests then build a sheet as XML and a form with a nested frame, run the
 * transfer and look at the texts, colours and formats. A control takes part through its mhTag
 * property and names its field in its own text, or in its null string for a currency edit. The
 * controls must therefore be marked and named before the transfer runs.
 */
#include "TMdSheet.h"
#include "TmhCurrencyEdit.h"
#include "TmhGridView.h"
#include "umhSheetCaptions.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <gtest/gtest.h>

namespace
{

// The input is a prefix, a number of decimals and the thousands switch; display and edit are the
// two format strings expected from them.
struct FormatCase {
    const char *prefix;
    int decimals;
    bool thousands;
    const char *display;
    const char *edit;
};

class NumberFormat : public testing::TestWithParam<FormatCase>
{
};

// The prefix goes into the display format only, after the minus sign in the negative half: "¥"
// with 2 decimals and thousands gives "¥,0.00;-¥,0.00" to show and ",0.00;-,0.00" to edit.
TEST_P(NumberFormat, BuildsDisplayAndEditFormats)
{
    const FormatCase &c = GetParam();
    TCurrencyEditProperties p;
    SetNumberDisplayFormat(QString::fromUtf8(c.prefix), c.decimals, p, c.thousands);
    EXPECT_EQ(p.DisplayFormat, QString::fromUtf8(c.display));
    EXPECT_EQ(p.EditFormat, QString::fromUtf8(c.edit));
    EXPECT_EQ(p.DecimalPlaces, c.decimals);
}

// With no decimals the point stays in the format, as in ",0.;-,0.", and the thousands switch adds
// the leading comma.
INSTANTIATE_TEST_SUITE_P(Cases, NumberFormat,
                         testing::Values(FormatCase{"", 0, true, ",0.;-,0.", ",0.;-,0."},
                                         FormatCase{"", 2, false, "0.00;-0.00", "0.00;-0.00"},
                                         FormatCase{"¥", 2, true, "¥,0.00;-¥,0.00", ",0.00;-,0.00"},
                                         FormatCase{"US$", 4, false, "US$0.0000;-US$0.0000",
                                                    "0.0000;-0.0000"}));

// The value is set before the format, so the test fails if the edit keeps its old text until the
// next change of value.
TEST(CurrencyEditFormat, TheEditShowsItsNewFormat)
{
    TmhCurrencyEdit edit;
    edit.SetValue(1234);
    SetCurrencyEditFormat(QStringLiteral("¥"), 1, &edit, true);
    EXPECT_EQ(edit.text(), QStringLiteral("¥1,234.0"));
    EXPECT_EQ(edit.Properties().EditFormat, QStringLiteral(",0.0;-,0.0"));
}

// A form with tagged and untagged controls, some inside a nested frame.
class SheetToControls : public testing::Test
{
protected:
    // Each field stands for one rule of the transfer: Name is required through InPutNULLValue "0",
    // Rate sets its decimals and turns thousands off, Credit has a prefix but no DBSize, and
    // Broken has a DBSize that isn't a number.
    void SetUp() override
    {
        field("Name", "客户名称", {{"DBDataType", "1"}, {"InPutNULLValue", "0"}});
        field("Remark", "备注", {{"DBDataType", "16"}});
        field("Active", "启用", {{"DBDataType", "5"}});
        field("Qty", "数量", {{"DBDataType", "3"}});
        field("Rate", "比率", {{"DBDataType", "6"}, {"DBSize", "3"}, {"KilobitSp", "0"}});
        field("Credit", "信用额度", {{"DBDataType", "7"}, {"Prefix", "¥"}});
        field("Broken", "坏", {{"DBDataType", "6"}, {"DBSize", "x"}});
        // A related field is known by the RltDtMappingValuesFtName attribute; the element's own
        // name, RltDt_1, isn't what the label carries.
        QDomElement rlt = sheet.XmlDoc.createElement("RltDt_1");
        rlt.setAttribute("RltDtMappingValuesFtName", "OwnerIDValues");
        rlt.setAttribute("Caption", "所有者");
        sheet.RltTbsNode.appendChild(rlt);
        inner = new QFrame(&form);
    }

    // The element name is the field name, and the element goes under the main table's node.
    void field(const char *name, const char *caption,
               std::initializer_list<std::pair<const char *, const char *>> attrs)
    {
        QDomElement e = sheet.XmlDoc.createElement(name);
        e.setAttribute("Caption", QString::fromUtf8(caption));
        for (const auto &[k, v] : attrs)
            e.setAttribute(k, QString::fromUtf8(v));
        sheet.MstTbNode.appendChild(e);
    }

    // The text doubles as the field name until the transfer replaces it with the caption. A tag of
    // 0 makes a control that must be left alone.
    template <class W> W *tagged(QWidget *parent, const char *text, int tag = 1)
    {
        W *w = new W(QString::fromLatin1(text), parent);
        w->setProperty("mhTag", tag);
        return w;
    }

    // A currency edit shows a number, so its null string carries the field name instead.
    TmhCurrencyEdit *money(const char *field)
    {
        auto *e = new TmhCurrencyEdit(inner);
        e->SetNullString(QString::fromLatin1(field));
        e->setProperty("mhTag", 1);
        return e;
    }

    TMdSheet sheet{"{S}", "t_Test", "测试", ""};
    QWidget form;
    QFrame *inner = nullptr;
};

// Two labels must keep their text: one names a real field but has tag 0, the other is tagged but
// names no field. The controls are spread over the form and the frame, so nested ones must be
// found too.
TEST_F(SheetToControls, LabelsAndCheckBoxesTakeCaptionsAndRequiredLabelsTurnRed)
{
    QLabel *name = tagged<QLabel>(&form, "Name");
    QLabel *remark = tagged<QLabel>(inner, "Remark");
    QLabel *owner = tagged<QLabel>(inner, "OwnerIDValues");
    QLabel *untagged = tagged<QLabel>(&form, "Remark", 0);
    QLabel *unknown = tagged<QLabel>(&form, "Nothing");
    QCheckBox *active = tagged<QCheckBox>(inner, "Active");
    // Read before the transfer, as the colour a label that isn't required has to keep.
    const QColor normal = remark->palette().color(QPalette::WindowText);

    ApplyMdSheetToControls(&form, &sheet);

    EXPECT_EQ(name->text(), QStringLiteral("客户名称"));
    EXPECT_EQ(name->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(remark->text(), QStringLiteral("备注"));
    EXPECT_EQ(remark->palette().color(QPalette::WindowText), normal);
    EXPECT_EQ(owner->text(), QStringLiteral("所有者"));
    EXPECT_EQ(untagged->text(), QStringLiteral("Remark"));
    EXPECT_EQ(unknown->text(), QStringLiteral("Nothing"));
    EXPECT_EQ(active->text(), QStringLiteral("启用"));

    // A second pass, after the sheet changed a caption, still knows the field.
    sheet.MstTbNode.firstChildElement("Name").setAttribute("Caption", "名称");
    ApplyMdSheetToControls(&form, &sheet);
    EXPECT_EQ(name->text(), QStringLiteral("名称"));
}

// Qty is an integer field and gets no decimals, Rate takes 3 from DBSize, and Credit falls back to
// 2 decimals with thousands. Remark, a text field, and Broken must keep the format of a new edit.
TEST_F(SheetToControls, CurrencyEditsTakeTheFormatOfTheirFieldType)
{
    TmhCurrencyEdit *qty = money("Qty");
    TmhCurrencyEdit *broken = money("Broken");
    TmhCurrencyEdit *rate = money("Rate");
    TmhCurrencyEdit *credit = money("Credit");
    TmhCurrencyEdit *text = money("Remark");
    // Also serves as the expected value for Broken, since both edits were just made the same way.
    const QString untouched = text->Properties().DisplayFormat;

    ApplyMdSheetToControls(&form, &sheet);

    EXPECT_EQ(qty->Properties().DisplayFormat, QStringLiteral(",0.;-,0."));
    EXPECT_EQ(rate->Properties().DisplayFormat, QStringLiteral("0.000;-0.000"));
    EXPECT_EQ(credit->Properties().DisplayFormat, QStringLiteral("¥,0.00;-¥,0.00"));
    EXPECT_EQ(credit->Properties().EditFormat, QStringLiteral(",0.00;-,0.00"));
    EXPECT_EQ(text->Properties().DisplayFormat, untouched);
    EXPECT_EQ(broken->Properties().DisplayFormat, untouched);
}

// Three columns hold the same field name and differ only in their tag: 1, none, and a DOM element.
// Only the first may change.
TEST(SheetToGrid, TaggedColumnsNamingAFieldTakeItsCaption)
{
    TMdSheet sheet{"{S}", "t_Test", "测试", ""};
    QDomElement e = sheet.XmlDoc.createElement("AggGoodsCount");
    e.setAttribute("Caption", "数量");
    sheet.MstTbNode.appendChild(e);
    TmhGridView view;
    TmhGridColumn *count = view.CreateColumn();
    count->SetCaption("AggGoodsCount");
    count->SetTag(1);
    TmhGridColumn *plain = view.CreateColumn();
    plain->SetCaption("AggGoodsCount");
    TmhGridColumn *element = view.CreateColumn();
    element->SetCaption("AggGoodsCount");
    // A tag can hold other data; an element, even that of the very field, doesn't mark the column
    // for a caption.
    element->SetTag(QVariant::fromValue(e));

    ApplyMdSheetToGridCaptions(&view, &sheet);

    EXPECT_EQ(count->Caption(), QStringLiteral("数量"));
    EXPECT_EQ(plain->Caption(), QStringLiteral("AggGoodsCount"));
    EXPECT_EQ(element->Caption(), QStringLiteral("AggGoodsCount"));
}

} // namespace
