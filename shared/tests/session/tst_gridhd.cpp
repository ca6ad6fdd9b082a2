/*
 * Checks how TGridHd turns a sheet's field elements and a layout document into grid columns, and
 * what those columns then show, total or mask. The first tests use a sheet built by hand and need
 * no session; field attributes and layout entries go in, and the resulting view is read back.
 * BuildAggregateFilter works on the finished view, so columns have to be built before it is
 * called. The GridHdSession tests log in on SQLite and take sheets and layouts from the
 * application cache, because masking depends on the user who is logged in when the columns are
 * built.
 */
#include "tstSystemSession.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhGridView.h"
#include "uGridHd.h"
#include "umhFilter.h"
#include "umhScramble.h"
#include "umhSheetCaptions.h"

namespace
{

// A sheet of hand-made fields: Name, Qty (integer with thousands), Rate (decimal, 3), Price (money, "¥"),
// Active (Boolean), Hidden (not shown) and a related field showing OwnerIDValues.
class GridSheet
{
public:
    // Own fields go under MstTbNode with NodeType 4, and the related field under RltTbsNode with
    // NodeType 3. The related element is called RltDt_1, but its column is bound to the name in
    // RltDtMappingValuesFtName.
    GridSheet()
        : sheet(QStringLiteral("{00000000-0000-0000-0000-0000000000A1}"), "t_goods", "测试", QString())
    {
        field("Name", "名称", {{"DBDataType", "1"}, {"FtVisible", "1"}});
        field("Qty", "数量", {{"DBDataType", "3"}, {"FtVisible", "1"}, {"KilobitSp", "1"}});
        field("Rate", "比率", {{"DBDataType", "6"}, {"FtVisible", "1"}, {"DBSize", "3"}});
        field("Price", "单价", {{"DBDataType", "7"}, {"FtVisible", "1"}, {"Prefix", "¥"}});
        field("Active", "启用", {{"DBDataType", "5"}, {"FtVisible", "1"}});
        field("Hidden", "隐藏", {{"DBDataType", "1"}, {"FtVisible", "0"}});
        QDomElement rlt = sheet.XmlDoc.createElement("RltDt_1");
        rlt.setAttribute("NodeType", "3");
        rlt.setAttribute("FtVisible", "1");
        rlt.setAttribute("Caption", "负责人");
        rlt.setAttribute("DBDataType", "29");
        rlt.setAttribute("RltDtMappingValuesFtName", "OwnerIDValues");
        sheet.RltTbsNode.appendChild(rlt);
    }

    // The name serves both as element name, by which layouts refer to the field, and as
    // DBFieldName. Elements are created by the sheet's own document, and captions and values are
    // decoded as UTF-8 because they hold Chinese text and "¥".
    void field(const char *name, const char *caption,
               std::initializer_list<std::pair<const char *, const char *>> attrs)
    {
        QDomElement e = sheet.XmlDoc.createElement(name);
        e.setAttribute("DBFieldName", name);
        e.setAttribute("NodeType", "4");
        e.setAttribute("Caption", QString::fromUtf8(caption));
        for (const auto &[k, v] : attrs)
            e.setAttribute(k, QString::fromUtf8(v));
        sheet.MstTbNode.appendChild(e);
    }

