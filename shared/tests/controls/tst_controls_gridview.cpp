/*
 * Drives a TmhGridView over a small in-memory dataset and checks what its columns, footer, header
 * and editors show and hand out. Data goes from the TClientDataSet through TDataSetModel into the
 * grid's own model, whose columns find their fields by name. Tests read that model for cell
 * contents and the QTableView inside for what reached the screen. Those that click, type or copy
 * must call showView() first, since they need geometry and an active window.
 */
#include "TMhRegError.h"
#include "TmhGridView.h"
#include "mhDataSetModel.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

class GridView : public testing::Test
{
protected:
    // The model is attached while the dataset is still empty and no column exists, so each test
    // may add columns and rows in the order it wants to check.
    void SetUp() override
    {
        ds.AddFieldDef("ID", ftString, 20);
        ds.AddFieldDef("Name", ftString, 20);
        ds.AddFieldDef("Qty", ftInteger);
        ds.AddFieldDef("Price", ftCurrency);
        ds.AddFieldDef("Active", ftBoolean);
        ds.AddFieldDef("Remark", ftString, 20);
        ds.CreateDataSet();
        view.SetDataModel(&model);
    }

    TmhGridColumn *add(const char *field, const char *caption)
    {
        TmhGridColumn *c = view.CreateColumn();
        c->SetFieldName(QString::fromLatin1(field));
        c->SetCaption(QString::fromUtf8(caption));
        return c;
    }

    // The second row has a negative price and the third has nulls in Qty, Price and Active, which
    // the format, tick and summary tests depend on. The two prices sum to 8.25.
    void rows()
    {
        ds.AppendRecord({"{1}", "茶", 1200, QVariant::fromValue(TCurrency::FromString("10.5")), true, "a"});
        ds.AppendRecord(
            {"{2}", "米", 34, QVariant::fromValue(TCurrency::FromString("-2.25")), false, QVariant()});
        ds.AppendRecord({"{3}", "盐", QVariant(), QVariant(), QVariant(), "c"});
    }

    // Captions of the shown columns, left to right.
    QStringList shown() const
    {
        // Walks the visual positions and maps each to its logical section, so moved columns come
        // out as a user sees them. Hidden sections still count in the header and have to be
        // skipped.
        QStringList out;
        const QHeaderView *h = view.Table()->horizontalHeader();
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (!h->isSectionHidden(logical))
                out << view.GridModel()->headerData(logical, Qt::Horizontal).toString();
        }
        return out;
    }

    // Null and invalid data both come out as an empty string.
    QString cell(int row, int column) const { return view.GridModel()->index(row, column).data().toString(); }

    void showView()
    {
        view.resize(700, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }

    QPoint cellCentre(int row, int column) const
    {
        return view.Table()->visualRect(view.GridModel()->index(row, column)).center();
    }

    // The order of these members matters: the model is given the dataset's address, and
    // destruction runs backwards, so the view goes before the model and the model before its
    // dataset.
    TClientDataSet ds;
    TDataSetModel model{&ds};
    TmhGridView view;
};

TEST_F(GridView, ShowsItsColumnsInTheirOrderWithTheirCaptions)
{
    add("Qty", "数量");
    // Written in lower case while the field is "Name": fields are found regardless of case.
    add("name", "名称");
    add("Missing", "无");
    rows();
    EXPECT_EQ(shown(), (QStringList{"数量", "名称", "无"}));
    EXPECT_EQ(cell(0, 1), "茶");
    EXPECT_EQ(cell(0, 2), "") << "a column without its field shows empty cells";
    view.Column(0)->SetVisible(false);
    view.Column(1)->SetCaption("客户名称");
    // The order is now Missing, the hidden Qty, Name. Hidden columns keep their index, so
    // Column(1) is Qty although only two captions show.
    view.Column(2)->SetIndex(0);
    EXPECT_EQ(shown(), (QStringList{"无", "客户名称"}));
    EXPECT_EQ(view.Column(0)->FieldName(), "Missing");
    EXPECT_EQ(view.Column(1)->Index(), 1);
}

