// The expense claim form driven as a user does, on both engines: expense lines typed into the grid,
// checked and stored, the grid always ending in an empty line that takes its other cells only once it has
// a type; loans added only to a saved claim (those another claim took are not offered) and removed from
// the loans' page with the balance shown; the claim's approval settling its loans, its un-audit and
// overrule giving them back to the claim.
#include "ISessionServices.h"
#include "TmhCurrencyEdit.h"
#include "TmhGridView.h"
#include "tstBill.h"
#include "tstBillDriver.h"
#include "tstEdSheet.h"
#include "tstLoan.h"
#include "uChargeBill.h"
#include "uEdRecordPost.h"
#include "ufrmAuditRemark.h"
#include "ufrmDrogOption.h"
#include "ufrmEdCharge.h"
#include "ufrmSelDepUser.h"
#include "ufrmSelRltRc.h"
#include "umhScramble.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using namespace tstsystem;
using tstbill::cur;
using tsted::click;
using tsted::type;
using tstloan::addLoan;
using tstloan::loanRow;

namespace
{

// Reads the amount through Value() and not through the box's text, so checks compare TCurrency
// with TCurrency and do not depend on how the box formats a number.
TCurrency shown(const TmhCurrencyEdit *edit)
{
    return TCurrency::FromVariant(edit->Value());
}

} // namespace

// Shared fixture of the claim tests. The picker is answered from inside the click that opens it,
// so a test talks to it through two fields: picks is filled before the click, offered is read
// after it. The grid helpers work by row index, where 0 is the first line and the last row is the
// empty line.
class ClaimForm : public tsted::TEdFormTest
{
protected:
    // Installs the default answers for dialogs a form opens. The dialog's type decides which
    // branch serves it. A test that hands its own handler to answer() does its own picking, and
    // picks and offered play no part there.
    void Prepare() override
    {
        // The loan picker records what it offers and picks the loans queued in Picks; remarks are typed.
        answer([this](QDialog *d) -> int {
            if (auto *picker = qobject_cast<TfrmSelRltRc *>(d)) {
                // Emptied on every opening, so the list holds the loans of the latest picker only.
                // It also lets a test put a marker in offered beforehand and see from its survival
                // that no picker came up.
                offered.clear();
                // The loop reads IDs from the picker's dataset but clicks in its grid, so it
                // relies on row r being the same loan in both.
                const int field = picker->CDSRc.FieldIndex(QStringLiteral("ID"));
                QTableView *table = picker->gridTvRc->Table();
                for (int r = 0; r < picker->CDSRc.RecordCount(); ++r) {
                    const QString id = picker->CDSRc.RowValue(r, field).toString();
                    offered << id;
                    // Ctrl adds the row to the selection. A plain click would replace it, and of
                    // two queued loans only the last would stay selected.
                    if (picks.contains(id))
                        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                          table->visualRect(table->model()->index(r, 0)).center());
                }
                // The queue serves one picker only: a second one in the same test selects nothing
                // unless picks is filled again.
                picks.clear();
                tstform::click(picker->btnOkBase);
                // Passes on the result the dialog's own OK handling left, not a fixed Accepted, so
                // an OK that the dialog turned down is not reported to the form as accepted.
                return d->result();
            }
            if (auto *remark = qobject_cast<TfrmAuditRemark *>(d)) {
                type(remark->cxm1, QStringLiteral("同意"));
                tstform::click(remark->btnOkBase);
                return d->result();
            }
            // A dialog of another type counts as cancelled, so a test that expects one has to
            // install its own handler.
            return int(QDialog::Rejected);
        });
    }
    // Opens the cell's editor with F2 as the user does; the editor of the cell, or nullptr.
    static QWidget *openCell(TfrmEdCharge &form, int row, const TmhGridColumn *column)
    {
        // Tests use the null result in two ways: as proof that a cell is closed to typing, and as
        // the failure the typing helpers assert on.
        return tstbill::openCellWithKey(form.gridTvDetail, row, column);
    }
    // An expense type typed into the type cell's box, left with Enter.
    static void typeType(TfrmEdCharge &form, int row, const QString &text)
    {
        // The cast turns both a cell that did not open and an editor of another kind into nullptr,
        // so one check covers them. A failing ASSERT leaves only this helper; callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
        auto *combo = qobject_cast<QComboBox *>(openCell(form, row, form.GvColType));
        ASSERT_NE(combo, nullptr);
        QLineEdit *edit = combo->lineEdit();
        // Selects the text already in the box so that the commit below replaces it; otherwise the
        // new type would be inserted into the old one.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // The types are Chinese, which QTest's key clicks cannot produce, so the text arrives as
        // an input method would deliver it.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
        QTest::keyClick(combo, Qt::Key_Return);
        // Runs the events still queued after Enter, so the caller finds the grid and the totals up
        // to date.
        QCoreApplication::processEvents();
    }
    static void typeMoney(TfrmEdCharge &form, int row, const char *text)
    {
        // Amounts are plain digits, so ordinary key clicks do here. As in typeType, a closed cell
        // or another kind of editor fails the assertion.
        auto *edit = qobject_cast<TmhCurrencyEdit *>(openCell(form, row, form.GvColMoney));
        ASSERT_NE(edit, nullptr);
        // Replaces the amount already in the cell; without it the typed digits would be mixed with
        // the old ones.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    static QString cellText(TfrmEdCharge &form, int row, const TmhGridColumn *column)
    {
        // data() without a role gives the display text, so this is what the user sees in the cell
        // and not the stored field value.
        return form.gridTvDetail->Table()->model()->index(row, column->Index()).data().toString();
    }
    // The loans' page shown with a click on its tab, and the loan rows clicked (Ctrl for the further ones).
    static void selectLoans(TfrmEdCharge &form, std::initializer_list<int> rows)
    {
        // The page has to be in front before its rows are clicked: the clicks below go to
        // positions in the grid's viewport, and the assertion stops the helper if the tab did not
        // switch.
        QTabBar *tabs = form.PgEdit->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(form.PgEdit->indexOf(form.pgTabBalanceLoad)).center());
        ASSERT_TRUE(form.gridTvBalance->isVisible());
        QTableView *table = form.gridTvBalance->Table();
        // Starts without a modifier, so the first click drops any earlier selection, and turns to
        // Ctrl after it. Rows {0, 2} end up as exactly those two selected.
        Qt::KeyboardModifiers keys;
        for (const int r : rows) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, keys,
                              table->visualRect(table->model()->index(r, 0)).center());
            keys = Qt::ControlModifier;
        }
    }
    // The loans' menu opened on the loans grid; the item of Action clicked when it is enabled. False when
    // it was not.
    static bool chooseFromLoanMenu(TfrmEdCharge &form, QAction *action)
    {
        // The menu is asked for at the centre of row 0, whichever row is selected, so the grid
        // needs at least one loan.
        QTableView *table = form.gridTvBalance->Table();
        const QPoint at = table->visualRect(table->model()->index(0, 0)).center();
        // The event is sent, not posted, so it has been handled when the menu is looked up on the
        // next lines.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &event);
        auto *menu = form.findChild<QMenu *>(QStringLiteral("pmBalanceLoan"));
        EXPECT_TRUE(menu && menu->isVisible());
        // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a
        // value, so this return is what keeps the code below from using a null menu.
        if (!menu || !menu->isVisible())
            return false;
        // Read while the menu is open and before the click, because the click may change it:
        // removing the last loan leaves nothing more to remove. The returned value is thus the
        // state the user met.
        const bool enabled = action->isEnabled();
        if (enabled)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        // A disabled item is not clicked and would leave the popup open, where it would catch the
        // mouse clicks that follow.
        menu->hide();
        return enabled;
    }
    // Queries the table on every call. A dataset kept from an earlier call does not follow later
    // changes, so tests fetch the row again after each step.
    TClientDataSet claimRow(const QString &id) { return query("select * from s_charge where ID = :P0", {id}); }
    // Counts the whole table, not the claims of one test; the expectations of 0 rely on the test
    // starting without claims.
    int claims() { return int(query("select count(*) as N from s_charge").AsInteger("N")); }
    // A saved claim of one expense line of Money.
    std::unique_ptr<TfrmEdCharge> savedClaim(const char *money)
    {
        // Fills in a topic, one typed line and an amount, then saves. The function returns a
        // value, so a fatal failure in the typing helpers does not stop it; a claim that was not
        // stored shows up in the RecordID check, with the collected messages as explanation.
        auto form = open<TfrmEdCharge>(TChargeBill::SheetID);
        type(form->edtTopic, QStringLiteral("报销"));
        typeType(*form, 0, QStringLiteral("交通费"));
        typeMoney(*form, 0, money);
        click(*form, form->actSave);
        EXPECT_FALSE(form->RecordID.isEmpty()) << boxes.join('|').toStdString();
        // Drops the message of this save, so a test's later checks on boxes see only what its own
        // steps brought up.
        boxes.clear();
        return form;
    }

    // IDs of the loans the next picker is to select. Set it before the click that opens the
    // picker; the handler empties it.
    QStringList picks;
    // IDs the last picker listed, in the dataset's order. Sort both sides before comparing, as
    // that order is not fixed by the tests.
    QStringList offered;
};

