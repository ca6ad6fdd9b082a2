#pragma once

#include "uChargeBill.h"
#include "ufrmEdBillBase.h"

#include <QList>
#include <QPair>

class QAbstractItemDelegate;
class QLabel;
class TDataSetModel;
class TmhCurrencyEdit;
class TmhGridColumn;

// The form of an expense claim: expense lines by type above the claim's totals, the approved loans it
// settles on a page of their own, and the balance between the two. Loans are added only to a saved claim
// that may still change, and each link and removal is written at once. The rules are the claim object's;
// the form binds them.
class MH_EXPORT TfrmEdCharge : public TfrmEdBillBase
{
    Q_OBJECT
public:
    explicit TfrmEdCharge(QWidget *owner = nullptr);
    ~TfrmEdCharge() override;

    std::unique_ptr<TBillObject> CreateBillObject() override;
    TmhGridView *CreateDetailGrid(QWidget *parent) override;
    TClientDataSet &DetailRows() override;
    void DetailDeleted() override;
    void UpdateCaption() override;
    void AfterInit() override;
    void ShowRecord() override;
    void CreateAuditHd() override;
    void SetAuditActions(quint8 state) override;

    TChargeBill &Charge() const;
    void LoadTypeItems();
    // The totals shown again: the lines' money, the loans' money, and the balance of the two.
    void SumCharges();
    void SumLoans();

    void actAddBalanceLoanExecute();
    void actRemoveLoanExecute();
    void cxcrncydtPropertiesEditValueChanged();
    void GvColOwnerUserIDValuesPropertiesButtonClick();
    void GvColTypePropertiesButtonClick();
    // The menu of the two grids: the lines' delete on the lines, the loans' removal on the loans.
    void pmBillBasePopup(bool onLoans);

    // --- designed controls ---
    QLabel *lblTotal = nullptr;
    TmhCurrencyEdit *cxcrncydtTotal = nullptr;
    QLabel *lblLoan = nullptr;
    TmhCurrencyEdit *cxcrncydtLoan = nullptr;
    QLabel *lblBalance = nullptr;
    TmhCurrencyEdit *cxcrncydtBalance = nullptr;
    QWidget *pgTabBalanceLoad = nullptr;
    TmhGridView *gridTvBalance = nullptr;
    TmhCurrencyEdit *cxcrncydtSumLoan = nullptr;
    QAction *actAddBalanceLoan = nullptr;
    QAction *actRemoveLoan = nullptr;
    // The line columns, found again by their fields after a detail layout changed them (nullptr for one
    // a layout removed).
    TmhGridColumn *GvColSummary = nullptr;
    TmhGridColumn *GvColType = nullptr;
    TmhGridColumn *GvColMoney = nullptr;
    TmhGridColumn *GvColOccurDate = nullptr;
    TmhGridColumn *GvColOwnerUserIdValues = nullptr;

protected:
    void LoadDetailGridColumns() override;

private:
    void bindEditors();
    void syncLine() const;
    // The current line has a type: it counts and is stored.
    bool lineHasType() const;

    TmhGridView *m_lines = nullptr;
    TDataSetModel *m_linesModel = nullptr;
    TDataSetModel *m_loansModel = nullptr;
    QList<QPair<QString, QAbstractItemDelegate *>> m_editors;
    // The editor of every other cell the claim stores as typed, and the cells it does not.
    QAbstractItemDelegate *m_typedCells = nullptr;
    QAbstractItemDelegate *m_fixedCells = nullptr;
    int m_boundColumns = 0;
    QStringList m_typeItems;
    bool m_menuOnLoans = false;
};