TEST_F(GridView, SettingTheSameModelAgainKeepsTheViewFollowingIt)
{
    add("Name", "名称");
    view.SetDataModel(&model);
    rows();
    EXPECT_EQ(view.GridModel()->rowCount(), 3);
    // The model's row count is right even if no signal arrives; the header's count changes only
    // when the view is told of the rows.
    EXPECT_EQ(view.Table()->verticalHeader()->count(), 3) << "the view heard of the new rows";
    // Record numbers start at 1, so this deletes 米 and 盐 moves up to grid row 1.
    ds.SetRecNo(2);
    ds.Delete();
    EXPECT_EQ(view.Table()->verticalHeader()->count(), 2);
    EXPECT_EQ(cell(1, 0), "盐");
}

TEST_F(GridView, ColumnsSurviveANewFieldListAndChangesWaitForEndUpdate)
{
    add("Remark", "备注")->SetWidth(150);
    view.BeginUpdate();
    view.Column(0)->SetCaption("说明");
    // The column exists at once, but both the header and the model still report one column until
    // EndUpdate.
    view.CreateColumn()->SetFieldName("ID");
    EXPECT_EQ(view.Table()->horizontalHeader()->count(), 1);
    EXPECT_EQ(view.GridModel()->columnCount(), 1) << "views hear of new columns at the end";
    view.EndUpdate();
    EXPECT_EQ(shown(), (QStringList{"说明", "ID"})) << "a column without caption shows its field";

    TClientDataSet other;
    other.AddFieldDef("Remark", ftString, 20);
    other.AddFieldDef("ID", ftString, 20);
    other.CreateDataSet();
    other.AppendRecord({"备注一", "{9}"});
    // The new data has just two fields, in other places than before. The columns look them up
    // again by name and keep their captions and widths.
    ds.SetData(other.Data());
    EXPECT_EQ(shown(), (QStringList{"说明", "ID"}));
    EXPECT_EQ(cell(0, 1), "{9}");
    EXPECT_EQ(view.Table()->horizontalHeader()->sectionSize(0), 150);
    EXPECT_EQ(view.FindColumnByFieldName("REMARK"), view.Column(0));
    EXPECT_EQ(view.FindColumnByFieldName("Qty"), nullptr);
}

TEST_F(GridView, ValuesShowInTheirColumnsFormats)
{
    TCurrencyEditProperties money;
    money.DisplayFormat = "¥,0.00;-¥,0.00";
    add("Price", "单价")->SetCurrencyProperties(money);
    TCurrencyEditProperties whole;
    whole.DisplayFormat = ",0.;-,0.";
    add("Qty", "数量")->SetCurrencyProperties(whole);
    // A check box column gives its value through CheckStateRole alone, so its display text stays
    // empty.
    add("Active", "启用")->SetKind(TGridColKind::CheckBox);
    rows();
    EXPECT_EQ(cell(0, 0), "¥10.50");
    EXPECT_EQ(cell(1, 0), "-¥2.25");
    EXPECT_EQ(cell(2, 0), "") << "null shows nothing";
    EXPECT_EQ(cell(0, 1), "1,200");
    const QAbstractItemModel *m = view.GridModel();
    EXPECT_EQ(m->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(m->index(0, 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m->index(1, 2).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(m->index(2, 2).data(Qt::CheckStateRole).toInt(), Qt::Unchecked) << "null shows not ticked";
    EXPECT_EQ(cell(0, 2), "");
    EXPECT_EQ(m->headerData(2, Qt::Vertical).toInt(), 3) << "rows are numbered from 1";
}

TEST_F(GridView, AMaskedColumnNeverHandsOutItsValue)
{
    TmhGridColumn *price = add("Price", "采购价");
    price->SetCurrencyProperties({});
    price->SetPasswordEcho(true);
    price->SetSummary(TGridSummaryKind::Sum, "合计：,0.00;合计：-,0.00");
    add("Name", "名称");
    rows();
    const QAbstractItemModel *m = view.GridModel();
    // Editing and tooltips are separate ways to the value, so each must return the mask as well.
    for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::ToolTipRole)})
        EXPECT_EQ(m->index(0, 0).data(role).toString(), TmhGridModel::MaskText) << role;
    EXPECT_FALSE(m->index(2, 0).data().isValid() && !m->index(2, 0).data().toString().isEmpty());
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(view.GridModel()->setData(m->index(0, 0), "1"));
    // The sum would give away the prices as surely as a cell, so a masked column's footer is
    // masked too.
    EXPECT_EQ(view.GridModel()->FooterText(0), TmhGridModel::MaskText);

    // What a user copies out of the grid is what the grid shows.
    showView();
    view.Table()->setCurrentIndex(m->index(0, 0));
    view.Table()->selectAll();
    QTest::keySequence(view.Table(), QKeySequence::Copy);
    EXPECT_FALSE(QApplication::clipboard()->text().contains("10.5"));

    // Nor through the order of the rows: its header asks for none.
    QSignalSpy spy(&view, &TmhGridView::SortRequested);
    // Clicks 5 pixels inside the section, at a place where a sortable column would react. An
    // indicator section of -1 means that no column shows an arrow.
    QHeaderView *header = view.Table()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_EQ(price->SortOrder(), TGridSortOrder::None);
    EXPECT_EQ(header->sortIndicatorSection(), -1);
}