// Follows two expense lines from typing through a refused save and a successful one to the stored
// rows and a reopened form. The amounts are 120.5 and 8, so the total must reach 128.5.
TEST_P(ClaimForm, LinesTypedIntoTheGridAreCheckedStoredAndShownAgain)
{
    auto form = open<TfrmEdCharge>(TChargeBill::SheetID);
    EXPECT_EQ(form->cbbBillObjType->currentIndex(), -1);
    // A new claim starts with the empty line alone.
    ASSERT_EQ(form->gridTvDetail->Table()->model()->rowCount(), 1);
    type(form->edtTopic, QStringLiteral("三月差旅"));
    ASSERT_NO_FATAL_FAILURE(typeType(*form, 0, QStringLiteral("交通费")));
    // A type chosen on the empty line adds the next empty line.
    EXPECT_EQ(form->gridTvDetail->Table()->model()->rowCount(), 2);
    ASSERT_NO_FATAL_FAILURE(typeMoney(*form, 0, "120.5"));
    EXPECT_EQ(shown(form->cxcrncydtTotal), cur("120.5"));
    // The balance is loans minus expenses. There is no loan yet, so it is 0 - 120.5 = -120.5; a
    // negative balance means the expenses exceed the loans.
    EXPECT_EQ(shown(form->cxcrncydtBalance), cur("-120.5"));
    auto *summary = qobject_cast<QLineEdit *>(openCell(*form, 0, form->GvColSummary));
    ASSERT_NE(summary, nullptr);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("北京往返"));
    QApplication::sendEvent(summary, &commit);
    QTest::keyClick(summary, Qt::Key_Return);
    QCoreApplication::processEvents();

    // Money without a type is refused with its row, and nothing is stored.
    ASSERT_NO_FATAL_FAILURE(typeMoney(*form, 1, "8"));
    EXPECT_EQ(shown(form->cxcrncydtTotal), cur("120.5")) << "a line without a type does not count";
    click(*form, form->actSave);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("明细第2行，请选择费用类别")});
    // A faulty line holds back the claim's own row too, not just the line.
    EXPECT_EQ(claims(), 0);

    boxes.clear();
    // The 8 typed earlier stayed in the line, so the type alone is enough to bring it into the
    // total: 120.5 + 8 = 128.5. It also turns this line into a real one, and a new empty line
    // follows as the third row.
    ASSERT_NO_FATAL_FAILURE(typeType(*form, 1, QStringLiteral("餐饮费")));
    EXPECT_EQ(form->gridTvDetail->Table()->model()->rowCount(), 3);
    EXPECT_EQ(shown(form->cxcrncydtTotal), cur("128.5"));
    click(*form, form->actSave);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("数据已成功保存")});
    const QString id = form->RecordID;
    const TClientDataSet claim = claimRow(id);
    ASSERT_EQ(claim.RecordCount(), 1);
    EXPECT_EQ(claim.AsCurrency("TotalMoney"), cur("128.5"));
    EXPECT_EQ(claim.AsCurrency("BalanceLoanMoney"), TCurrency(0));
    // The stored balance follows the same rule as the one on screen: 0 of loans minus 128.5.
    EXPECT_EQ(claim.AsCurrency("BalanceMoney"), cur("-128.5"));
    EXPECT_EQ(claim.AsString("Topic"), QStringLiteral("三月差旅"));
    TClientDataSet lines = query("select * from s_charge_detail where MstBillId = :P0 order by Serial", {id});
    ASSERT_EQ(lines.RecordCount(), 2) << "the empty line is not stored";
    // What each stored line must hold, in the order of Serial, which is the order of typing. The
    // second line was given no summary and is stored with an empty one.
    const struct {
        const char *summary, *type, *money;
    } stored[] = {{"北京往返", "交通费", "120.5"}, {"", "餐饮费", "8"}};
    for (const auto &s : stored) {
        EXPECT_EQ(lines.AsString("Summary"), QString::fromUtf8(s.summary));
        // Neither date nor owner was typed: a line takes today's date and the current user by
        // itself. MstBillIdValues carries the claim's code, which ties the line to its claim in
        // readable form.
        EXPECT_EQ(lines.FieldValue("OccurDate").toDateTime().date(), QDate::currentDate());
        EXPECT_EQ(lines.AsString("Type"), QString::fromUtf8(s.type));
        EXPECT_EQ(lines.AsCurrency("Money"), cur(s.money));
        EXPECT_EQ(lines.AsString("MstBillIdValues"), claim.AsString("Code"));
        EXPECT_EQ(lines.AsString("OwnerUserID"), SessionServices()->CurrUser().ID);
        lines.Next();
    }
    // The first form is gone before the claim is opened again, so what is shown next can only come
    // from the stored record.
    form.reset();

    form = open<TfrmEdCharge>(TChargeBill::SheetID, id);
    // Two stored lines plus the empty line that the form adds again on opening.
    ASSERT_EQ(form->gridTvDetail->Table()->model()->rowCount(), 3);
    EXPECT_EQ(cellText(*form, 0, form->GvColType), QStringLiteral("交通费"));
    EXPECT_EQ(cellText(*form, 1, form->GvColType), QStringLiteral("餐饮费"));
    EXPECT_EQ(cellText(*form, 2, form->GvColType), QString());
    EXPECT_EQ(shown(form->cxcrncydtTotal), cur("128.5"));
    EXPECT_EQ(shown(form->cxcrncydtBalance), cur("-128.5"));
}

