// The plan forms and the loan form driven as a user does, on both engines: a plan typed, checked and
// stored with its participants from the picker, its approval showing the completion and the state and its
// un-audit resetting them, the plan object's sheet and records; a loan typed and stored, and the actions an
// approved and a settled loan open.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCurrencyEdit.h"
#include "TmhDateTimeEdit.h"
#include "TmhGridView.h"
#include "UfrmEdGatheringPlan.h"
#include "tstBill.h"
#include "tstEdSheet.h"
#include "tstLoan.h"
#include "tstSheets.h"
#include "uChargeBill.h"
#include "uEdRecordPost.h"
#include "uGridHd.h"
#include "uIdLists.h"
#include "ufrmAuditRemark.h"
#include "ufrmEdLoan.h"
#include "ufrmEdSellPlan.h"
#include "ufrmSelDepUser.h"
#include "ufrmSelRltRc.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using namespace tstsystem;
using namespace tstsheets;
using tstbill::cur;
using tsted::click;
using tsted::type;
using tstloan::addLoan;
using tstloan::loanRow;

namespace
{

// Relies on a naming rule: an edit named X owns a child action named XButton. The lookup gives
// null for an edit without one, so this is only for edits that have such a button.
void triggerButton(QLineEdit *edit)
{
    edit->findChild<QAction *>(edit->objectName() + QStringLiteral("Button"))->trigger();
}

} // namespace

// Holds the dialog answers and the row helpers for both suites below. The answers are installed
// once in Prepare, and a test may put its own in their place.
class PlanForms : public tsted::TEdFormTest
{
protected:
    void Prepare() override
    {
        // The remark of each audit step, and the pickers answered by ticking the administrator.
        answer([this](QDialog *d) {
            // The class name is logged before the dialog is answered, so a test can check which
            // dialogs opened and in what order.
            dialogs << d->metaObject()->className();
            if (auto *remark = qobject_cast<TfrmAuditRemark *>(d)) {
                type(remark->cxm1, QStringLiteral("ok"));
                tstform::click(remark->btnOkBase);
            } else if (auto *users = qobject_cast<TfrmSelDepUser *>(d)) {
                // Column 1 of the user list holds the display name that is searched for.
                QTreeWidgetItem *admin = tstform::findItem(users->cklstUser, QStringLiteral("系统管理员"), 1);
                EXPECT_NE(admin, nullptr);
                if (admin)
                    tstform::tickBox(users->cklstUser, admin);
                // OK is pressed even when the user was not found, so the modal dialog closes and
                // the test can fail normally.
                tstform::click(users->btnOkBase);
            } else {
                // A dialog the script does not know is rejected, which keeps a modal loop from
                // waiting for input that never comes.
                d->reject();
            }
            return d->result();
        });
    }
    // Adds an approved receipt of the logged-in user for the given moment, inserted straight into
    // the table. The code SK1 is fixed, and the owner is the same user the participant picker
    // ticks, which lets a plan count the money.
    void addGathering(const QString &date, const char *money)
    {
        ASSERT_EQ(
            execSql(
                "insert into s_gathering (ID, Code, OccurDate, OccurMoney, OwnerUserID, OwnerOrgID, "
                "MstRcMdSheetID, MstRCID, AuditState) values (:P0, 'SK1', :P1, :P2, :P3, :P4, :P5, "
                "'{0B1D5A00-0000-4000-8000-0000000000E1}', '审核通过')",
                {TEdRecordPost::NewRecordID(), date, cur(money).ToVariant(), user.ID, user.OrgID, Customers}),
            1);
    }
    // A new plan on the form: topic, the administrator as participant, money and period.
    void fill(TfrmEdMoneyPlan &form, const char *money, const QDate &begin, const QDate &end)
    {
        type(form.edtTopic, QStringLiteral("年度收款"));
        // Opens the user picker, which the answers from Prepare complete. A test that has replaced
        // those answers cannot count on this helper for its participant.
        triggerButton(form.btnEdtInObjs);
        type(form.crdtPlanMoney, QString::fromLatin1(money));
        type(form.dtBeginData, begin.toString("yyyy-MM-dd"));
        type(form.dtEndDate, end.toString("yyyy-MM-dd"));
    }
    // Reads the stored row, so a test compares what was written and not what the form shows.
    TClientDataSet planRow(const QString &id)
    {
        return query("select * from s_gatheringplan where ID = :P0", {id});
    }
    // Class names of the dialogs answered so far, oldest first.
    QStringList dialogs;
};

