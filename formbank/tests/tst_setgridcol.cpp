// The list-columns dialog on the customer sheet, driven through its tree and buttons on both engines: the
// fields a user may choose, their order, the totals by field type, the moves, and what OK stores.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCkTreeList.h"
#include "TmhGridView.h"
#include "mhGbk.h"
#include "tstFormDriver.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uGridHd.h"
#include "ufrmSetGridCol.h"
#include "umhGlobalRoutines.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace tstsystem;
using namespace tstsheets;

namespace
{

// Builds a column layout as the dialog and the grid read it: one element per field, named after
// it, in display order. All columns get the width 90, which the tests expect to find again. An
// empty total leaves the attribute out altogether.
QDomDocument layoutOf(const QList<std::pair<QString, QString>> &fields)
{
    QDomDocument doc = mhgbk::newXml("GdCol");
    for (const auto &[name, total] : fields) {
        QDomElement e = doc.createElement(name);
        e.setAttribute("ColWidth", 90);
        e.setAttribute("NodeType", 4);
        if (!total.isEmpty())
            e.setAttribute("ColAgg", total);
        doc.documentElement().appendChild(e);
    }
    return doc;
}

// Holds what the dialog works on: the customer sheet, a layout of three fields and a grid built
// from that layout. The dialog takes its ticks from the grid, so the grid has to be built before a
// dialog is made.
class SetGridCol : public tstform::TFormTest
{
protected:
    void SetUp() override
    {
        TFormTest::SetUp();
        // The sheet comes from the session's cache, so there is nothing to go on with when the
        // base class got no session.
        if (HasFatalFailure() || IsSkipped())
            return;
        sheet = SessionServices()->AppCache()->GetMdSheet(Customers, false);
        ASSERT_NE(sheet, nullptr);
        sheetLayout = layoutOf({{"Name", ""}, {"Mobile", ""}, {"TotalSellMoney", "合计"}});
        TGridHd::BuildColumnsEx(&view, sheet, true, sheetLayout);
    }