// Row 1 is used twice, first as the empty line whose cells must stay closed, then with a type,
// when the same cells must open and their values reach the database.
TEST_P(ClaimForm, TheEmptyLinesCellsOpenOnlyOnceItHasATypeAndAreStoredWithIt)
{
    // The detail layout also shows the lines' remark.
    QDomDocument layout;
    ASSERT_TRUE(layout.setContent(QStringLiteral(
        "<GdCol><Summary NodeType=\"-1\"/><Type NodeType=\"-1\"/><Money NodeType=\"-1\"/>"
        "<OccurDate NodeType=\"-1\"/><OwnerUserIDValues NodeType=\"-1\"/><Remark NodeType=\"4\"/></GdCol>")));
    // One updated row proves the line sheet exists. The update and the cache call both come before
    // the form is opened, as the Remark column has to be in the layout when the grid is built.
    ASSERT_EQ(execSql("update s_mdsheet set DetialGridColXml = :P0 where ID = :P1",
                      {SaveXmlToScrambled(layout), TChargeBill::LineSheetID}),
              1);
    SessionServices()->AppCache()->GetDetailGridColXml(TChargeBill::LineSheetID, true, layout);
    // Counts the dialogs that open. Each is cancelled, so the owner of a line stays as it was and
    // only the opening itself is tested.
    int pickerOpened = 0;
    answer([&](QDialog *) {
        ++pickerOpened;
        return int(QDialog::Rejected);
    });
    auto form = open<TfrmEdCharge>(TChargeBill::SheetID);
    const TmhGridColumn *remark = form->gridTvDetail->FindColumnByFieldName(QStringLiteral("Remark"));
    ASSERT_NE(remark, nullptr);
    type(form->edtTopic, QStringLiteral("报销"));
    ASSERT_NO_FATAL_FAILURE(typeType(*form, 0, QStringLiteral("交通费")));
    ASSERT_NO_FATAL_FAILURE(typeMoney(*form, 0, "30"));
    QTableView *table = form->gridTvDetail->Table();
    // The owner is chosen in a dialog, so instead of looking for an editor this presses Enter on
    // the cell and reports whether a dialog came up. The counter is reset on each call, which
    // keeps an earlier opening from being counted again.
    const auto pickOwner = [&](int row) {
        pickerOpened = 0;
        table->setFocus();
        table->setCurrentIndex(table->model()->index(row, form->GvColOwnerUserIdValues->Index()));
        QTest::keyClick(table, Qt::Key_Return);
        return pickerOpened != 0;
    };

    // What is typed on the empty line would be dropped with it on save, which reports success.
    const struct {
        const char *Name;
        const TmhGridColumn *Column;
    } cells[] = {{"summary", form->GvColSummary}, {"date", form->GvColOccurDate}, {"remark", remark}};
    for (const auto &c : cells) {
        QWidget *editor = openCell(*form, 1, c.Column);
        EXPECT_EQ(editor, nullptr) << c.Name;
        // An editor that opened against the expectation is closed with Escape, so one failing cell
        // does not disturb the check of the next.
        if (editor) {
            QTest::keyClick(editor, Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
    }
    EXPECT_FALSE(pickOwner(1)) << "the owner of the empty line";

    // Once the line has a type they are typed and stored with it.
    ASSERT_NO_FATAL_FAILURE(typeType(*form, 1, QStringLiteral("餐饮费")));
    // Row 1 is now a line with a type and row 2 is the new empty line.
    ASSERT_EQ(table->model()->rowCount(), 3);
    auto *summary = qobject_cast<QLineEdit *>(openCell(*form, 1, form->GvColSummary));
    ASSERT_NE(summary, nullptr);
    tstform::typeInto(summary, QStringLiteral("午餐"));
    QTest::keyClick(summary, Qt::Key_Return);
    QCoreApplication::processEvents();
    auto *date = qobject_cast<QDateTimeEdit *>(openCell(*form, 1, form->GvColOccurDate));
    ASSERT_NE(date, nullptr);
    // Steps the date away from its default. The assertion that it differs from today matters: with
    // the default left in place, the stored value would match even if typing had no effect.
    QTest::keyClick(date, Qt::Key_Down);
    // Taken before Enter, while the editor is still there to be read.
    const QDateTime occurred = date->dateTime();
    ASSERT_NE(occurred.date(), QDate::currentDate());
    QTest::keyClick(date, Qt::Key_Return);
    QCoreApplication::processEvents();
    auto *note = qobject_cast<QLineEdit *>(openCell(*form, 1, remark));
    ASSERT_NE(note, nullptr);
    QTest::keyClicks(note, "urgent");
    QTest::keyClick(note, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(typeMoney(*form, 1, "12"));
    EXPECT_TRUE(pickOwner(1)) << "the owner of a line with a type";
    // The restriction belongs to whichever line is empty: the same columns that opened on row 1
    // are closed on row 2.
    for (const auto &c : cells)
        EXPECT_EQ(openCell(*form, 2, c.Column), nullptr) << c.Name << " of the new empty line";

    click(*form, form->actSave);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("数据已成功保存")});
    TClientDataSet lines =
        query("select * from s_charge_detail where MstBillId = :P0 order by Serial", {form->RecordID});
    ASSERT_EQ(lines.RecordCount(), 2);
    // The line filled in above is the second by Serial, so the last of the two.
    lines.Last();
    EXPECT_EQ(lines.AsString("Type"), QStringLiteral("餐饮费"));
    EXPECT_EQ(lines.AsString("Summary"), QStringLiteral("午餐"));
    EXPECT_EQ(lines.FieldValue("OccurDate").toDateTime(), occurred);
    EXPECT_EQ(lines.AsString("Remark"), QStringLiteral("urgent"));
    EXPECT_EQ(lines.AsCurrency("Money"), cur("12"));
}

// Checks both halves of the rule for columns added through the layout: those the claim does not
// take from the user show values but open no editor, and Remark, added the same way, does open.
TEST_P(ClaimForm, ColumnsTheClaimDoesNotStoreAsTypedShowTheirValuesAndOpenNoEditor)
{
    // Beside the remark, the layout shows the system's columns, related fields and a field an
    // administrator added, none of which the claim stores as typed: it stores its own fields only, and
    // writes the code, the modify stamps and the owner's department itself.
    ASSERT_NO_FATAL_FAILURE(tstbill::addLineField(TChargeBill::LineSheetID, "Project", "项目"));
    const QStringList untyped = tstbill::SystemLineColumns + QStringList{QStringLiteral("Project")};
    // Remark is passed in the same list as the untyped fields, so its opening later shows that the
    // field decides, not the fact that the layout added the column.
    ASSERT_NO_FATAL_FAILURE(tstbill::storeDetailLayout(TChargeBill::LineSheetID,
                                                       {QStringLiteral("Summary"), QStringLiteral("Type"),
                                                        QStringLiteral("Money"), QStringLiteral("OccurDate"),
                                                        QStringLiteral("OwnerUserIDValues")},
                                                       QStringList{QStringLiteral("Remark")} + untyped));
    auto form = open<TfrmEdCharge>(TChargeBill::SheetID);
    type(form->edtTopic, QStringLiteral("报销"));
    ASSERT_NO_FATAL_FAILURE(typeType(*form, 0, QStringLiteral("交通费")));
    ASSERT_NO_FATAL_FAILURE(typeMoney(*form, 0, "30"));
    const TmhGridView *grid = form->gridTvDetail;

    for (const QString &field : untyped) {
        const TmhGridColumn *column = grid->FindColumnByFieldName(field);
        ASSERT_NE(column, nullptr) << field.toStdString();
        QWidget *editor = openCell(*form, 0, column);
        // EXPECT lets the loop go on to the remaining fields. If an editor did open, "typed" is
        // entered there, and the check on the stored line further down tells whether it got
        // through.
        EXPECT_EQ(editor, nullptr) << field.toStdString();
        // Typed there, the value would be dropped or written over by a save that reports success.
        tstbill::typeIntoCell(editor, "typed");
    }
    // The cells still show the line's values.
    EXPECT_EQ(cellText(*form, 0, grid->FindColumnByFieldName(QStringLiteral("OwnerOrgIDValues"))),
              user.OrgName);
    // The claim has not been saved yet, so the line has its creator and department from the moment
    // it exists in the grid.
    EXPECT_EQ(cellText(*form, 0, grid->FindColumnByFieldName(QStringLiteral("RcCreateUserIdValues"))),
              user.Name);
    QWidget *remark = openCell(*form, 0, grid->FindColumnByFieldName(QStringLiteral("Remark")));
    ASSERT_NE(qobject_cast<QLineEdit *>(remark), nullptr);
    tstbill::typeIntoCell(remark, "urgent");

    click(*form, form->actSave);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("数据已成功保存")});
    const TClientDataSet line =
        query("select * from s_charge_detail where MstBillId = :P0 order by Serial", {form->RecordID});
    ASSERT_EQ(line.RecordCount(), 1);
    EXPECT_EQ(line.AsString("Remark"), QStringLiteral("urgent"));
    for (const QString &field : untyped)
        EXPECT_NE(line.AsString(field), QStringLiteral("typed")) << field.toStdString();
    // These columns are stored with the values the claim writes itself: its code, the user who
    // modified the line last, and the owner's department as name and ID. Project, which the claim
    // does not store, stays empty.
    EXPECT_EQ(line.AsString("MstBillIdValues"), form->edtCode->text());
    EXPECT_EQ(line.AsString("RcLastModifyUserIDValues"), user.Name);
    EXPECT_EQ(line.AsString("OwnerOrgIDValues"), user.OrgName);
    EXPECT_EQ(line.AsString("OwnerOrgID"), user.OrgID);
    EXPECT_EQ(line.AsString("Project"), QString());
}