TEST_P(PlanForms, ANewPlanIsCheckedAndStoredWithItsParticipants)
{
    // Opened without a record ID, the form starts a new plan; the checks below are its defaults.
    auto form = open<TfrmEdGatheringPlan>(GatheringPlans);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("新增收款计划"));
    EXPECT_EQ(form->lblPlanState->text(), QStringLiteral("未开始"));
    EXPECT_EQ(form->btnEdtPlanObj->text(), QStringLiteral("全部"));
    // With all objects chosen there is no record to pick, so the object edit is disabled.
    EXPECT_FALSE(form->btnEdtPlanObj->isEnabled());
    EXPECT_EQ(form->btnEdtInObjs->placeholderText(), QStringLiteral("请选择参与人员"));
    EXPECT_EQ(form->btnEdtProposer->text(), QStringLiteral("系统管理员"));

    // 0.5 is refused with the money message. RecordID stays empty because nothing was stored.
    fill(*form, "0.5", QDate(2026, 1, 1), QDate(2026, 12, 31));
    EXPECT_EQ(form->btnEdtInObjs->text(), QStringLiteral("系统管理员"));
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("TfrmSelDepUser")});
    click(*form, form->actSave);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("计划金额必须大于0")});
    EXPECT_TRUE(form->RecordID.isEmpty());

    type(form->crdtPlanMoney, QStringLiteral("5000"));
    // The open amount follows the typing before any save: with nothing received, 5000 less 0 is
    // 5000.
    EXPECT_EQ(form->crdtNotBalanceMoney->Value().value<TCurrency>(), cur("5000"));
    click(*form, form->actSave);
    EXPECT_EQ(boxes.last(), QStringLiteral("数据已成功保存"));
    // The save fills RecordID, and the row below is read by it, so the test stops if it is
    // missing.
    ASSERT_FALSE(form->RecordID.isEmpty());
    const TClientDataSet row = planRow(form->RecordID);
    EXPECT_EQ(row.AsString("Topic"), QStringLiteral("年度收款"));
    EXPECT_EQ(row.AsString("PlanType"), QStringLiteral("人员计划"));
    // The IDs are kept in a stored form of their own, so they are parsed before the comparison;
    // the names are in a second column beside them.
    EXPECT_EQ(idlists::ParseStoredIds(row.AsString("PlanInUserIDs"), QString()), QStringList{AdminId});
    EXPECT_EQ(row.AsString("PlanInUserIDsValues"), QStringLiteral("系统管理员"));
    EXPECT_EQ(row.AsCurrency("PlanMoney"), cur("5000"));
    EXPECT_EQ(row.AsCurrency("NotBalanceMoney"), cur("5000"));
    EXPECT_EQ(row.AsString("OwnerUserID"), AdminId);
    // Only the prefix is checked, as the rest of the code is given when the plan is saved.
    EXPECT_TRUE(row.AsString("Code").startsWith(QStringLiteral("SKJH")))
        << row.AsString("Code").toStdString();
    EXPECT_EQ(row.FieldValue("EndDate").toDate(), QDate(2026, 12, 31));
}