    TMdSheet sheet;
};

// A layout document: (element name, attributes) per column.
QDomDocument layout(
    std::initializer_list<std::pair<const char *, std::vector<std::pair<const char *, const char *>>>> cols)
{
    QDomDocument doc;
    QDomElement root = doc.createElement("GdCol");
    doc.appendChild(root);
    for (const auto &[name, attrs] : cols) {
        QDomElement e = doc.createElement(name);
        for (const auto &[k, v] : attrs)
            e.setAttribute(k, QString::fromUtf8(v));
        // Appending keeps the order of the list, and that order is what decides the order of the
        // columns.
        root.appendChild(e);
    }
    return doc;
}

// Lists the bound field names from left to right, so one comparison covers which columns exist and
// how they are ordered. A column without a field shows up as an empty string.
QStringList fields(const TmhGridView &view)
{
    QStringList out;
    for (int i = 0; i < view.ColumnCount(); ++i)
        out << view.Column(i)->FieldName();
    return out;
}

class GridHd : public testing::Test
{
protected:
    // Declared before the reference below, which binds to its member; members are initialised in
    // the order of declaration.
    GridSheet fixture;
    TMdSheet &sheet = fixture.sheet;
    TmhGridView view;
};

TEST_F(GridHd, DefaultColumnsAreTheVisibleFieldsWithTheirFormats)
{
    // A column from before the build, to show that building starts by clearing the view.
    view.CreateColumn("Old")->SetFieldName("Old");
    TGridHd::BuildColumns(&view, &sheet);
    // Hidden is left out, and the related field follows the sheet's own fields under its mapped
    // name.
    EXPECT_EQ(fields(view), (QStringList{"Name", "Qty", "Rate", "Price", "Active", "OwnerIDValues"}));
    EXPECT_EQ(view.Column(0)->Caption(), "名称");
    EXPECT_EQ(view.Column(0)->Width(), 80);
    // Without a layout the tag holds the sheet's field element itself; with a layout it holds the
    // layout's entry.
    EXPECT_EQ(view.Column(0)->Tag().value<QDomElement>(), sheet.MstTbNode.firstChildElement("Name"));
    EXPECT_EQ(view.Column(1)->Kind(), TGridColKind::Currency);
    // The mask has a positive and a negative half. An integer gets no decimals and KilobitSp adds
    // the leading comma, DBSize 3 gives Rate three zeros, and the prefix of Price is repeated in
    // both halves, after the minus sign.
    EXPECT_EQ(view.Column(1)->CurrencyProperties().DisplayFormat, ",0.;-,0.");
    EXPECT_EQ(view.Column(2)->CurrencyProperties().DisplayFormat, "0.000;-0.000");
    EXPECT_EQ(view.Column(3)->CurrencyProperties().DisplayFormat, "¥0.00;-¥0.00");
    EXPECT_EQ(view.Column(4)->Kind(), TGridColKind::CheckBox);
    EXPECT_EQ(view.Column(5)->Kind(), TGridColKind::Text);
    EXPECT_FALSE(view.FooterVisible());

    // A null sheet is accepted and leaves an empty view, not the columns of the previous build.
    TGridHd::BuildColumns(&view, nullptr);
    EXPECT_EQ(view.ColumnCount(), 0);
}

TEST_F(GridHd, ALayoutGivesOrderWidthsAndFooterSummaries)
{
    // Mixes usable entries with three that must be skipped: Remark has no NodeType, Hidden is not
    // visible in the sheet, and Gone is not in the sheet at all. RltDt_1 is found among the
    // related fields by its element name.
    const QDomDocument doc = layout({{"Price", {{"NodeType", "4"}, {"ColWidth", "95"}, {"ColAgg", "平均值"}}},
                                     {"Remark", {{"ColWidth", "50"}}},
                                     {"Hidden", {{"NodeType", "4"}}},
                                     {"Gone", {{"NodeType", "4"}}},
                                     {"RltDt_1", {{"NodeType", "3"}}},
                                     {"Qty", {{"NodeType", "4"}, {"ColAgg", "合计"}}},
                                     {"Name", {{"NodeType", "4"}, {"ColAgg", "无"}}}});
    TGridHd::BuildColumnsEx(&view, &sheet, true, doc);
    EXPECT_EQ(fields(view), (QStringList{"Price", "OwnerIDValues", "Qty", "Name"}))
        << "entries without NodeType, hidden fields and fields the sheet lacks make no column";
    EXPECT_EQ(view.Column(0)->Width(), 95);
    // An entry without ColWidth gets 120, while columns made from the sheet alone get 80.
    EXPECT_EQ(view.Column(2)->Width(), 120);
    EXPECT_EQ(view.Column(0)->Tag().value<QDomElement>(), doc.documentElement().firstChildElement("Price"));
    EXPECT_EQ(view.Column(0)->SummaryKind(), TGridSummaryKind::Average);
    EXPECT_EQ(view.Column(2)->SummaryKind(), TGridSummaryKind::Sum);
    EXPECT_EQ(view.Column(3)->SummaryKind(), TGridSummaryKind::None);
    EXPECT_TRUE(view.FooterVisible()) << "a summary turns the footer on";

    // The footer texts carry their word, formatted by the summary's mask.
    TClientDataSet ds;
    ds.AddFieldDef("Price", ftCurrency);
    ds.AddFieldDef("Qty", ftInteger);
    ds.CreateDataSet();
    // Price gives (1000 - 3) / 2 = 498.50 as average, and Qty gives 1500 + 2 = 1502 as sum.
    ds.AppendRecord({QVariant::fromValue(TCurrency(1000)), 1500});
    ds.AppendRecord({QVariant::fromValue(TCurrency::FromString("-3")), 2});
    TDataSetModel model(&ds);
    view.SetDataModel(&model);
    EXPECT_EQ(view.GridModel()->FooterText(0), "平均值：498.50");
    EXPECT_EQ(view.GridModel()->FooterText(2), "合计：1,502.00");
    // The cell follows the column's own mask and shows no decimals, while the footer of the same
    // column above shows two.
    EXPECT_EQ(view.GridModel()->DisplayText(0, 2), "1,500");

    // Without a layout, the default columns; a footer already on stays on.
    TGridHd::BuildColumnsEx(&view, &sheet, true, QDomDocument());
    // An empty document falls back to the six default columns. None of them has a summary, yet the
    // footer turned on by the earlier layout is not switched off.
    EXPECT_EQ(view.ColumnCount(), 6);
    EXPECT_TRUE(view.FooterVisible());
}

// One row of the table below. display is compared only for currency columns, so the other kinds
// leave it empty.
struct PropertyCase {
    std::vector<std::pair<const char *, const char *>> attrs;
    TGridColKind kind;
    const char *display;
};

class ColumnProperties : public testing::TestWithParam<PropertyCase>
{
};

TEST_P(ColumnProperties, FollowTheDataType)
{
    const PropertyCase &c = GetParam();
    QDomDocument doc;
    // A lone element without a sheet is enough here, because the kind and the mask are derived
    // from the field's own attributes.
    QDomElement f = doc.createElement("F");
    for (const auto &[k, v] : c.attrs)
        f.setAttribute(k, QString::fromUtf8(v));
    TmhGridView view;
    TmhGridColumn *column = view.CreateColumn();
    TGridHd::SetColumnProperties(column, f);
    EXPECT_EQ(column->Kind(), c.kind);
    if (c.kind == TGridColKind::Currency) {
        EXPECT_EQ(column->CurrencyProperties().DisplayFormat, QString::fromUtf8(c.display));
    }
}

// Type 3 has no decimals, and types 6 and 7 have two unless DBSize says otherwise, so "4" gives
// 0.0000. A DBSize that is no number falls back to two. Without DBDataType the column is plain
// text, whatever DBSize holds. A prefix stands before the thousands comma, as in "$,0.00".
INSTANTIATE_TEST_SUITE_P(
    Types, ColumnProperties,
    testing::Values(
        PropertyCase{{{"DBDataType", "3"}}, TGridColKind::Currency, "0.;-0."},
        PropertyCase{{{"DBDataType", "3"}, {"KilobitSp", "1"}}, TGridColKind::Currency, ",0.;-,0."},
        PropertyCase{{{"DBDataType", "6"}}, TGridColKind::Currency, "0.00;-0.00"},
        PropertyCase{{{"DBDataType", "6"}, {"DBSize", "4"}}, TGridColKind::Currency, "0.0000;-0.0000"},
        PropertyCase{{{"DBDataType", "7"}, {"Prefix", "$"}, {"KilobitSp", "1"}},
                     TGridColKind::Currency,
                     "$,0.00;-$,0.00"},
        PropertyCase{{{"DBDataType", "8"}, {"DBSize", "1"}}, TGridColKind::Currency, "0.0;-0.0"},
        PropertyCase{{{"DBDataType", "5"}}, TGridColKind::CheckBox, ""},
        PropertyCase{{{"DBDataType", "11"}}, TGridColKind::Text, ""},
        PropertyCase{{{"DBSize", "2"}}, TGridColKind::Text, ""},
        PropertyCase{{{"DBDataType", "6"}, {"DBSize", "x"}}, TGridColKind::Currency, "0.00;-0.00"}));

// A bill's detail grid with designed columns adapted to a detail layout.
TEST_F(GridHd, ApplyGridColXmlKeepsRemovesHidesAddsAndReorders)
{
    // The column's name is also used as its caption, so a caption taken from the sheet can be told
    // from a designed one.
    auto designed = [&](const char *name, const char *field) {
        TmhGridColumn *c = view.CreateColumn(name);
        c->SetFieldName(field);
        c->SetCaption(name);
        c->SetWidth(70);
        return c;
    };
    designed("GvColGoods", "GoodsIDValues");
    designed("GvColCount", "GoodsCount");
    designed("GvColRemark", "Remark");
    // No field, so no layout entry can ever name this column.
    designed("GvColNo", "");
    // Bound to a field that the sheet also has. Its entry below carries NodeType 4, which makes
    // the sheet's column take its place.
    designed("GvColSheet", "Name");
    // An entry without NodeType, or with -1, keeps the designed column and only adjusts it.
    // NodeType 4 makes a column from the sheet's field. The related entry is named RltDt_9, so it
    // is RltFtName that leads to the sheet's RltDt_1.
    const QDomDocument doc =
        layout({{"GoodsCount", {{"ColWidth", "0"}}},
                {"Qty", {{"NodeType", "4"}, {"ColWidth", "66"}}},
                {"Name", {{"NodeType", "4"}, {"ColWidth", "90"}}},
                {"RltDt_9", {{"NodeType", "3"}, {"RltFtName", "RltDt_1"}, {"ColWidth", "75"}}},
                // as the detail-column dialog stores a fixed column
                {"GoodsIDValues", {{"ColWidth", "150"}, {"NodeType", "-1"}}}});
    TGridHd::ApplyGridColXml(&view, &sheet, doc);
    EXPECT_EQ(fields(view), (QStringList{"GoodsCount", "Qty", "Name", "OwnerIDValues", "GoodsIDValues", ""}))
        << "Remark is not in the layout and goes; the column without a field stays, after the listed ones";
    const TmhGridColumn *count = view.FindColumnByFieldName("GoodsCount");
    EXPECT_FALSE(count->Visible()) << "width 0 hides";
    EXPECT_EQ(view.FindColumnByFieldName("GoodsIDValues")->Width(), 150);
    // Still the designed column, widened from 70 to 150 and moved to its place in the layout.
    EXPECT_EQ(view.FindColumnByFieldName("GoodsIDValues")->Name(), "GvColGoods");
    const TmhGridColumn *qty = view.FindColumnByFieldName("Qty");
    // This column did not exist before. Its caption and mask come from the sheet's field, and only
    // the width comes from the layout.
    EXPECT_EQ(qty->Caption(), "数量");
    EXPECT_EQ(qty->Width(), 66);
    EXPECT_EQ(qty->CurrencyProperties().DisplayFormat, ",0.;-,0.");
    EXPECT_EQ(view.FindColumnByFieldName("OwnerIDValues")->Width(), 75);
    EXPECT_EQ(view.FindColumnByFieldName("Name")->Name(), "Name")
        << "a designed column whose entry names a sheet field gives way to the sheet's column";

    TGridHd::ApplyGridColXml(&view, &sheet, QDomDocument());
    EXPECT_EQ(view.ColumnCount(), 6) << "no layout changes nothing";
}

TEST_F(GridHd, TheFooterTotalsQueryAsksForEachSummarisedColumn)
{
    // The identifier has to be carried over from the sheet into the query, so it gets a value that
    // can be recognised.
    sheet.SetRcIdentifier("{RC}");
    const QDomDocument doc = layout({{"Name", {{"NodeType", "4"}}},
                                     {"Qty", {{"NodeType", "4"}, {"ColAgg", "合计"}}},
                                     {"Price", {{"NodeType", "4"}, {"ColAgg", "平均值"}}},
                                     {"Rate", {{"NodeType", "4"}, {"ColAgg", "最大值"}}}});
    TGridHd::BuildColumnsEx(&view, &sheet, true, doc);
    // Has a summary but no field, so there is nothing to ask the database for and it must not
    // appear in the query.
    view.CreateColumn("Unbound")->SetSummary(TGridSummaryKind::Sum, QString());
    const std::unique_ptr<TRcFilter> agg = TGridHd::BuildAggregateFilter(&view, &sheet);
    EXPECT_EQ(agg->MdSheetID(), sheet.ID);
    EXPECT_EQ(agg->RcIdentifier(), "{RC}");
    EXPECT_EQ(agg->DBTableName(), "t_goods");
    EXPECT_EQ(agg->PageIndex(), -1);
    EXPECT_TRUE(agg->Rule());
    QStringList fields;
    for (int i = 0; i < agg->SelectFields().Count(); ++i) {
        const TSelFieldItem *f = agg->SelectFields().GetItem(i);
        // Puts field, caption and aggregate kind into one string, so a single comparison covers
        // all three and the order.
        fields << QStringLiteral("%1 %2 %3").arg(f->FieldName(), f->FieldCaption()).arg(f->AggregateKind());
    }
    // Name has no summary and is left out. The kinds are 2 for the sum, 5 for the average and 4
    // for the maximum.
    EXPECT_EQ(fields, (QStringList{"Qty AggCol_1 2", "Price AggCol_2 5", "Rate AggCol_3 4"}));
}

TEST_F(GridHd, SheetCaptionsReachTaggedColumns)
{
    TmhGridColumn *c = view.CreateColumn("GvColQty");
    c->SetFieldName("Qty");
    // Starts with the field name as caption, so that the sheet's "数量" is visibly a replacement.
    c->SetCaption("Qty");
    c->SetTag(1);
    ApplyMdSheetToGridCaptions(&view, &sheet);
    EXPECT_EQ(c->Caption(), "数量");
    // The header is read through the model as well, because that is where the grid gets the text
    // it paints.
    EXPECT_EQ(view.GridModel()->headerData(0, Qt::Horizontal).toString(), "数量");
}

// The filter by the sheet's layout and the masking rules read the session: the cache's layout, the user's
// customer-field settings and the goods purchase right.
class GridHdSession : public testing::Test
{
protected:
    // Without the wrapper a fatal failure inside requireSession would only end that function, and
    // the test body would run without a session.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(tstsystem::requireSession(TBackend::Sqlite, &window)); }