// Runs one claim of 50 through linking two loans and removing them one by one, comparing the form,
// the loan rows and the claim row after each step.
TEST_P(ClaimForm, OfferedLoansAreLinkedAndRemovedWithTheBalanceShown)
{
    const QString first = addLoan("300");
    const QString second = addLoan("200");
    // The claim that took this loan is only a fresh ID; no claim row stands behind it, as the
    // count of 0 below confirms.
    const QString taken = addLoan("500", "审核通过", "核销审核中", TEdRecordPost::NewRecordID());
    addLoan("100", "未提交");
    auto form = open<TfrmEdCharge>(TChargeBill::SheetID);
    type(form->edtTopic, QStringLiteral("报销"));
    ASSERT_NO_FATAL_FAILURE(typeType(*form, 0, QStringLiteral("交通费")));
    ASSERT_NO_FATAL_FAILURE(typeMoney(*form, 0, "50"));

    // A new claim is saved first; Cancel on the question leaves it unsaved.
    SetMsgBoxHook([this](QWidget *, const QString &, const QString &text, int, QMessageBox::StandardButtons) {
        // Records the question and answers Cancel, which must end the whole action: no record ID,
        // no claim row.
        boxes << text;
        return int(QMessageBox::Cancel);
    });
    click(*form, form->actAddBalanceLoan);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("核销借支前需保存报销单，点确定保存报销单，点取消放弃操作")});
    EXPECT_TRUE(form->RecordID.isEmpty());
    EXPECT_EQ(claims(), 0);

    // From here on the same question is answered so that the claim is saved, as the RecordID check
    // below shows.
    keepBoxes();
    boxes.clear();
    // Has to be set before the click, because the picker opens and closes within it.
    picks = {first, second};
    click(*form, form->actAddBalanceLoan);
    const QString id = form->RecordID;
    ASSERT_FALSE(id.isEmpty()) << boxes.join('|').toStdString();
    // Both lists are sorted because the IDs are generated and the picker's order is of no interest
    // here.
    offered.sort();
    QStringList open = {first, second};
    open.sort();
    EXPECT_EQ(offered, open) << "a loan another claim took, or not approved, is not offered";
    for (const QString &loan : {first, second}) {
        // Linking writes two things to the loan, its state and the ID of the claim that holds it.
        EXPECT_EQ(loanRow(loan).AsString("BalanceState"), QStringLiteral("核销审核中"));
        EXPECT_EQ(loanRow(loan).AsString("BalanceChargeBillID"), id);
    }
    EXPECT_NE(loanRow(taken).AsString("BalanceChargeBillID"), id);
    EXPECT_EQ(form->gridTvBalance->Table()->model()->rowCount(), 2);
    EXPECT_EQ(shown(form->cxcrncydtLoan), cur("500"));
    EXPECT_EQ(shown(form->cxcrncydtSumLoan), cur("500"));
    // Loans 300 + 200 = 500, minus the expense of 50, gives 450; the loans now exceed the
    // expenses, so the sign is positive.
    EXPECT_EQ(shown(form->cxcrncydtBalance), cur("450"));
    TClientDataSet claim = claimRow(id);
    // Linking also updates the claim's own row, with no further click on Save: the protection
    // flag, the loan sum and the balance.
    EXPECT_EQ(claim.AsInteger("Protected"), 1);
    EXPECT_EQ(claim.AsCurrency("BalanceLoanMoney"), cur("500"));
    EXPECT_EQ(claim.AsCurrency("BalanceMoney"), cur("450"));

    // The first loan removed through the loans' menu: open again, and the claim's money follows.
    ASSERT_NO_FATAL_FAILURE(selectLoans(*form, {0}));
    // Which loan stands in row 0 is not fixed, so its ID is read from the form's dataset, and
    // before the removal, since the row is gone afterwards. The other loan is the one kept.
    const QString removed = form->Charge().Loans().RowValue(0, form->Charge().Loans().FieldIndex("ID")).toString();
    const QString kept = removed == first ? second : first;
    ASSERT_TRUE(chooseFromLoanMenu(*form, form->actRemoveLoan));
    EXPECT_EQ(loanRow(removed).AsString("BalanceState"), QStringLiteral("未核销"));
    EXPECT_EQ(loanRow(removed).AsString("BalanceChargeBillID"), QString());
    // Either 300 or 200, depending on which loan was removed, so the balance is 250 or 150.
    const TCurrency left = loanRow(kept).AsCurrency("TotalMoney");
    EXPECT_EQ(form->gridTvBalance->Table()->model()->rowCount(), 1);
    EXPECT_EQ(shown(form->cxcrncydtLoan), left);
    EXPECT_EQ(shown(form->cxcrncydtBalance), left - cur("50"));
    claim = claimRow(id);
    // One linked loan is enough to keep the claim protected.
    EXPECT_EQ(claim.AsInteger("Protected"), 1);
    EXPECT_EQ(claim.AsCurrency("BalanceLoanMoney"), left);

    // The last one removed: the claim is no longer protected.
    ASSERT_NO_FATAL_FAILURE(selectLoans(*form, {0}));
    ASSERT_TRUE(chooseFromLoanMenu(*form, form->actRemoveLoan));
    EXPECT_EQ(loanRow(kept).AsString("BalanceState"), QStringLiteral("未核销"));
    EXPECT_EQ(form->gridTvBalance->Table()->model()->rowCount(), 0);
    EXPECT_EQ(shown(form->cxcrncydtLoan), TCurrency(0));
    // With no loan left the balance is back to 0 - 50 = -50.
    EXPECT_EQ(shown(form->cxcrncydtBalance), cur("-50"));
    claim = claimRow(id);
    EXPECT_EQ(claim.AsInteger("Protected"), 0);
    EXPECT_EQ(claim.AsCurrency("BalanceMoney"), cur("-50"));
    // The one message is the question asked before the claim was saved. Neither that save, nor the
    // linking, nor the two removals brought up another.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("核销借支前需保存报销单，点确定保存报销单，点取消放弃操作")});
}

