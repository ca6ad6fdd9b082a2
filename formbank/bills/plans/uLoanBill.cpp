/*
 * Moves a loan between its stored row and memory, checks it before a save, and works out which of
 * its actions are open. The two state fields drive it: the audit state decides whether the charge
 * button shows, and the balance state whether a claim can still be made or already exists.
 * Un-audit is the part that queues database work itself, through a handler attached to the audit
 * step, while a save is handed back as a list of values.
 */
#include "uLoanBill.h"

#include "TMdSheet.h"
#include "mhDataSet.h"
#include "mhSqlNames.h"
#include "uAuditHd.h"
#include "uChargeBill.h"
#include "uEdRecordPost.h"
#include "umhNudInfo.h"
#include "umhUtils.h"

TLoanBill::TLoanBill() = default;

void TLoanBill::LoadLoan(const TClientDataSet &row)
{
    Code = row.AsString(QStringLiteral("Code"));
    Topic = row.AsString(QStringLiteral("Topic"));
    Content = row.AsString(QStringLiteral("Content"));
    TotalMoney = row.AsCurrency(QStringLiteral("TotalMoney"));
    const QVariant date = row.FieldValue(QStringLiteral("ProposDate"));
    ProposDate = date.isValid() ? date.toDate() : QDate();
    AuditState = quint8(AuditStateFromText(row.AsString(QStringLiteral("AuditState"))));
    const QString balance = row.AsString(QStringLiteral("BalanceState"));
    // The text is compared with the linked and settled captions, so an empty or unknown balance
    // text leaves the loan open.
    BalanceState = lbOpen;
    for (const quint8 s : {lbLinked, lbSettled})
        if (balance == TChargeBill::BalanceStateText(s))
            BalanceState = s;
    BalanceChargeBillID = row.AsString(QStringLiteral("BalanceChargeBillID"));
    OwnerUserID = row.AsString(QStringLiteral("OwnerUserID"));
    OwnerUserName = row.AsString(QStringLiteral("OwnerUserIDValues"));
    OwnerOrgID = row.AsString(QStringLiteral("OwnerOrgId"));
    OwnerOrgName = row.AsString(QStringLiteral("OwnerOrgIdValues"));
}

bool TLoanBill::Validate(QString &refusal) const
{
    if (Topic.isEmpty())
        refusal = QStringLiteral("请输入主题");
    else if (TotalMoney == 0)
        refusal = QStringLiteral("请输入借支金额");
    else if (OwnerUserName.isEmpty())
        refusal = QStringLiteral("请选择申请人");
    else
        return true;
    return false;
}

void TLoanBill::CollectLoanValues(TParameList &values, bool isNew) const
{
    QString state;
    AuditStateText(AuditState, state);
    TEdRecordPost::SetValue(values, QStringLiteral("Code"), Code);
    TEdRecordPost::SetValue(values, QStringLiteral("Topic"), Topic);
    TEdRecordPost::SetValue(values, QStringLiteral("Content"), Content);
    TEdRecordPost::SetValue(values, QStringLiteral("TotalMoney"), TotalMoney.ToVariant());
    // An invalid date is left out of the list rather than passed as an empty value.
    if (ProposDate.isValid())
        TEdRecordPost::SetValue(values, QStringLiteral("ProposDate"), ProposDate);
    TEdRecordPost::SetValue(values, QStringLiteral("AuditState"), state);
    // A save of an existing loan leaves both balance fields out, so editing the loan does not
    // write back the balance state it was loaded with.
    if (isNew) {
        TEdRecordPost::SetValue(values, QStringLiteral("BalanceState"),
                                TChargeBill::BalanceStateText(lbOpen));
        TEdRecordPost::SetValue(values, QStringLiteral("BalanceChargeBillID"), QString());
    }
}

TLoanActions TLoanBill::Actions(bool unAuditByState) const
{
    TLoanActions a;
    // The audit form's own answer can be narrowed here but not widened: a linked loan refuses
    // un-audit even when unAuditByState is true.
    a.UnAudit = unAuditByState && BalanceState == lbOpen;
    a.ShowBalanceBill = BalanceState == lbLinked || BalanceState == lbSettled;
    a.CreateChargeBill = BalanceState == lbOpen;
    a.ChargeButton = AuditState == 3;
    a.ChargeButtonShowsBill = a.ShowBalanceBill;
    return a;
}

QString TLoanBill::DetailBillIdsOf(const QString &recordID)
{
    return QLatin1Char('\'') + recordID + QLatin1Char('\'');
}

void TLoanBill::QueueUnauditEffects(TNUDInfoList &posts, const QString &table, const QString &recordID)
{
    auto *open = new TUpdateInfoBase(RequireSqlName(table));
    open->UpdateValues().Add(QStringLiteral("BalanceState"), TChargeBill::BalanceStateText(lbOpen));
    open->Where().Filters().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual, recordID, FilterRel::And);
    // The update writes the value it filters on, so its purpose is the check: a loan that is
    // linked by now matches no row and misses the minimum of one set below.
    open->Where().Filters().AddStrItem(QStringLiteral("BalanceState"), FilterOp::StrEqual,
                                       TChargeBill::BalanceStateText(lbOpen), FilterRel::And);
    open->SetMinRowsAffected(1);
    posts.Add(open);
}

void TLoanBill::AttachAudit(TAuditHdBase &audit)
{
    // The handler reads the posts, sheet and record ID through this pointer when the un-audit
    // runs, not when it is attached. The audit object must therefore outlive any call of the
    // handler.
    TAuditHdBase *step = &audit;
    audit.OnUnAudited = [step](const QString &) {
        QueueUnauditEffects(step->Posts, step->Sheet->GetDtName(), step->RecordID);
    };
}
