#pragma once

#include "mhCurrency.h"
#include "mhDataSet.h"
#include "uBillObject.h"

#include <QStringList>
#include <functional>

class IDBExec;
class TFilters;

// Where a loan stands with the claims ("未核销", "核销审核中", "已核销").
enum TLoanBalanceState : quint8 { lbOpen = 0, lbLinked = 1, lbSettled = 2 };

// An expense claim without widgets: expense lines by type, the approved loans it settles, and the
// balance between the two. Loans are linked and removed at once, each change one transaction that names
// the states it expects of the loan and of the claim; approving the claim settles its loans and un-auditing
// it takes them back, in the audit step's own transaction.
class MH_EXPORT TChargeBill : public TBillObject
{
public:
    static const QString SheetID;     // the claims
    static const QString LineSheetID; // their lines
    static const QString LoanSheetID; // the loans

    // Sheet, LineSheet and LoanSheet are the claims', lines' and loans' sheets, owned by the application
    // cache.
    TChargeBill(const TMdSheet *sheet, const TMdSheet *lineSheet, const TMdSheet *loanSheet);

    const QString &ClaimTable() const { return m_claimTable; }
    const QString &LoanTable() const { return m_loanTable; }
    static QString BalanceStateText(quint8 state);
    // The expense types: the drop-down items of the lines' Type field, split at commas and line breaks.
    static QStringList TypeItems(const TMdSheet &lineSheet);

    // --- lines; a line counts when it has a type, and the lines end in one without ---
    TClientDataSet &Lines() { return m_lines; }
    const TClientDataSet &Lines() const { return m_lines; }
    // The stored lines of a claim (none for an empty ID) and the empty line.
    void LoadLines(IDBExec &exec, const QString &recordID);
    // A line of no money for the current user, dated today; the cursor stays on the line before it.
    void AppendBlankCharge();
    // Choosing a type on the empty line adds the next empty line.
    void SetLineType(const QString &type);
    void SetLineMoney(const TCurrency &money);
    void SetLineOwner(const QString &userID, const QString &userName, const QString &orgID,
                      const QString &orgName);
    // Deletes the current line, never the last empty one.
    void DeleteLine();
    TCurrency TotalMoney() const;

    // --- linked loans ---
    TClientDataSet &Loans() { return m_loans; }
    const TClientDataSet &Loans() const { return m_loans; }
    // The loans the claim settles (none for an empty ID).
    void LoadLoans(IDBExec &exec, const QString &recordID);
    TCurrency LoanMoney() const;
    TCurrency BalanceMoney() const { return LoanMoney() - TotalMoney(); }
    // The loans a claim may take: approved, settled by no claim.
    void OfferedLoanFilters(TFilters &filters, const QString &recordID) const;
    // Lines for the approved open loans among DetailBillIds (quoted loan IDs), one per loan for its amount.
    // A list that is not a list of IDs raises TMhRegError 904.
    void AddLoanLines(IDBExec &exec, const QString &detailBillIds);
    // Links each of the loans to the stored claim, one transaction per loan with the claim's Protected flag
    // and loan money; a loan another claim took first (or no longer approved) is left out. The claim must be
    // editable (not submitted or overruled), else TMhRegError 302. Gives the loans linked; reloads Loans.
    QStringList LinkLoans(IDBExec &exec, const QString &recordID, const QStringList &loanIDs);
    // Returns the loans to open in one transaction; the claim's loan money follows, and its Protected flag
    // is cleared with its last loan. Reloads Loans.
    void RemoveLoans(IDBExec &exec, const QString &recordID, const QStringList &loanIDs);
    // An overruled claim that still settles loans stays protected. Runs after the overrule was written.
    void AfterOverrule(IDBExec &exec, const QString &recordID);
    // A new claim made for loans: with approved open loans among DetailBillIds, Save stores the claim and
    // gives its ID (empty when it could not be stored) and the first of them is linked. False when nothing
    // was linked.
    bool LinkLoansOfNewBill(IDBExec &exec, const QString &detailBillIds,
                            const std::function<QString()> &save);

    // --- save and audit ---
    // The claim's own checks: a required topic, each line's type and money, something to claim.
    bool Validate(const TBillAsk &ask, QString &refusal) const override;
    void CollectMasterValues(TParameList &values) const override;
    // The stored lines replaced by the lines with a type.
    void QueuePosts(TNUDInfoList &posts, const QString &recordID, bool isNew) override;
    // The claim's own line fields (summary, type, money, date, remark, creator and owner); the further
    // columns of a detail layout are not stored.
    bool StoresLineField(const QString &field) const override;
    void QueuePassEffects(TNUDInfoList &posts, const QString &recordID) override;
    void QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID) override;

private:
    TClientDataSet openLoans(IDBExec &exec, const QStringList &ids) const;
    bool linkLoan(IDBExec &exec, const QString &recordID, const QString &loanID);

    QString m_claimTable;
    QString m_lineTable;
    QString m_loanTable;
    bool m_topicRequired = false;
    TClientDataSet m_lines;
    TClientDataSet m_loans;
};