// The claim has a topic but no expense line, so the save that must come before linking is refused,
// and the action has to stop there.
TEST_P(ClaimForm, ANewClaimThatCannotBeSavedOpensNoLoanPicker)
{
    addLoan("300");
    auto form = open<TfrmEdCharge>(TChargeBill::SheetID);
    type(form->edtTopic, QStringLiteral("报销"));
    // A marker: the default handler empties offered as soon as a picker opens, so the value
    // survives only if none did.
    offered = {QStringLiteral("none")};
    click(*form, form->actAddBalanceLoan);
    // The order shows the path: first the question, then the refusal of the save for the missing
    // amount.
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("核销借支前需保存报销单，点确定保存报销单，点取消放弃操作"),
                                  QStringLiteral("请输入费用报销金额")}));
    EXPECT_EQ(offered, QStringList{QStringLiteral("none")}) << "the picker was opened";
    EXPECT_EQ(claims(), 0);
}

// Takes a claim with one loan through submission, approval, un-audit and overrule, and checks
// after each what happens to the loan and whether the claim's loans may be changed.
TEST_P(ClaimForm, ApprovalSettlesTheLoansAndUnauditOrOverruleGivesThemBack)
{
    const QString loan = addLoan("300");
    auto form = savedClaim("120");
    picks = {loan};
    click(*form, form->actAddBalanceLoan);
    ASSERT_EQ(loanRow(loan).AsString("BalanceState"), QStringLiteral("核销审核中"));

    click(*form, form->actPutAudit);
    ASSERT_EQ(form->CurrentAuditState, asWaiting) << boxes.join('|').toStdString();
    EXPECT_FALSE(form->actAddBalanceLoan->isEnabled());
    // The loan is selected first, so a disabled Remove item cannot be put down to an empty
    // selection.
    ASSERT_NO_FATAL_FAILURE(selectLoans(*form, {0}));
    EXPECT_FALSE(chooseFromLoanMenu(*form, form->actRemoveLoan)) << "a submitted claim keeps its loans";

    // Each step: the claim's state, its loan's state, whether it stays protected, and whether loans can be
    // added again.
    const struct {
        // A pointer to member, because the table is written without a form; (*form).*(s.action)
        // below picks the action from the form under test. The rows depend on their order: each
        // step starts from the state the previous one left, waiting to passed, back to waiting,
        // then overruled.
        QAction *TfrmAuditBase::*action;
        quint8 state;
        const char *loanState;
        int protectedFlag;
        bool loansOpen;
    } steps[] = {
        {&TfrmAuditBase::actPassAudit, asPassed, "已核销", 1, false},
        {&TfrmAuditBase::actUnAudit, asWaiting, "核销审核中", 1, false},
        {&TfrmAuditBase::actOverrule, asOverruled, "核销审核中", 1, true},
    };
    for (const auto &s : steps) {
        QAction *action = (*form).*(s.action);
        const std::string name = action->text().toStdString();
        click(*form, action);
        EXPECT_EQ(form->CurrentAuditState, s.state) << name;
        EXPECT_EQ(loanRow(loan).AsString("BalanceState"), QString::fromUtf8(s.loanState)) << name;
        // The loan is checked in the table and in the form's own dataset, so a form that keeps
        // showing the old state fails as well.
        EXPECT_EQ(form->Charge().Loans().AsString("BalanceState"), QString::fromUtf8(s.loanState)) << name;
        EXPECT_EQ(claimRow(form->RecordID).AsInteger("Protected"), s.protectedFlag) << name;
        // Un-audit leads back to waiting, where loans stay locked. Only the overruled claim takes
        // loans again, while its present loan remains linked and the claim protected.
        EXPECT_EQ(form->actAddBalanceLoan->isEnabled(), s.loansOpen) << name;
    }
    // None of the steps, submission included, showed a message box; the remarks are asked for in a
    // dialog, which the handler answers.
    EXPECT_EQ(boxes, QStringList());
}

