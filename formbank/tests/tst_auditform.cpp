// The audit form: the actions each state opens, the caption of a record that is no longer editable, the
// steps submit, pass, un-audit and overrule with their rows, a cancelled remark, a step another form applied
// first, automatic audit and countersign opinions, on both engines; driven through the form's own buttons
// and the dialogs it opens.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhGridView.h"
#include "tstEdSheet.h"
#include "tstSheets.h"
#include "uFrmAuditBase.h"
#include "ufrmAuditRemark.h"
#include "ufrmOpinion.h"
#include "umhUtils.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace tstsystem;
using namespace tstsheets;
using tsted::click;

namespace
{

// The AuditState column holds the state's text and not its number, so rows are stored and compared
// through this conversion.
QString state(int s)
{
    QString text;
    AuditStateText(s, text);
    return text;
}

} // namespace

// Runs the audit form over the activity sheet. A test queues the remarks it wants typed, clicks
// the form's actions, then compares the form, the stored row and the audit rows.
class AuditForm : public tsted::TEdFormTest
{
protected:
    void Prepare() override
    {
        // The remark dialog of each step: the remark typed and OK, or cancelled when none is queued.
        SetModalHook([this](QDialog *d) {
            // Recorded before the answer is chosen, so a cancelled dialog is listed as well and an
            // empty list proves that none was opened.
            dialogs << d->metaObject()->className();
            auto *remark = qobject_cast<TfrmAuditRemark *>(d);
            auto *opinion = qobject_cast<TfrmOpinion *>(d);
            // Stays null for a dialog of another class, which is then rejected like one without a
            // queued remark.
            QPlainTextEdit *memo = remark ? remark->cxm1 : opinion ? opinion->cxm1 : nullptr;
            if (!memo || remarks.isEmpty())
                return int(QDialog::Rejected);
            memo->setFocus();
            // Selects the text already in the memo so that the typed remark replaces it and is not
            // appended to it.
            QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
            tsted::type(memo, remarks.takeFirst());
            QTest::mouseClick(remark ? remark->btnOkBase : opinion->btnOkBase, Qt::LeftButton);
            // The result the dialog reached through its own OK button, so an OK that the dialog
            // refuses is not reported as accepted.
            return d->result();
        });
    }
    void store(const QString &id, int auditState)
    {
        // RcReadOnly and Protected are 0 whatever the state is, so the protection that the tests
        // see on opening a record in state 1, 2 or 3 follows from AuditState alone.
        ASSERT_EQ(execSql("insert into s_activitynote (ID, Code, Topic, AuditState, OwnerUserID, RcReadOnly, "
                          "Protected, RcRule) values (:P0, 'HD1', 'Visit', :P1, :P2, 0, 0, 2)",
                          {id, state(auditState), user.ID}),
                  1);
    }
    std::unique_ptr<TfrmAuditBase> open(const QString &recordId = QString())
    {
        // Qualified because this function hides the base class's template of the same name.
        return TEdFormTest::open<TfrmAuditBase>(Activities, recordId);
    }
    TClientDataSet stored(const QString &id)
    {
        // Queries the database again at each call. The result is a snapshot, so a test has to call
        // it once more after a step to see the new values.
        return query("select * from s_activitynote where ID = :P0", {id});
    }
    int audits() { return int(query("select count(*) as N from s_audit").AsInteger("N")); }

    QStringList remarks;
    QStringList dialogs;
};