TEST_P(PlanForms, ADepartmentPlanWantsItsDepartments)
{
    auto form = open<TfrmEdGatheringPlan>(GatheringPlans);
    fill(*form, "100", QDate(2026, 1, 1), QDate(2026, 12, 31));
    form->cbbPlanType->setFocus();
    // One step down goes from the staff plan, the default, to the department plan.
    QTest::keyClick(form->cbbPlanType, Qt::Key_Down);
    EXPECT_EQ(form->cbbPlanType->currentText(), QStringLiteral("部门计划"));
    // The user picked by fill does not fit a department plan, so changing the type empties the
    // participants.
    EXPECT_TRUE(form->btnEdtInObjs->text().isEmpty());
    EXPECT_EQ(form->btnEdtInObjs->placeholderText(), QStringLiteral("请选择参与部门"));
    click(*form, form->actSave);
    // Money and period are valid here, so the missing department is the one message left to
    // appear.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("请选择部门计划")});
}

TEST_P(PlanForms, ThePlanObjectIsASheetOrItsRecords)
{
    auto form = open<TfrmEdSellPlan>(SellPlans);
    const int customers = form->cbbPlanObjType->findData(Customers);
    // Index 0 is the entry for all objects and -1 means not found, so a real sheet lies above 0.
    ASSERT_GT(customers, 0);
    form->cbbPlanObjType->setCurrentIndex(customers);
    EXPECT_TRUE(form->btnEdtPlanObj->isEnabled());
    EXPECT_EQ(form->btnEdtPlanObj->text(), QStringLiteral("全部客户"));
    // Sets a record directly, without the picker, to have something that the Delete key can clear.
    form->Plan().SetObject(QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000E1}"),
                           QStringLiteral("东方公司"));
    form->btnEdtPlanObj->setFocus();
    // Delete removes the record but keeps the sheet: the text falls back to all customers, and
    // ObjectSheetID is unchanged.
    QTest::keyClick(form->btnEdtPlanObj, Qt::Key_Delete);
    EXPECT_EQ(form->btnEdtPlanObj->text(), QStringLiteral("全部客户"));
    EXPECT_TRUE(form->Plan().ObjectID().isEmpty());
    EXPECT_EQ(form->Plan().ObjectSheetID(), Customers);
    form->cbbPlanObjType->setCurrentIndex(0);
    EXPECT_EQ(form->btnEdtPlanObj->text(), QStringLiteral("全部"));
    // With no sheet chosen there is nothing to list records from, so the button answers with a
    // message.
    triggerButton(form->btnEdtPlanObj);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("请先选择计划对象")});
}