// No topic is typed, since this claim is never saved; only the grid and the totals are looked at.
TEST_P(ClaimForm, OnlyATypedLineIsDeletedFromTheMenuAndTheEmptyLineStays)
{
    auto form = open<TfrmEdCharge>(TChargeBill::SheetID);
    ASSERT_NO_FATAL_FAILURE(typeType(*form, 0, QStringLiteral("交通费")));
    ASSERT_NO_FATAL_FAILURE(typeMoney(*form, 0, "30"));
    ASSERT_NO_FATAL_FAILURE(typeType(*form, 1, QStringLiteral("住宿费")));
    ASSERT_NO_FATAL_FAILURE(typeMoney(*form, 1, "200"));
    QTableView *table = form->gridTvDetail->Table();
    // Clicks the row first, so it is the current one when the menu opens, then asks for the menu
    // at the same spot. Returns whether the menu is showing.
    const auto rightClick = [&](int row) {
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                                table->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(table->viewport(), &event);
        return form->pmBillBase->isVisible();
    };
    // Rows 0 and 1 have types, so row 2 is the empty line.
    ASSERT_TRUE(rightClick(2));
    EXPECT_FALSE(form->actDeleteDetail->isEnabled()) << "the empty line is not deleted";
    // The open popup would catch the click on the next row.
    form->pmBillBase->hide();
    ASSERT_TRUE(rightClick(0));
    ASSERT_TRUE(form->actDeleteDetail->isEnabled());
    QTest::mouseClick(form->pmBillBase, Qt::LeftButton, {},
                      form->pmBillBase->actionGeometry(form->actDeleteDetail).center());
    // Three rows become two: the second line moves up to row 0 and the empty line stays last. The
    // total drops from 230 to 200.
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(cellText(*form, 0, form->GvColType), QStringLiteral("住宿费"));
    EXPECT_EQ(cellText(*form, 1, form->GvColType), QString());
    EXPECT_EQ(shown(form->cxcrncydtTotal), cur("200"));
    EXPECT_EQ(shown(form->cxcrncydtBalance), cur("-200"));
}