TEST_P(AuditForm, EachStateOpensItsActions)
{
    QDomDocument options;
    // Copies of a QDomDocument share one tree. The attribute set through billPrint below is
    // therefore seen by the form, which is how the test switches the option.
    SessionServices()->AppCache()->GetSysOption(false, options);
    ASSERT_FALSE(options.isNull());
    QDomElement billPrint = options.documentElement().firstChildElement("BillPrint");
    if (billPrint.isNull())
        billPrint = options.documentElement().appendChild(options.createElement("BillPrint")).toElement();

    // opinion, submit, pass, overrule, unaudit, save (all three), print with BillPrint 0 and 1
    const struct {
        // States 0 and 4 are editable and can be submitted, 1 and 2 wait for a decision, 3 can
        // just be un-audited. With BillPrint 0 printing is open in all five states; with 1 it is
        // left to the passed state 3.
        int state;
        bool opinion, submit, pass, overrule, unaudit, save, print0, print1;
    } cases[] = {{0, false, true, false, false, false, true, true, false},
                 {1, true, false, true, true, false, false, true, false},
                 {2, true, false, true, true, false, false, true, false},
                 {3, false, false, false, false, true, false, true, true},
                 {4, false, true, false, false, false, true, true, false}};
    for (const auto &c : cases) {
        const QString id = QStringLiteral("{S%1}").arg(c.state);
        store(id, c.state);
        billPrint.setAttribute("Value", 0);
        auto form = open(id);
        EXPECT_EQ(form->CurrentAuditState, c.state);
        EXPECT_EQ(form->actNewOpinion->isEnabled(), c.opinion) << c.state;
        EXPECT_EQ(form->actPutAudit->isEnabled(), c.submit) << c.state;
        EXPECT_EQ(form->actPassAudit->isEnabled(), c.pass) << c.state;
        EXPECT_EQ(form->actOverrule->isEnabled(), c.overrule) << c.state;
        EXPECT_EQ(form->actUnAudit->isEnabled(), c.unaudit) << c.state;
        for (QAction *a : {form->actSave, form->actSaveAndNew, form->actSaveAndClose})
            EXPECT_EQ(a->isEnabled(), c.save) << c.state;
        EXPECT_EQ(form->actPrint->isEnabled(), c.print0) << c.state;
        EXPECT_EQ(form->actPrintSet->isEnabled(), c.print0) << c.state;
        // The title follows the same split as saving: the plain edit title for states 0 and 4, the
        // protection notice with the state's text for 1, 2 and 3.
        EXPECT_EQ(form->windowTitle(), c.save ? QStringLiteral("编辑历史活动")
                                              : QStringLiteral("历史活动处于[") + state(c.state) +
                                                    QStringLiteral("]保护状态。不允许编辑或删除。"))
            << c.state;
        billPrint.setAttribute("Value", 1);
        // Recomputes the actions of the form that is already open, so the changed option takes
        // effect without opening the record again.
        form->SetAuditActions(quint8(c.state));
        EXPECT_EQ(form->actPrint->isEnabled(), c.print1) << c.state;
        EXPECT_EQ(form->actPrintSet->isEnabled(), c.print1) << c.state;
    }
    // The option tree outlives the forms, so a 1 left here would still be in force for whatever
    // reads it next.
    billPrint.setAttribute("Value", 0);

    auto fresh = open();
    EXPECT_TRUE(fresh->actPutAudit->isEnabled());
    EXPECT_FALSE(fresh->actPassAudit->isEnabled());
    EXPECT_EQ(fresh->windowTitle(), QStringLiteral("新增历史活动"));
}

TEST_P(AuditForm, SubmitSavesTheNewRecordThenEachStepMovesIt)
{
    auto form = open();
    remarks = {QStringLiteral("请审核")};
    // The record is not stored yet, so submitting has to save it first. RecordID is filled by that
    // save, and no box announces it.
    click(*form, form->actPutAudit);
    ASSERT_FALSE(form->RecordID.isEmpty());
    EXPECT_EQ(boxes, QStringList());
    EXPECT_EQ(form->CurrentAuditState, 1);
    EXPECT_TRUE(form->cxchckbxReadOnly->isChecked());
    TClientDataSet row = stored(form->RecordID);
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.AsString("AuditState"), state(1));
    EXPECT_EQ(row.FieldValue("RcReadOnly").toInt(), 1);
    EXPECT_EQ(row.FieldValue("Protected").toInt(), 1);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("历史活动处于[等待审核]保护状态。不允许编辑或删除。"));

    remarks = {QStringLiteral("同意")};
    click(*form, form->actPassAudit);
    EXPECT_EQ(form->CurrentAuditState, 3);
    // The auditor and the time are stamped by the pass; the submit before it leaves them to this
    // step.
    row = stored(form->RecordID);
    EXPECT_EQ(row.AsString("AuditState"), state(3));
    EXPECT_EQ(row.AsString("AuditUserID"), user.ID);
    EXPECT_FALSE(row.IsNull("AuditDateTime"));

    remarks = {QStringLiteral("重审")};
    click(*form, form->actUnAudit);
    // Un-auditing goes back to waiting, 3 to 1, and not to the unsubmitted state 0. The auditor is
    // cleared, but the record stays read-only because it is still submitted.
    EXPECT_EQ(form->CurrentAuditState, 1);
    row = stored(form->RecordID);
    EXPECT_EQ(row.AsString("AuditUserID"), QString());
    EXPECT_TRUE(row.IsNull("AuditDateTime"));
    EXPECT_EQ(row.FieldValue("RcReadOnly").toInt(), 1);

    remarks = {QStringLiteral("不行")};
    click(*form, form->actOverrule);
    // Overruling is the step that unlocks the record: both flags return to 0, and it can be edited
    // and submitted again.
    EXPECT_EQ(form->CurrentAuditState, 4);
    row = stored(form->RecordID);
    EXPECT_EQ(row.AsString("AuditState"), state(4));
    EXPECT_EQ(row.FieldValue("RcReadOnly").toInt(), 0);
    EXPECT_EQ(row.FieldValue("Protected").toInt(), 0);
    EXPECT_TRUE(form->actSave->isEnabled());
    EXPECT_TRUE(form->actPutAudit->isEnabled());

    // The list shows every step, newest first.
    ASSERT_EQ(form->AuditList.RecordCount(), 4);
    form->AuditList.First();
    EXPECT_EQ(form->AuditList.AsString("AuditType"), QStringLiteral("驳回"));
    EXPECT_EQ(form->AuditList.AsString("Remark"), QStringLiteral("不行"));
    EXPECT_EQ(boxes, QStringList());
    click(*form, form->actClose);
    // Closing reports Accepted although it is no OK button, since the record was written while the
    // form was open.
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
}