TEST_F(GridView, FooterSummariesOverTheRowsAndGivenTotals)
{
    struct Case {
        TGridSummaryKind kind;
        const char *format;
        const char *text;
    };
    // The null price is left out of every summary: Count gives 2 for three rows, and the average
    // is 8.25 / 2 = 4.125, shown as 4.13.
    const Case cases[] = {
        {TGridSummaryKind::Sum, "合计：,0.00;合计：-,0.00", "合计：8.25"},
        {TGridSummaryKind::Max, "最大值：,0.00;最大值：-,0.00", "最大值：10.50"},
        {TGridSummaryKind::Min, "最小值：,0.00;最小值：-,0.00", "最小值：-2.25"},
        {TGridSummaryKind::Average, "平均值：,0.00;平均值：-,0.00", "平均值：4.13"},
        {TGridSummaryKind::Count, "", "2"},
    };
    rows();
    for (const Case &c : cases) {
        // Each case starts with a single new column, so its footer is at index 0 again.
        view.ClearColumns();
        add("Price", "单价")->SetSummary(c.kind, QString::fromUtf8(c.format));
        EXPECT_EQ(view.GridModel()->FooterText(0), QString::fromUtf8(c.text));
    }
    view.ClearColumns();
    add("Name", "名称");
    add("Price", "单价")->SetSummary(TGridSummaryKind::Sum, "合计：,0.00;合计：-,0.00");
    EXPECT_EQ(view.GridModel()->FooterText(0), "") << "a column without a summary has no footer value";
    ds.AppendRecord({"{4}", "糖", 1, QVariant::fromValue(TCurrency(100)), false, ""});
    EXPECT_EQ(view.GridModel()->FooterText(1), "合计：108.25") << "worked out again after a change";
    // A page puts the total over all its records in place of the visible page's.
    view.GridModel()->SetFooterValue(1, QVariant::fromValue(TCurrency::FromString("-12345.678")));
    // The given total is rounded to the format's two decimals and uses the part after the
    // semicolon, because it is negative.
    EXPECT_EQ(view.GridModel()->FooterText(1), "合计：-12,345.68");
    // Without a given value the footer falls back to the sum over the rows, 8.25 + 100.
    view.GridModel()->ClearFooterValues();
    EXPECT_EQ(view.GridModel()->FooterText(1), "合计：108.25");
}

TEST_F(GridView, TheFooterStripFollowsTheFooterSwitch)
{
    add("Price", "单价")->SetSummary(TGridSummaryKind::Sum, "合计：,0.00;合计：-,0.00");
    rows();
    showView();
    EXPECT_FALSE(view.Footer()->isVisible());
    view.SetFooterVisible(true);
    EXPECT_TRUE(view.Footer()->isVisible());
    EXPECT_GT(view.Footer()->height(), 0);
    // QRect::bottom() is the last pixel row inside the rectangle, so one more is where the strip
    // starts with no gap.
    EXPECT_EQ(view.Footer()->geometry().top(), view.Table()->geometry().bottom() + 1) << "under the rows";
    view.SetFooterVisible(false);
    EXPECT_FALSE(view.Footer()->isVisible());
}