TEST_P(ClaimForm, TheTypeCellsButtonEditsTheExpenseTypes)
{
    // Adds an expense type in the option dialog: New creates an entry and Rename opens it for
    // typing.
    answer([](QDialog *d) -> int {
        auto *types = qobject_cast<TfrmDrogOption *>(d);
        EXPECT_NE(types, nullptr);
        if (!types)
            return int(QDialog::Rejected);
        tstform::click(types->btnNew);
        tstform::click(types->btnRename);
        // The entry's editor is found as the widget that has the focus after Rename, so the
        // dialog's window must be able to take it.
        QWidget *editor = QApplication::focusWidget();
        EXPECT_NE(editor, nullptr);
        if (editor) {
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("培训费"));
            QApplication::sendEvent(editor, &commit);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        tstform::click(types->btnOkBase);
        return d->result();
    });
    auto form = open<TfrmEdCharge>(TChargeBill::SheetID);
    // The type cell is the one that opens on the empty line, so no line has to be prepared.
    auto *combo = qobject_cast<QComboBox *>(openCell(*form, 0, form->GvColType));
    ASSERT_NE(combo, nullptr);
    // The starting point: the new type is missing and a known one is present. Without the first
    // check, finding the type later would prove nothing.
    EXPECT_EQ(combo->findText(QStringLiteral("培训费")), -1);
    EXPECT_NE(combo->findText(QStringLiteral("交通费")), -1);
    // The button sits inside the line edit of the combo box, so it is looked for among that
    // widget's children.
    auto *button = combo->lineEdit()->findChild<QToolButton *>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    // Asks the sheet for its types, which shows that the new one went beyond the open editor's
    // list.
    EXPECT_TRUE(TChargeBill::TypeItems(*form->DetailSheet).contains(QStringLiteral("培训费")));
    // The cell is opened anew and the pointer replaced: the earlier editor may have closed while
    // the dialog was up, and the list to check is the one a fresh editor offers.
    combo = qobject_cast<QComboBox *>(openCell(*form, 0, form->GvColType));
    ASSERT_NE(combo, nullptr);
    EXPECT_NE(combo->findText(QStringLiteral("培训费")), -1);
}