TEST_P(AuditForm, ACancelledRemarkWritesNothing)
{
    store("{A}", 1);
    auto form = open("{A}");
    // No remark is queued, so the hook rejects the dialog and the step has to stop before its
    // first write.
    click(*form, form->actPassAudit);
    EXPECT_EQ(dialogs, QStringList("TfrmAuditRemark"));
    EXPECT_EQ(form->CurrentAuditState, 1);
    EXPECT_EQ(stored("{A}").AsString("AuditState"), state(1));
    EXPECT_EQ(audits(), 0);
}

TEST_P(AuditForm, AStepAnotherFormAppliedFirstIsRefusedAndTheStoredStateShown)
{
    store("{A}", 1);
    // Both forms load the record before either acts, so the second still believes state 1 after
    // the first has moved it to 3.
    auto first = open("{A}");
    auto second = open("{A}");
    // The second form gets a remark too. Otherwise its dialog would be cancelled, and that would
    // stop the step instead of the changed record.
    remarks = {QStringLiteral("同意"), QStringLiteral("也同意")};
    click(*first, first->actPassAudit);
    EXPECT_EQ(first->CurrentAuditState, 3);
    click(*second, second->actPassAudit);
    EXPECT_EQ(boxes, QStringList(QStringLiteral("记录已被其他用户修改，请刷新后重试")));
    // The refused form takes over the stored state 3 and its actions, rather than keeping the
    // state it was opened with.
    EXPECT_EQ(second->CurrentAuditState, 3);
    EXPECT_TRUE(second->actUnAudit->isEnabled());
    EXPECT_FALSE(second->actPassAudit->isEnabled());
    EXPECT_EQ(audits(), 1);
}

TEST_P(AuditForm, AnAutomaticallyAuditedSheetPassesOnSubmit)
{
    // Set before the form is opened, since the form takes the flag over as IsAutoAudit.
    ASSERT_EQ(execSql("update s_mdsheet set AutoAudit = 1 where ID = :P0", {Activities}), 1);
    auto form = open();
    EXPECT_EQ(form->IsAutoAudit, 1);
    click(*form, form->actPutAudit);
    EXPECT_EQ(dialogs, QStringList());
    EXPECT_EQ(boxes, QStringList());
    EXPECT_EQ(form->CurrentAuditState, 3);
    EXPECT_EQ(stored(form->RecordID).AsString("AuditState"), state(3));
    const TClientDataSet steps = query("select AuditType, Remark from s_audit order by serial");
    // One click runs two steps, 0 to 1 and 1 to 3, and both leave a row. Ordered by serial, the
    // submit comes first, with the fixed remark in place of a typed one.
    ASSERT_EQ(steps.RecordCount(), 2);
    EXPECT_EQ(steps.AsString("AuditType"), QStringLiteral("提交审核"));
    EXPECT_EQ(steps.AsString("Remark"), QStringLiteral("系统自动审核"));
}

TEST_P(AuditForm, ACountersignOpinionIsStoredAndShown)
{
    store("{A}", 1);
    auto form = open("{A}");
    remarks = {QStringLiteral("建议加快")};
    click(*form, form->actNewOpinion);
    EXPECT_EQ(dialogs, QStringList("TfrmOpinion"));
    const TClientDataSet rows = query("select * from s_opinion");
    // An opinion is a row of its own, tied to the record by its ID together with its sheet's ID;
    // the form then turns to the opinion page.
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.AsString("MstRCID"), "{A}");
    EXPECT_EQ(rows.AsString("MstRcMdSheetID"), Activities);
    EXPECT_EQ(rows.AsString("Remark"), QStringLiteral("建议加快"));
    EXPECT_EQ(rows.AsString("RcCreateUserId"), user.ID);
    EXPECT_EQ(form->OpinionList.RecordCount(), 1);
    EXPECT_EQ(form->PgEdit->currentWidget(), form->PgTabOpinion);
}

INSTANTIATE_TEST_SUITE_P(, AuditForm, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