TEST_F(GridView, AHeaderClickAsksForTheOtherOrderAndSortsNothingItself)
{
    add("Name", "名称");
    add("Qty", "数量");
    TmhGridColumn *unbound = view.CreateColumn();
    unbound->SetCaption("保护");
    rows();
    showView();
    QSignalSpy spy(&view, &TmhGridView::SortRequested);
    QHeaderView *header = view.Table()->horizontalHeader();
    // The section's position is asked for at each click, relative to the header's viewport, which
    // is where the mouse event goes.
    auto click = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    click(1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<TmhGridColumn *>(), view.Column(1));
    EXPECT_EQ(spy.at(0).at(1).value<EOrderType>(), otAsc);
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    // A second click on the same column turns ascending into descending. A click on another column
    // starts at ascending again and resets the first to None.
    click(1);
    EXPECT_EQ(spy.at(1).at(1).value<EOrderType>(), otDesc);
    EXPECT_EQ(view.Column(1)->SortOrder(), TGridSortOrder::Descending);
    click(0);
    EXPECT_EQ(spy.at(2).at(1).value<EOrderType>(), otAsc);
    EXPECT_EQ(view.Column(1)->SortOrder(), TGridSortOrder::None);
    click(2);
    EXPECT_EQ(spy.count(), 3) << "a column without a field asks for nothing";
    // The click on the unbound column must leave the arrow on the column sorted last, although the
    // header itself received the click.
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(cell(0, 0), "茶") << "the rows stay as the data came";
}

TEST_F(GridView, MultiSelectHandsOutTheChosenRowsValues)
{
    add("Name", "名称");
    rows();
    showView();
    view.SetMultiSelect(true);
    QWidget *vp = view.Table()->viewport();
    // Row 2 is picked before row 0, so the expected {0, 2} shows that rows come back in grid
    // order, not in click order.
    QTest::mouseClick(vp, Qt::LeftButton, {}, cellCentre(2, 0));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, cellCentre(0, 0));
    EXPECT_EQ(view.SelectedRows(), (QList<int>{0, 2}));
    // ID has no column here: the values come from the dataset, by a name matched regardless of
    // case. An unknown field throws instead of giving nulls.
    EXPECT_EQ(view.SelectedValues("id"), (QVariantList{"{1}", "{3}"}));
    EXPECT_THROW(view.SelectedValues("Nope"), TMhRegError);

    // With multiple selection off, a Ctrl click may not add a second row.
    view.SetMultiSelect(false);
    QTest::mouseClick(vp, Qt::LeftButton, {}, cellCentre(1, 0));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, cellCentre(2, 0));
    EXPECT_EQ(view.SelectedRows().size(), 1);
}

TEST_F(GridView, NumberAndCheckBoxCellsEditTheDataset)
{
    TCurrencyEditProperties money;
    add("Price", "单价")->SetCurrencyProperties(money);
    add("Active", "启用")->SetKind(TGridColKind::CheckBox);
    rows();
    showView();
    QTableView *t = view.Table();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cellCentre(1, 0));
    // F2 opens the editor on the current cell, which the click before has set; only then is there
    // an editor to find.
    QTest::keyClick(t, Qt::Key_F2);
    auto *editor = t->findChild<TmhCurrencyEdit *>();
    ASSERT_NE(editor, nullptr) << "number cells edit in a currency edit";
    editor->clear();
    QTest::keyClicks(editor, "1234.5");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the view commits an Enter on its next turn
    // Grid row 1 is record 2. The record is chosen explicitly, so the check does not rest on where
    // editing left the dataset.
    ds.SetRecNo(2);
    EXPECT_EQ(ds.AsCurrency("Price"), TCurrency::FromString("1234.5"));
    EXPECT_EQ(cell(1, 0), "1,234.50");

    // Active is false in this row, so one press of Space must make it true in the dataset.
    t->setCurrentIndex(view.GridModel()->index(1, 1));
    QTest::keyClick(t, Qt::Key_Space);
    ds.SetRecNo(2);
    EXPECT_TRUE(ds.AsBoolean("Active"));
}

TEST_F(GridView, TheRowNumberHeaderIsNamed)
{
    add("Name", "名称");
    rows();
    showView();
    EXPECT_TRUE(view.ShowRowNumbers());
    EXPECT_EQ(TmhGridView::IndicatorCaption, "序号");
    // The numbers are the vertical header's sections, one for each row; switching them off hides
    // that header.
    EXPECT_EQ(view.Table()->verticalHeader()->count(), 3);
    view.SetShowRowNumbers(false);
    EXPECT_FALSE(view.Table()->verticalHeader()->isVisible());
}

} // namespace