TEST_P(PlanForms, OnlyActiveGoodsAreOfferedAsThePlansObject)
{
    // The goods rows need the record identifier of their sheet, so it is read from the cached
    // sheet and not written out here.
    const QString goodsKind =
        SessionServices()->AppCache()->GetMdSheet(TGridHd::GoodsSheetID, false)->GetRcIdentifier();
    const QString pen = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000A1}");
    // The two goods differ in ID, name and Actived only, so the active flag alone decides which
    // one is offered. P1 fills both Code and Name.
    for (const auto &[id, name, active] :
         {std::tuple{pen, "钢笔", 1}, std::tuple{QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000A2}"), "墨水", 0}})
        ASSERT_EQ(execSql("insert into s_goods (ID, Code, Name, Actived, RcIdentifier, OwnerUserID, OwnerOrgID, "
                          "RcRule) values (:P0, :P1, :P1, :P2, :P3, :P4, :P5, 2)",
                          {id, QString::fromUtf8(name), active, goodsKind, user.ID, user.OrgID}),
                  1);
    // Goods made a sales object by the administrator.
    ASSERT_EQ(execSql("update s_mdsheet set IsSellObj = 1 where ID = :P0", {TGridHd::GoodsSheetID}), 1);
    // Opened only after the goods sheet has been marked, so that its object types can include
    // goods.
    auto form = open<TfrmEdSellPlan>(SellPlans);
    const int goods = form->cbbPlanObjType->findData(TGridHd::GoodsSheetID);
    ASSERT_GT(goods, 0);
    form->cbbPlanObjType->setCurrentIndex(goods);
    QStringList offered;
    // Replaces the answers from Prepare, which would have rejected this record picker.
    answer([&](QDialog *d) -> int {
        auto *picker = qobject_cast<TfrmSelRltRc *>(d);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return int(QDialog::Rejected);
        const int field = picker->CDSRc.FieldIndex(QStringLiteral("ID"));
        // The IDs are taken from the picker's data and not from the visible cells, so the list
        // holds all the records it offers.
        for (int r = 0; r < picker->CDSRc.RecordCount(); ++r)
            offered << picker->CDSRc.RowValue(r, field).toString();
        QTableView *table = picker->gridTvRc->Table();
        // The first row is picked with the mouse; visualRect is in viewport coordinates, so the
        // click goes to the viewport.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(0, 0)).center());
        tstform::click(picker->btnOkBase);
        return d->result();
    });
    triggerButton(form->btnEdtPlanObj);
    EXPECT_EQ(boxes, QStringList());
    // The button returns after the picker has closed, so the list is complete here. The inactive
    // ink is absent from it.
    EXPECT_EQ(offered, QStringList{pen});
    EXPECT_EQ(form->btnEdtPlanObj->text(), QStringLiteral("钢笔"));
}

TEST_P(PlanForms, ApprovalShowsTheCompletionAndUnauditResetsIt)
{
    const QDate today = QDate::currentDate();
    // The receipt falls at 20:00 on the plan's last day. The end date carries no time, so the sum
    // below shows that the whole day counts. The wrapper stops the test if the insert fails, which
    // an assertion inside the helper cannot do.
    ASSERT_NO_FATAL_FAILURE(addGathering(today.toString("yyyy-MM-dd 20:00:00"), "3700"));
    auto form = open<TfrmEdGatheringPlan>(GatheringPlans);
    fill(*form, "3000", today.addDays(-5), today);
    // The plan was not saved before. Putting it to audit is the first action on the form, and the
    // row is found by RecordID afterwards.
    click(*form, form->actPutAudit);
    ASSERT_EQ(form->CurrentAuditState, asWaiting) << boxes.join('|').toStdString();
    EXPECT_EQ(form->lblAuditState->text(), QStringLiteral("等待审核"));
    click(*form, form->actPassAudit);
    ASSERT_EQ(form->CurrentAuditState, asPassed) << boxes.join('|').toStdString();
    EXPECT_EQ(form->lblPlanState->text(), QStringLiteral("已完成"));
    EXPECT_EQ(form->crdtBalanceMoney->Value().value<TCurrency>(), cur("3700"));
    // 3000 planned less 3700 received gives -700: the open amount goes below zero and is not cut
    // off there.
    EXPECT_EQ(form->crdtNotBalanceMoney->Value().value<TCurrency>(), cur("-700"));
    // 3700 / 3000 is 1.2333, shown as 123.33%.
    EXPECT_EQ(form->cxprgrsbrPercent->text(), QStringLiteral("123.33%"));
    // The bar's maximum is 10000 while nothing is received, as the reset below shows. A completion
    // above the plan raises it, and the value fills the bar to its new end.
    EXPECT_GT(form->cxprgrsbrPercent->maximum(), 10000);
    EXPECT_EQ(form->cxprgrsbrPercent->value(), form->cxprgrsbrPercent->maximum());
    EXPECT_EQ(form->Plan().LastCompletion(), cur("3700"));
    EXPECT_EQ(planRow(form->RecordID).AsString("PlanState"), QStringLiteral("已完成"));

    // Reopened, the approved plan shows the same.
    auto reopened = open<TfrmEdGatheringPlan>(GatheringPlans, form->RecordID);
    EXPECT_EQ(reopened->lblPlanState->text(), QStringLiteral("已完成"));
    EXPECT_EQ(reopened->cxprgrsbrPercent->text(), QStringLiteral("123.33%"));

    // Un-audit takes the plan back one step, to waiting, and not to the state before it was put to
    // audit.
    click(*form, form->actUnAudit);
    ASSERT_EQ(form->CurrentAuditState, asWaiting) << boxes.join('|').toStdString();
    EXPECT_EQ(form->lblPlanState->text(), QStringLiteral("未开始"));
    EXPECT_EQ(form->crdtBalanceMoney->Value().value<TCurrency>(), TCurrency(0));
    EXPECT_EQ(form->crdtNotBalanceMoney->Value().value<TCurrency>(), cur("3000"));
    EXPECT_EQ(form->cxprgrsbrPercent->text(), QStringLiteral("0.00%"));
    EXPECT_EQ(form->cxprgrsbrPercent->maximum(), 10000);
    // The row is read again because the reset has to reach the table and not just the form.
    const TClientDataSet row = planRow(form->RecordID);
    EXPECT_EQ(row.AsCurrency("BalanceMoney"), TCurrency(0));
    EXPECT_EQ(row.AsString("PlanState"), QStringLiteral("未开始"));
}

// Inherits the dialog answers and helpers. GoogleTest registers tests by suite name, so the plan
// tests do not run again under this class.
class LoanForm : public PlanForms
{
};

TEST_P(LoanForm, TheLoanFormsActionsFollowItsStates)
{
    const QString claim = TEdRecordPost::NewRecordID();
    // Audit and settlement state together decide the actions. Before approval there is no button.
    // An approved open loan can be un-audited or given a claim. Once a claim is in audit or has
    // settled the loan, un-audit is closed and the claim can only be shown. In the first row the
    // text is checked although the button is hidden.
    const struct {
        const char *audit;
        const char *balance;
        bool button, unAudit, create, show;
        const char *buttonText;
    } cases[] = {
        {"未提交", "未核销", false, false, false, false, "生成报销单"},
        {"审核通过", "未核销", true, true, true, false, "生成报销单"},
        {"审核通过", "核销审核中", true, false, false, true, "查看核销单据"},
        {"审核通过", "已核销", true, false, false, true, "查看核销单据"},
    };
    for (const auto &c : cases) {
        const QString id = addLoan("300", c.audit, c.balance, claim);
        auto form = open<TfrmEdLoan>(TChargeBill::LoanSheetID, id);
        // Added to each message, since the four cases share the same check lines.
        const std::string name = std::string(c.audit) + "/" + c.balance;
        EXPECT_EQ(form->cxlblBalanceState->text(), QString::fromUtf8(c.balance)) << name;
        EXPECT_EQ(form->brbtnChargeBilOpItem->isVisible(), c.button) << name;
        EXPECT_EQ(form->actUnAudit->isEnabled(), c.unAudit) << name;
        EXPECT_EQ(form->actCreateChargeBill->isEnabled(), c.create) << name;
        EXPECT_EQ(form->actShowBalanceBill->isEnabled(), c.show) << name;
        EXPECT_EQ(form->brbtnChargeBilOp->text(), QString::fromUtf8(c.buttonText)) << name;
        // The two states are compared with each other and not with the table: the topic can be
        // edited exactly when the loan can be saved.
        EXPECT_EQ(form->cxedtTopic->isEnabled(), form->actSave->isEnabled()) << name;
    }
}

TEST_P(LoanForm, ANewLoanIsCheckedAndStoredOpen)
{
    auto form = open<TfrmEdLoan>(TChargeBill::LoanSheetID);
    EXPECT_EQ(form->cxlblBalanceState->text(), QStringLiteral("未核销"));
    EXPECT_EQ(form->btnProposer->text(), QStringLiteral("系统管理员"));
    EXPECT_EQ(form->cxdtProposDate->Value().toDateTime().date(), QDate::currentDate());
    // Topic and money are both missing, but only the topic is reported: the checks stop at the
    // first failure.
    click(*form, form->actSave);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("请输入主题")});
    type(form->cxedtTopic, QStringLiteral("出差借款"));
    click(*form, form->actSave);
    // The first message is still in the list, so the newest one is read.
    EXPECT_EQ(boxes.last(), QStringLiteral("请输入借支金额"));
    type(form->cxcrncydtMoney, QStringLiteral("1500"));
    type(form->cxmContent, QStringLiteral("上海"));
    click(*form, form->actSave);
    ASSERT_FALSE(form->RecordID.isEmpty()) << boxes.join('|').toStdString();
    const TClientDataSet row = loanRow(form->RecordID);
    EXPECT_EQ(row.AsString("Topic"), QStringLiteral("出差借款"));
    EXPECT_EQ(row.AsCurrency("TotalMoney"), cur("1500"));
    EXPECT_EQ(row.AsString("Content"), QStringLiteral("上海"));
    EXPECT_EQ(row.AsString("BalanceState"), QStringLiteral("未核销"));
    EXPECT_TRUE(row.AsString("Code").startsWith(QStringLiteral("JKD"))) << row.AsString("Code").toStdString();
}