    // Logs out after each test, so a clerk logged in by one test is not the user of the next.
    void TearDown() override { ag_Logout(QString()); }

    // The cache keeps ownership of the sheet, so callers must not delete it. A missing sheet fails
    // the test but is still returned as null, since ASSERT cannot be used in a function that
    // returns a value.
    TMdSheet *cachedSheet(const QString &id)
    {
        TMdSheet *s = SessionServices()->AppCache()->GetMdSheet(id, false);
        EXPECT_NE(s, nullptr);
        return s;
    }

    QDomDocument sheetLayout(const QString &id)
    {
        QDomDocument doc;
        SessionServices()->AppCache()->GetGridColXml(id, false, doc);
        EXPECT_FALSE(doc.isNull());
        return doc;
    }

    QObject window;
    TmhGridView view;
};

TEST_F(GridHdSession, AUserLayoutShowsOnlyWhatTheSheetsLayoutHas)
{
    TMdSheet *customer = cachedSheet(TGridHd::CustomerSheetID);
    ASSERT_NE(customer, nullptr);
    // The test only means something while the sheet's own layout lacks Email, so that is checked
    // first.
    ASSERT_TRUE(sheetLayout(TGridHd::CustomerSheetID).documentElement().firstChildElement("Email").isNull());
    const QDomDocument user = layout({{"Email", {{"NodeType", "4"}, {"ColWidth", "150"}}},
                                      {"Name", {{"NodeType", "4"}, {"ColWidth", "210"}}},
                                      {"TotalSellMoney", {{"NodeType", "4"}, {"ColAgg", "合计"}}}});
    // With false, the user's entries are cut down to those the sheet's layout also has, and Email
    // drops out. With true, the same document is taken as it is. Order and widths come from the
    // user's layout in both cases.
    TGridHd::BuildColumnsEx(&view, customer, false, user);
    EXPECT_EQ(fields(view), (QStringList{"Name", "TotalSellMoney"}));
    EXPECT_EQ(view.Column(0)->Width(), 210);
    TGridHd::BuildColumnsEx(&view, customer, true, user);
    EXPECT_EQ(fields(view), (QStringList{"Email", "Name", "TotalSellMoney"})) << "the designer's own view";
}

TEST_F(GridHdSession, TheAdministratorSeesEveryValue)
{
    TGridHd::BuildColumnsEx(&view, cachedSheet(TGridHd::GoodsSheetID), false,
                            sheetLayout(TGridHd::GoodsSheetID));
    // The column must be there before its mask is judged; the clerk's test expects this same field
    // to be masked.
    ASSERT_NE(view.FindColumnByFieldName("StandardPurchRate"), nullptr);
    EXPECT_FALSE(view.FindColumnByFieldName("StandardPurchRate")->PasswordEcho());
    TGridHd::BuildColumns(&view, cachedSheet(TGridHd::CustomerSheetID));
    for (int i = 0; i < view.ColumnCount(); ++i)
        EXPECT_FALSE(view.Column(i)->PasswordEcho()) << view.Column(i)->FieldName().toStdString();
}

TEST_F(GridHdSession, CustomerFieldsAndGoodsPurchasePricesAreMaskedForAClerk)
{
    QDomDocument settings;
    // A field is masked when FtVisible is "1" or "true", so the attribute marks Mobile and Name as
    // masked here, and "0" leaves TelWork1 readable.
    settings.setContent(
        QStringLiteral("<CustomerField><Mobile FtVisible=\"1\" ReadOnly=\"1\"/>"
                       "<TelWork1 FtVisible=\"0\"/><Name FtVisible=\"true\"/></CustomerField>"));
    // The settings are handed over scrambled at login, before any column is built, because the
    // mask is set during the build.
    ASSERT_TRUE(tstsystem::loginAsClerk(SaveXmlToScrambled(settings)));

    TGridHd::BuildColumnsEx(&view, cachedSheet(TGridHd::CustomerSheetID), false,
                            sheetLayout(TGridHd::CustomerSheetID));
    ASSERT_NE(view.FindColumnByFieldName("Mobile"), nullptr);
    EXPECT_TRUE(view.FindColumnByFieldName("Mobile")->PasswordEcho());
    EXPECT_TRUE(view.FindColumnByFieldName("Name")->PasswordEcho());
    EXPECT_FALSE(view.FindColumnByFieldName("TelWork1")->PasswordEcho());
    // A field that the settings do not mention stays readable and keeps its currency format.
    const TmhGridColumn *money = view.FindColumnByFieldName("TotalSellMoney");
    EXPECT_FALSE(money->PasswordEcho());
    EXPECT_EQ(money->Kind(), TGridColKind::Currency);

    TGridHd::BuildColumnsEx(&view, cachedSheet(TGridHd::GoodsSheetID), false,
                            sheetLayout(TGridHd::GoodsSheetID));
    const TmhGridColumn *purchase = view.FindColumnByFieldName("StandardPurchRate");
    ASSERT_NE(purchase, nullptr);
    EXPECT_TRUE(purchase->PasswordEcho());
    // A masked price becomes a text column, where the same field type would otherwise give a
    // currency column with a number mask.
    EXPECT_EQ(purchase->Kind(), TGridColKind::Text);
    EXPECT_FALSE(view.FindColumnByFieldName("StandardSellRate")->PasswordEcho());

    // The same rules hold for columns made from the sheet alone.
    TGridHd::BuildColumns(&view, cachedSheet(TGridHd::GoodsSheetID));
    // The provider counts as purchase information too, although it is no price.
    ASSERT_NE(view.FindColumnByFieldName("ProviderIDValues"), nullptr);
    EXPECT_TRUE(view.FindColumnByFieldName("ProviderIDValues")->PasswordEcho());
}

TEST_F(GridHdSession, AMaskedColumnHasNoFooterTotalAndItsFieldIsHiddenFromReads)
{
    // Asks for a total on one purchase field and on one ordinary field, so that the masked one can
    // be seen to lose its total while the other keeps it.
    const QDomDocument totals = layout({{"StandardPurchRate", {{"NodeType", "4"}, {"ColAgg", "合计"}}},
                                        {"StorageCount", {{"NodeType", "4"}, {"ColAgg", "合计"}}}});
    const QStringList purchase = {"StandardPurchRate", "MaxPurchRate", "ProviderIDValues"};
    const struct {
        const char *User;
        bool Clerk;
        TGridSummaryKind PurchaseTotal;
        QStringList Totalled;
        QStringList Hidden;
    } cases[] = {{"administrator", false, TGridSummaryKind::Sum, {"StandardPurchRate", "StorageCount"}, {}},
                 {"clerk", true, TGridSummaryKind::None, {"StorageCount"}, purchase}};
    // The order matters: the administrator's case uses the session from SetUp, and the clerk's
    // login then replaces it for the second pass.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User);
        if (c.Clerk) {
            ASSERT_TRUE(tstsystem::loginAsClerk());
        }
        TMdSheet *goods = cachedSheet(TGridHd::GoodsSheetID);
        // Masking applies even with true, which switches off only the comparison with the sheet's
        // layout.
        TGridHd::BuildColumnsEx(&view, goods, true, totals);
        ASSERT_NE(view.FindColumnByFieldName("StandardPurchRate"), nullptr);
        EXPECT_EQ(view.FindColumnByFieldName("StandardPurchRate")->SummaryKind(), c.PurchaseTotal);
        const std::unique_ptr<TRcFilter> aggregate = TGridHd::BuildAggregateFilter(&view, goods);
        QStringList totalled;
        for (int i = 0; i < aggregate->SelectFields().Count(); ++i)
            totalled << aggregate->SelectFields().GetItem(i)->FieldName();
        // For the clerk the purchase field is missing from the query itself, so its total is not
        // even requested, let alone shown.
        EXPECT_EQ(totalled, c.Totalled);
        // Names the fields to be kept out of reads: three for the clerk on the goods sheet, none
        // for the administrator. The customer sheet has none for either user.
        EXPECT_EQ(TGridHd::HiddenPurchaseFields(TGridHd::GoodsSheetID), c.Hidden);
        EXPECT_EQ(TGridHd::HiddenPurchaseFields(TGridHd::CustomerSheetID), QStringList());
    }
}

} // namespace
