/*
 * Extends the record form with an approval cycle, a list of audit steps and a list of opinions.
 * UpdateCaption builds the audit handler, and ShowRecord then takes the state from the loaded row
 * and fills both lists. Each step runs through audit, whose resulting state goes to
 * SetAuditActions, the one place that opens or closes the actions and refreshes the title and the
 * state box. CurrentAuditState is the state the next step starts from, so it must change through
 * SetAuditActions alone. Opinions are stored apart from this cycle and leave the state as it is.
 */
#include "uFrmAuditBase.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TmhGridView.h"
#include "business.h"
#include "mhDataSetModel.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "mhOpenDataSet.h"
#include "uCustomEdCtrItemPnl.h"
#include "ufrmOpinion.h"
#include "umhGlobalRoutines.h"
#include "umhUtils.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{

QString stateText(int state)
{
    QString text;
    AuditStateText(state, text);
    return text;
}

TmhGridView *listGrid(QWidget *page, TDataSetModel *model,
                      const QList<QPair<const char *, const char *>> &columns)
{
    auto *layout = new QVBoxLayout(page);
    auto *grid = new TmhGridView(page);
    grid->SetDataModel(model);
    grid->SetReadOnly(true);
    for (const auto &[caption, field] : columns) {
        TmhGridColumn *column = grid->CreateColumn(QString::fromLatin1(field));
        column->SetFieldName(QString::fromLatin1(field));
        column->SetCaption(QString::fromUtf8(caption));
        // The view compares characters; comparing the two char pointers directly would compare
        // addresses.
        column->SetWidth(field == QByteArrayView("Remark") ? 260 : 120);
    }
    layout->addWidget(grid);
    return grid;
}

} // namespace

TfrmAuditBase::TfrmAuditBase(QWidget *owner) : TfrmEdRcByPro(owner)
{
    // Both models are built on the address of a member data set, so the Load methods assign new
    // rows to those members and never swap the objects.
    dsOpinion = new TDataSetModel(&OpinionList, this);
    dsAudit = new TDataSetModel(&AuditList, this);

    PgTabOpinion = new QWidget(PgEdit);
    PgTabOpinion->setObjectName(QStringLiteral("PgTabOpinion"));
    PgEdit->addTab(PgTabOpinion, QStringLiteral("会签意见"));
    grdOpinion =
        listGrid(PgTabOpinion, dsOpinion,
                 {{"会签意见", "Remark"}, {"会签人员", "RcCreateUserIdValues"}, {"会签时间", "CreateDate"}});
    pgTabAuditGrid = new QWidget(PgEdit);
    pgTabAuditGrid->setObjectName(QStringLiteral("pgTabAuditGrid"));
    PgEdit->addTab(pgTabAuditGrid, QStringLiteral("审核记录"));
    grdAudit = listGrid(pgTabAuditGrid, dsAudit,
                        {{"备注", "Remark"},
                         {"审核操作", "AuditType"},
                         {"操作人员", "RcCreateUserIdValues"},
                         {"操作时间", "CreateDate"}});
    PgEdit->setCurrentWidget(pgTabAuditGrid);

    const auto action = [this](const char *name, const char *caption, void (TfrmAuditBase::*run)()) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
        return a;
    };
    actPutAudit = action("actPutAudit", "提交审核", &TfrmAuditBase::actPutAuditExecute);
    actPassAudit = action("actPassAudit", "审核通过", &TfrmAuditBase::actPassAuditExecute);
    actUnAudit = action("actUnAudit", "取消审核", &TfrmAuditBase::actUnAuditExecute);
    actOverrule = action("actOverrule", "驳回", &TfrmAuditBase::actOverruleExecute);
    actNewOpinion = action("actNewOpinion", "会签意见", &TfrmAuditBase::actNewOpinionExecute);
    brsubAuditOp = dxbrmngr1->addMenu(QStringLiteral("审核(&A)"));
    // Counting from the end needs at least two actions on the base form's toolbar. Inserting each
    // action before the same one keeps them in the order of the loop.
    QAction *before = dxbrTools->actions().at(dxbrTools->actions().size() - 2); // the spacer before "关闭"
    for (QAction *a : {actPutAudit, actPassAudit, actUnAudit, actOverrule, actNewOpinion}) {
        brsubAuditOp->addAction(a);
        dxbrTools->insertAction(before, a);
    }
}

TfrmAuditBase::~TfrmAuditBase() = default;

void TfrmAuditBase::UpdateCaption()
{
    TfrmEdRcByPro::UpdateCaption();
    if (Sheet->GetIsAuditObj()) {
        const TClientDataSet row = OpenDataSet(
            *SessionServices()->DbExec(), QStringLiteral("select AutoAudit from s_mdsheet where ID = :ID"),
            {{QStringLiteral(":ID"), MdSheetID}});
        // No row, or a value other than 1, leaves automatic approval off.
        IsAutoAudit = !row.IsEmpty() && row.FieldValue(0).toInt() == 1 ? 1 : 0;
    }
    // The handler receives IsAutoAudit in its constructor, so the flag has to be read before this.
    // For a stored record only the title is set below; its actions wait for ShowRecord, which
    // knows the state.
    CreateAuditHd();
    SetPrintActions();
    // A new record is in no state yet: it may be saved and submitted.
    if (!IsExisting)
        SetAuditActions(asNotSubmitted);
    else
        applyCaptionRule();
}