    // The dialog is shown at once because the tests click by position, which needs a laid-out
    // tree. The default empty document stands for a user who has stored no format yet.
    std::unique_ptr<TfrmSetGridCol> userDialog(const QDomDocument &userFormat = QDomDocument())
    {
        auto dialog = TfrmSetGridCol::CreateForUser(nullptr, userFormat, sheetLayout, *sheet, &view);
        dialog->show();
        return dialog;
    }
    // Gives the field names in the order of the tree, read from the children of the root row; the
    // root itself is left out.
    static QStringList rows(const TfrmSetGridCol &d)
    {
        QStringList out;
        for (int i = 0; i < d.RootRow->childCount(); ++i)
            out << d.RootRow->child(i)->text(TfrmSetGridCol::LstColFtName);
        return out;
    }
    static QTreeWidgetItem *row(const TfrmSetGridCol &d, const QString &field)
    {
        for (int i = 0; i < d.RootRow->childCount(); ++i) {
            if (d.RootRow->child(i)->text(TfrmSetGridCol::LstColFtName) == field)
                return d.RootRow->child(i);
        }
        return nullptr;
    }
    // Aims at the check box itself, since a click elsewhere in the row would select it without
    // changing the tick.
    static void toggle(TfrmSetGridCol &d, QTreeWidgetItem *item)
    {
        QTest::mouseClick(d.cklstGridCol->viewport(), Qt::LeftButton, {},
                          d.cklstGridCol->CheckRect(item).center());
    }
    // The OK button is found by its caption, so this depends on the text 确定 staying as it is.
    static void ok(TfrmSetGridCol &d)
    {
        for (QPushButton *button : d.findChildren<QPushButton *>()) {
            if (button->text() == "确定")
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    // Reads the format back through the application cache, as the lists do, while storedRows below
    // counts in the table itself. Together they show both that a save is visible and that it made
    // no second row.
    QDomDocument storedFormat()
    {
        QDomDocument doc;
        SessionServices()->AppCache()->GetUserGridColFmt(Customers, true, doc);
        return doc;
    }
    int storedRows()
    {
        return query("select ID from s_user_md_config where MdSheetID = :P0 and UserID = :P1",
                     {Customers, ag_CurrUser()->ID})
            .RecordCount();
    }

    TMdSheet *sheet = nullptr;
    QDomDocument sheetLayout;
    TmhGridView view;
};

} // namespace

TEST_P(SetGridCol, UserModeListsTheLayoutsFieldsInTheUsersOrderElseTheLayouts)
{
    EXPECT_EQ(rows(*userDialog()), QStringList({"Name", "Mobile", "TotalSellMoney"}));
    // The user's format names two of the three fields. Those come first in the user's order, and
    // Mobile, which it lacks, follows from the layout.
    const auto ordered = userDialog(layoutOf({{"TotalSellMoney", "平均值"}, {"Name", ""}}));
    EXPECT_EQ(rows(*ordered), QStringList({"TotalSellMoney", "Name", "Mobile"}));
    // The layout has 合计 for this field; the user's own total wins over it.
    EXPECT_EQ(row(*ordered, "TotalSellMoney")->text(TfrmSetGridCol::LstColAggregate), "平均值");
    // Rows of the grid's columns are ticked with the column's width.
    EXPECT_EQ(TmhCkTreeList::ImageIndex(row(*ordered, "Name")), 2);
    EXPECT_EQ(row(*ordered, "Name")->text(TfrmSetGridCol::LstColWidth), "90");
}

TEST_P(SetGridCol, TotalsAreOfferedForNumbersOnly)
{
    EXPECT_EQ(TfrmSetGridCol::TotalChoices(1), QStringList{TfrmSetGridCol::NoTotalText});
    EXPECT_EQ(TfrmSetGridCol::TotalChoices(3).size(), 5);
    const auto d = userDialog();
    // Name is a text field and must open no total editor, which counts as 0 choices.
    // TotalSellMoney is a number and offers five, the entry for no total included.
    for (const auto &[field, choices] : {std::pair{"Name", 0}, std::pair{"TotalSellMoney", 5}}) {
        QTreeWidgetItem *item = row(*d, field);
        d->cklstGridCol->setCurrentItem(item, TfrmSetGridCol::LstColAggregate);
        d->cklstGridCol->editItem(item, TfrmSetGridCol::LstColAggregate);
        auto *box = d->cklstGridCol->findChild<QComboBox *>();
        EXPECT_EQ(box ? box->count() : 0, choices) << field;
        if (box) {
            box->setCurrentIndex(box->findText("最大值"));
            // Moving to another cell closes the editor and writes its choice into the row; before
            // that the text would still be the old one.
            d->cklstGridCol->setCurrentItem(item, 0);
            EXPECT_EQ(item->text(TfrmSetGridCol::LstColAggregate), "最大值");
        } else {
            EXPECT_EQ(item->text(TfrmSetGridCol::LstColAggregate), TfrmSetGridCol::NoTotalText);
        }
    }
}

TEST_P(SetGridCol, UpAndDownMoveAmongTheFieldsAndStopAtTheEnds)
{
    const auto d = userDialog();
    d->cklstGridCol->setCurrentItem(row(*d, "Name"));
    // Name is already the first field, so Up must change nothing; in particular it must not leave
    // the root. The row stays current, so Down then moves that same field.
    QTest::mouseClick(d->btnUp, Qt::LeftButton);
    EXPECT_EQ(rows(*d), QStringList({"Name", "Mobile", "TotalSellMoney"}));
    QTest::mouseClick(d->btnDown, Qt::LeftButton);
    EXPECT_EQ(rows(*d), QStringList({"Mobile", "Name", "TotalSellMoney"}));
    d->cklstGridCol->setCurrentItem(row(*d, "TotalSellMoney"));
    QTest::mouseClick(d->btnDown, Qt::LeftButton);
    EXPECT_EQ(rows(*d), QStringList({"Mobile", "Name", "TotalSellMoney"}));
}

TEST_P(SetGridCol, NothingTickedIsRefusedAndNothingStored)
{
    const auto d = userDialog();
    toggle(*d, d->RootRow); // all ticked: the root's click clears them
    // Image 1 is an empty check box and 2 a ticked one. Checking the rows first makes sure that
    // the refusal below is about having no field at all.
    for (int i = 0; i < d->RootRow->childCount(); ++i)
        ASSERT_EQ(TmhCkTreeList::ImageIndex(d->RootRow->child(i)), 1);
    ok(*d);
    EXPECT_EQ(boxes, QStringList{"至少要有一个字段显示在列表中"});
    EXPECT_TRUE(d->isVisible());
    // The refusal has to come before anything is written, so the user must still have no row.
    EXPECT_EQ(storedRows(), 0);
}

TEST_P(SetGridCol, TheFirstOkInsertsTheUsersFormatAndTheNextUpdatesIt)
{
    {
        const auto d = userDialog();
        // Mobile was ticked as a column of the grid, so this click takes it out, and it must be
        // missing from the stored format.
        toggle(*d, row(*d, "Mobile"));
        ok(*d);
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    EXPECT_EQ(storedRows(), 1);
    QDomDocument stored = storedFormat();
    QStringList names;
    // Each field is put together as name, width, total and node type: Name without a total gives
    // Name:90::4.
    for (QDomElement e = stored.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement())
        names << e.tagName() + ":" + e.attribute("ColWidth") + ":" + e.attribute("ColAgg") + ":" +
                     e.attribute("NodeType");
    EXPECT_EQ(names, QStringList({"Name:90::4", "TotalSellMoney:90:合计:4"}));

    // The grid built from the stored format shows what was chosen, the total in the footer.
    TmhGridView rebuilt;
    TGridHd::BuildColumnsEx(&rebuilt, sheet, false, stored);
    ASSERT_EQ(rebuilt.ColumnCount(), 2);
    EXPECT_EQ(rebuilt.Column(1)->SummaryKind(), TGridSummaryKind::Sum);

    {
        // The stored format has TotalSellMoney second, so one step up makes it the first field.
        // Saving again must change the order in the user's row and leave the row count at 1.
        const auto d = userDialog(stored);
        d->cklstGridCol->setCurrentItem(row(*d, "TotalSellMoney"));
        QTest::mouseClick(d->btnUp, Qt::LeftButton);
        ok(*d);
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    EXPECT_EQ(storedRows(), 1);
    EXPECT_EQ(storedFormat().documentElement().firstChildElement().tagName(), "TotalSellMoney");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_P(SetGridCol, DesignModeStoresTheSheetsLayout)
{
    QDomDocument before;
    SessionServices()->AppCache()->GetGridColXml(Customers, true, before);
    // Made with the constructor and not with CreateForUser, the dialog edits the layout of the
    // sheet, so the result is read with GetGridColXml and not from the user's format.
    TfrmSetGridCol d(nullptr, before, *sheet, &view);
    d.show();
    // Every visible field is offered; the grid's three are ticked.
    EXPECT_GT(d.RootRow->childCount(), 3);
    ok(d);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    QDomDocument after;
    SessionServices()->AppCache()->GetGridColXml(Customers, true, after);
    QStringList names;
    for (QDomElement e = after.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    // Although more fields were offered, just the ticked ones are stored, in the order of the
    // grid.
    EXPECT_EQ(names, QStringList({"Name", "Mobile", "TotalSellMoney"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, SetGridCol, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         [](const auto &info) {
                             // Names the tests after the engine, so a failure shows at once on
                             // which of the two it happened.
                             return info.param == TBackend::Sqlite ? "sqlite" : "mariadb";
                         });