// Gives one line to a colleague and checks that the line is stored under that user, while the
// claim keeps its own owner.
TEST_P(ClaimForm, ALinesOwnerIsPickedAndStoredWithIt)
{
    ASSERT_NO_FATAL_FAILURE(addColleague());
    answer([&](QDialog *d) -> int {
        auto *picker = qobject_cast<TfrmSelDepUser *>(d);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return int(QDialog::Rejected);
        return tstform::pickUser(picker, user.OrgName, QStringLiteral("张三"));
    });
    auto form = open<TfrmEdCharge>(TChargeBill::SheetID);
    type(form->edtTopic, QStringLiteral("报销"));
    ASSERT_NO_FATAL_FAILURE(typeType(*form, 0, QStringLiteral("交通费")));
    ASSERT_NO_FATAL_FAILURE(typeMoney(*form, 0, "30"));
    // Before picking, the line belongs to the current user, so the change seen below comes from
    // the picker.
    EXPECT_EQ(cellText(*form, 0, form->GvColOwnerUserIdValues), user.Name);
    // Enter on the owner's cell opens the user picker.
    QTableView *table = form->gridTvDetail->Table();
    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, form->GvColOwnerUserIdValues->Index()));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(cellText(*form, 0, form->GvColOwnerUserIdValues), QStringLiteral("张三"));
    click(*form, form->actSave);
    ASSERT_EQ(boxes, QStringList{QStringLiteral("数据已成功保存")});
    const TClientDataSet line =
        query("select * from s_charge_detail where MstBillId = :P0", {form->RecordID});
    ASSERT_EQ(line.RecordCount(), 1);
    // The owner is stored as an ID together with the names of user and department. The department
    // is the current user's because the colleague was picked from under it.
    EXPECT_EQ(line.AsString("OwnerUserID"), colleague);
    EXPECT_EQ(line.AsString("OwnerUserIDValues"), QStringLiteral("张三"));
    EXPECT_EQ(line.AsString("OwnerOrgIdValues"), user.OrgName);
    // The claim itself stays the proposer's.
    EXPECT_EQ(claimRow(form->RecordID).AsString("OwnerUserID"), user.ID);
}

// Plays out two claims reaching for the same loan, then opens the claim again to see that only the
// loan it really got is there.
TEST_P(ClaimForm, ALoanAnotherClaimTookWhileThePickerWasOpenIsNotAddedAndAReopenedClaimShowsItsLoans)
{
    const QString lost = addLoan("300");
    const QString won = addLoan("200");
    // Stands for the other user's claim; only its ID is needed.
    const QString other = TEdRecordPost::NewRecordID();
    auto form = savedClaim("50");
    // Both picked, while another user's claim links the first one.
    answer([&](QDialog *d) -> int {
        auto *picker = qobject_cast<TfrmSelRltRc *>(d);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return int(QDialog::Rejected);
        QTableView *table = picker->gridTvRc->Table();
        for (int r = 0; r < picker->CDSRc.RecordCount(); ++r)
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              table->visualRect(table->model()->index(r, 0)).center());
        // Runs after the rows were selected and before OK, so the picker's list is out of date
        // when it is confirmed. The linking therefore has to go by the loan's state at the time of
        // writing, not by what the picker showed.
        EXPECT_EQ(execSql("update s_loan set BalanceState = '核销审核中', BalanceChargeBillID = :P0 where ID = :P1",
                          {other, lost}),
                  1);
        tstform::click(picker->btnOkBase);
        return d->result();
    });
    click(*form, form->actAddBalanceLoan);
    const QString id = form->RecordID;
    EXPECT_EQ(loanRow(lost).AsString("BalanceChargeBillID"), other);
    EXPECT_EQ(loanRow(won).AsString("BalanceChargeBillID"), id);
    EXPECT_EQ(form->gridTvBalance->Table()->model()->rowCount(), 1);
    // Only the loan that was linked counts: 200, not the 500 that were selected.
    EXPECT_EQ(shown(form->cxcrncydtLoan), cur("200"));
    EXPECT_EQ(claimRow(id).AsCurrency("BalanceLoanMoney"), cur("200"));
    // The loan that was lost is left out without a message.
    EXPECT_EQ(boxes, QStringList());
    form.reset();

    form = open<TfrmEdCharge>(TChargeBill::SheetID, id);
    ASSERT_EQ(form->gridTvBalance->Table()->model()->rowCount(), 1);
    // Read from the dataset's current record, which is unambiguous with a single loan.
    EXPECT_EQ(form->Charge().Loans().AsString("ID"), won);
    EXPECT_EQ(shown(form->cxcrncydtLoan), cur("200"));
    EXPECT_EQ(shown(form->cxcrncydtSumLoan), cur("200"));
    EXPECT_EQ(shown(form->cxcrncydtTotal), cur("50"));
    // Loan 200 minus expense 50. The loan sums and the balance are worked out again on opening,
    // with nothing clicked.
    EXPECT_EQ(shown(form->cxcrncydtBalance), cur("150"));
    EXPECT_TRUE(form->actAddBalanceLoan->isEnabled());
}

// Runs each test of the fixture once on each of the two backends. A new TEST_P of ClaimForm is
// picked up here without being listed, so it has to hold on both.
INSTANTIATE_TEST_SUITE_P(, ClaimForm, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