void TfrmAuditBase::CreateAuditHd()
{
    QStringList details;
    // Detail tables named A and B reach the handler as "A,B"; a sheet without details passes an
    // empty text.
    for (QDomElement e = Sheet->DetailMSNode.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        details << e.attribute(QStringLiteral("DtName"));
    AuditHd = std::make_unique<TAuditHdBase>(Sheet, RecordID, details.join(QLatin1Char(',')), IsAutoAudit);
}

void TfrmAuditBase::ShowRecord()
{
    TfrmEdRcByPro::ShowRecord();
    // A sheet without the AuditState column is treated as one whose state text is empty, so the
    // row is not asked for a missing field.
    SetAuditActions(quint8(AuditStateFromText(RowData.FieldIndex(QStringLiteral("AuditState")) >= 0
                                                  ? RowData.AsString(QStringLiteral("AuditState"))
                                                  : QString())));
    LoadAuditList();
    LoadOpinions();
}

// Visibility follows the user's rights here, while SetAuditActions enables by state. An action can
// be used only when both agree, so neither method should set the other's property.
void TfrmAuditBase::SetPrintActions()
{
    TfrmEdRcByPro::SetPrintActions();
    actPutAudit->setVisible(!ReadOnlyMode);
    actPassAudit->setVisible(bs_VerifyOpCtr(MdID, 4));
    // Overruling has no check of its own: whoever may pass a record may overrule it.
    actOverrule->setVisible(actPassAudit->isVisible());
    actUnAudit->setVisible(bs_VerifyOpCtr(MdID, 5));
}

void TfrmAuditBase::ShowAuditState()
{
    if (!AuditStateEditor)
        return;
    // The state box is optional, so a missing panel or handler means there is nothing to refresh.
    if (TCustomEdCtrItemPnl *panel = PanelOf(QStringLiteral("AuditState")); panel && panel->Handler)
        panel->Handler->SetEditValue(stateText(CurrentAuditState));
}

// Derives every action from the state. A waiting record can be passed, overruled or given an
// opinion, but not saved or submitted; once passed, it can only be un-audited. An overruled record
// opens for saving and submitting again, just like one never submitted.
void TfrmAuditBase::SetAuditActions(quint8 state)
{
    CurrentAuditState = state;
    const bool waiting = state == asWaiting || state == asInProgress;
    const bool editable = state == asNotSubmitted || state == asOverruled;
    actNewOpinion->setEnabled(waiting);
    actPutAudit->setEnabled(editable);
    actPassAudit->setEnabled(waiting);
    actOverrule->setEnabled(waiting);
    actUnAudit->setEnabled(state == asPassed);
    for (QAction *a : {actSave, actSaveAndNew, actSaveAndClose})
        a->setEnabled(editable);
    QVariant billPrint;
    GetSysSetValue(QStringLiteral("BillPrint"), billPrint);
    // With BillPrint at 0 a record prints in any state; with another number it prints only once it
    // has passed.
    actPrint->setEnabled(state == asPassed || VarToIntDef(billPrint, 0) == 0);
    actPrintSet->setEnabled(actPrint->isEnabled());
    // Runs after the enabling above, because the title depends on whether actSave is enabled.
    applyCaptionRule();
    ShowAuditState();
}

void TfrmAuditBase::applyCaptionRule()
{
    const QString caption = Sheet->GetCaption();
    // A hidden save action counts like a disabled one, so a user who cannot save sees the
    // protected title even in an editable state.
    if (!actSave->isVisible() || !actSave->isEnabled())
        setWindowTitle(caption + QStringLiteral("处于[") + stateText(CurrentAuditState) +
                       QStringLiteral("]保护状态。不允许编辑或删除。"));
    else
        setWindowTitle((RecordID.isEmpty() ? QStringLiteral("新增") : QStringLiteral("编辑")) + caption);
}

// Rereads the row, so that after a failed step the form follows the database and not its own
// memory. A record that is gone is read as an empty state text.
quint8 TfrmAuditBase::storedState() const
{
    const TClientDataSet row = RecordPost().ReadRow(RecordID);
    return quint8(AuditStateFromText(row.IsEmpty() ? QString() : row.AsString(QStringLiteral("AuditState"))));
}

quint8 TfrmAuditBase::audit(quint8 action, quint8 from)
{
    // The form's RecordID may have changed since the handler was built, so it is handed over again
    // before each step.
    AuditHd->RecordID = RecordID;
    try {
        return AuditHd->DoAudit(action, from);
    } catch (const TMhRegError &e) {
        // This error brings its own kind of message box; other exceptions are shown as plain
        // errors. Both then fall through to the stored state.
        ShowMsgBox(this, e.Message(), e.Kind());
    } catch (const std::exception &e) {
        ShowMsgBox(this, QString::fromStdString(e.what()), mkError);
    }
    return storedState();
}

void TfrmAuditBase::checkReadOnlyBox(quint8 state)
{
    // Can tick the box but never clears it, so it stays ticked when automatic approval moves the
    // record on from waiting.
    cxchckbxReadOnly->setChecked(cxchckbxReadOnly->isChecked() || state == asWaiting);
}

void TfrmAuditBase::actPutAuditExecute()
{
    // The audit step works on the stored record, so it does not start unless the save went
    // through.
    if (!runSave())
        return;
    IsExisting = 1;
    quint8 state = audit(aaSubmit, CurrentAuditState);
    SetAuditActions(state);
    checkReadOnlyBox(state);
    // Submitting and passing are two steps: when the automatic pass fails, the submission stands
    // and the record waits for an auditor.
    if (IsAutoAudit && state == asWaiting) {
        state = audit(aaPass, state);
        SetAuditActions(state);
        checkReadOnlyBox(state);
    }
    // The step is already done at this point, so a failure to reload the list is only shown and
    // does not undo it.
    RunShowingErrors(this, [this] { LoadAuditList(); });
}

void TfrmAuditBase::auditorStep(quint8 action)
{
    // The state is read for the step before SetAuditActions replaces it. On failure audit returns
    // the stored state, so the actions are right either way.
    SetAuditActions(audit(action, CurrentAuditState));
    // The opener rereads the record even when the user closes the form now.
    Saved = 1;
    RunShowingErrors(this, [this] { LoadAuditList(); });
}

void TfrmAuditBase::actPassAuditExecute()
{
    auditorStep(aaPass);
}

void TfrmAuditBase::actUnAuditExecute()
{
    auditorStep(aaUnAudit);
}

void TfrmAuditBase::actOverruleExecute()
{
    auditorStep(aaOverrule);
}

void TfrmAuditBase::actNewOpinionExecute()
{
    // An opinion row points to its record by ID, so the record must be stored first.
    if (!IsExisting || RecordID.isEmpty())
        return;
    TfrmOpinion dialog(this);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    RunShowingErrors(this, [&] {
        const std::shared_ptr<ISessionServices> session = SessionServices();
        const TUserInfo &user = session->CurrUser();
        // A single insert outside the audit handler: the record's state does not change, so the
        // actions need no refresh.
        TSqlInfo sql(
            QStringLiteral("Insert Into s_opinion (ID,MstRcMdSheetID,MstRCID,Remark,RcCreateUserId,"
                           "RcCreateUserIdValues,CreateDate)values(:ID,:MstRcMdSheetID,:MstRCID,:Remark,"
                           ":RcCreateUserId,:RcCreateUserIdValues,:CreateDate)"));
        TParameList &p = *sql.GetParams();
        p.Add(QStringLiteral(":ID"), TEdRecordPost::NewRecordID());
        p.Add(QStringLiteral(":MstRcMdSheetID"), MdSheetID);
        p.Add(QStringLiteral(":MstRCID"), RecordID);
        p.Add(QStringLiteral(":Remark"), dialog.cxm1->toPlainText());
        p.Add(QStringLiteral(":RcCreateUserId"), user.ID);
        p.Add(QStringLiteral(":RcCreateUserIdValues"), user.Name);
        // Server time is used, so opinions entered on different workstations stay comparable.
        p.Add(QStringLiteral(":CreateDate"),
              session->DbExec()->GetServerTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        session->DbExec()->ExecSql(sql);
        // Reached only when the insert did not raise; the list is read again to include the new
        // row before its tab is brought forward.
        LoadOpinions();
        PgEdit->setCurrentWidget(PgTabOpinion);
    });
}

void TfrmAuditBase::actSaveAndNewExecute()
{
    TfrmEdRcByPro::actSaveAndNewExecute();
    // The base call may leave the form on another record, so both lists are read again for the
    // RecordID it now holds; an empty one clears them.
    RunShowingErrors(this, [this] {
        LoadAuditList();
        LoadOpinions();
    });
}

void TfrmAuditBase::LoadAuditList()
{
    // Rows come with the highest serial first. An empty RecordID is looked up as -1, which gives
    // an empty list that still has its columns.
    AuditList = OpenDataSet(*SessionServices()->DbExec(),
                            QStringLiteral("SELECT * FROM s_audit where MstRCID = :ID order by serial Desc"),
                            {{QStringLiteral(":ID"), RecordID.isEmpty() ? QStringLiteral("-1") : RecordID}});
}

void TfrmAuditBase::LoadOpinions()
{
    // Follows the same rule as the audit list, so a form without a record never shows the opinions
    // of an earlier one.
    OpinionList =
        OpenDataSet(*SessionServices()->DbExec(),
                    QStringLiteral("SELECT * FROM s_opinion where MstRCID = :ID order by serial Desc"),
                    {{QStringLiteral(":ID"), RecordID.isEmpty() ? QStringLiteral("-1") : RecordID}});
}
