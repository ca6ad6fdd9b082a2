#pragma once

#include "mhCurrency.h"
#include "mhExport.h"

#include <QDate>
#include <QString>

class TAuditHdBase;
class TClientDataSet;
class TNUDInfoList;
class TParameList;

// Which of a loan's own actions are open, by its audit state and where it stands with the claims.
struct TLoanActions {
    bool UnAudit = false;               // only while no claim settles it
    bool ShowBalanceBill = false;       // "查看核销单据": a claim settles it or is about to
    bool CreateChargeBill = false;      // "生成报销单": still open
    bool ChargeButton = false;          // the tool button is shown for an approved loan ...
    bool ChargeButtonShowsBill = false; // ... and opens the claim when there is one
};

// A loan bill without widgets: money advanced to an employee, which an approved claim later settles.
class MH_EXPORT TLoanBill
{
public:
    TLoanBill();

    QString Code;
    QString Topic;
    QString Content;
    TCurrency TotalMoney;
    QDate ProposDate = QDate::currentDate();
    quint8 AuditState = 0;
    quint8 BalanceState = 0;
    QString BalanceChargeBillID;
    QString OwnerUserID;
    QString OwnerUserName;
    QString OwnerOrgID;
    QString OwnerOrgName;

    void LoadLoan(const TClientDataSet &row);
    // "请输入主题", "请输入借支金额", "请选择申请人", the first that applies.
    bool Validate(QString &refusal) const;
    // The values a save writes; a new loan starts open, settled by no claim.
    void CollectLoanValues(TParameList &values, bool isNew) const;
    // The actions open after the audit actions of State (UnAuditByState: un-audit as the audit form sets it).
    TLoanActions Actions(bool unAuditByState) const;
    // The initial value of a claim made for this loan: DetailBillIds, the loan's quoted ID.
    static QString DetailBillIdsOf(const QString &recordID);

    // The loan's un-audit names the state it expects: a loan a claim took meanwhile is not un-audited.
    // Table is the loan sheet's table.
    static void QueueUnauditEffects(TNUDInfoList &posts, const QString &table, const QString &recordID);
    static void AttachAudit(TAuditHdBase &audit);
};