TEST_P(LoanForm, ALoanMakesAndLinksItsClaimOnlyWhenTheClaimCanBeSaved)
{
    // A loan of no money gives a claim line without money, which the claim refuses: nothing is made.
    const QString empty = addLoan("0");
    // The amount of the loan becomes the money of the claim's detail line, so a loan of 0 gives a
    // line that the claim's own check turns down.
    auto refused = open<TfrmEdLoan>(TChargeBill::LoanSheetID, empty);
    QTest::mouseClick(refused->brbtnChargeBilOp, Qt::LeftButton);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("明细第1行，请输入费用金额")});
    // After the refusal no claim row exists, the loan is still open and its form stays on screen.
    EXPECT_EQ(query("select count(*) as N from s_charge").AsInteger("N"), 0);
    EXPECT_EQ(loanRow(empty).AsString("BalanceState"), QStringLiteral("未核销"));
    EXPECT_TRUE(refused->isVisible());

    // Cleared so that the last check of the test speaks for the second loan alone.
    boxes.clear();
    const QString loan = addLoan("880");
    auto form = open<TfrmEdLoan>(TChargeBill::LoanSheetID, loan);
    QTest::mouseClick(form->brbtnChargeBilOp, Qt::LeftButton);
    // Read without a condition: the refused attempt left the table empty, so a single row must be
    // the new claim.
    const TClientDataSet claim = query("select * from s_charge");
    ASSERT_EQ(claim.RecordCount(), 1) << boxes.join('|').toStdString();
    const QString claimID = claim.AsString("ID");
    EXPECT_EQ(claim.AsString("Topic"), QStringLiteral("出差"));
    EXPECT_EQ(claim.AsString("AuditState"), QStringLiteral("未提交"));
    EXPECT_EQ(claim.AsCurrency("TotalMoney"), cur("880"));
    // The loan covers the whole claim: 880 in total less 880 from the loan leaves a balance of 0.
    EXPECT_EQ(claim.AsCurrency("BalanceLoanMoney"), cur("880"));
    EXPECT_EQ(claim.AsCurrency("BalanceMoney"), TCurrency(0));
    EXPECT_EQ(claim.AsInteger("Protected"), 1);
    const TClientDataSet lines = query("select * from s_charge_detail where MstBillId = :P0", {claimID});
    // The loan turns into one detail line that takes over its topic and its amount.
    ASSERT_EQ(lines.RecordCount(), 1);
    EXPECT_EQ(lines.AsString("Summary"), QStringLiteral("出差"));
    EXPECT_EQ(lines.AsString("Type"), QStringLiteral("(无)"));
    EXPECT_EQ(lines.AsCurrency("Money"), cur("880"));
    // Making the claim moves the loan on to settlement in audit and writes the claim's ID into it,
    // although the claim itself has not been submitted yet.
    EXPECT_EQ(loanRow(loan).AsString("BalanceState"), QStringLiteral("核销审核中"));
    EXPECT_EQ(loanRow(loan).AsString("BalanceChargeBillID"), claimID);
    // The loan form closes for its opener to read the loan again.
    EXPECT_FALSE(form->isVisible());
    // The form reports itself as saved, even though no save button was pressed on it.
    EXPECT_EQ(form->Saved, 1);
    EXPECT_EQ(boxes, QStringList());
}

INSTANTIATE_TEST_SUITE_P(, PlanForms, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
// LoanForm needs a line of its own although it derives from PlanForms, since GoogleTest
// instantiates by suite and not by base class.
INSTANTIATE_TEST_SUITE_P(, LoanForm, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
