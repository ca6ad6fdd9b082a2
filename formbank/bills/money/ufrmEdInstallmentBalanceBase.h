#pragma once

#include "uInstalmentPlan.h"
#include "ufrmEdRcByPro.h"

#include <QAbstractItemView>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;
class TMdSheet;
class TmhCurrencyEdit;

// The editor of an instalment plan: one approved order chosen once, its amounts, and a grid of its
// numbered instalments that always ends in a blank row where the next one is typed. The rules (cell
// checks, sums, save checks, the item writes keeping their IDs) are the plan object's; the form shows it
// and hands it what is typed. The gathering and payment plans derive from it and set its kind; on its own
// it edits the instalments of a sales order.
class MH_EXPORT TfrmEdInstallmentBalanceBase : public TfrmEdRcByPro
{
    Q_OBJECT
public:
    explicit TfrmEdInstallmentBalanceBase(QWidget *owner = nullptr);
    ~TfrmEdInstallmentBalanceBase() override;

    // Columns of the item grid.
    enum TImColumn : int {
        grdColClose = 0,
        grdColImNo,
        grdColImName,
        grdColMoney,
        grdColBanalceMoney,
        grdColNotBanalceMoney,
        grdColLastBalanceDate,
        grdColEndDate,
        ImColumnCount
    };

    // The plan object (valid once InitEdit ran).
    TInstalmentPlan &Plan() const;

    void UpdateCaption() override;
    void AfterInit() override;
    void ShowRecord() override;
    bool ValidateRecord() override;
    void BeforeNewPost() override;
    void BeforeUpdatePost() override;
    void AfterSave() override;
    // The plan's master values into ChangedValues before a post.
    virtual void CollectMasterValues();

    // A new plan's order: one that has a plan already offers to edit that plan instead.
    void SelectOrder(const QString &orderID);

    // --- designed controls ---
    QWidget *cxtbshtIm = nullptr;
    QLabel *lblBillCode = nullptr;
    QLineEdit *btnSelBill = nullptr;
    QLabel *lblCusName = nullptr;
    QLabel *lblVCusName = nullptr;
    QLineEdit *edtCode = nullptr;
    QLineEdit *edtTopic = nullptr;
    QCheckBox *chkClose = nullptr;
    QLabel *lblOccurMoney = nullptr;
    TmhCurrencyEdit *cxcrncydtOccurMoney = nullptr;
    QLabel *lblBanalceMoney = nullptr;
    TmhCurrencyEdit *cxcrncydtBanalceMoney = nullptr;
    QLabel *lblNotBanalceMoney = nullptr;
    TmhCurrencyEdit *cxcrncydtNotBanalceMoney = nullptr;
    QLabel *lblImCount = nullptr;
    QLabel *lblvImCount = nullptr;
    QLabel *lblImMoney = nullptr;
    QLabel *lblvImMoney = nullptr;
    QLabel *lblNotMoney = nullptr;
    TmhCurrencyEdit *cxcrncydtNotImMoney = nullptr;
    QLabel *lblNotBalnaceMoney = nullptr;
    TmhCurrencyEdit *cxcrncydtNotImBalnaceMoney = nullptr;
    QTableWidget *cxgrdtblvwIm = nullptr;
    QMenu *pmIm = nullptr;
    QAction *actDelImItem = nullptr;

    // --- handlers ---
    void btnSelBillPropertiesButtonClick();
    void actDelImItemExecute();

protected:
    TfrmEdInstallmentBalanceBase(QWidget *owner, quint8 kind);

private:
    // The item being edited is the grid's current row.
    int currentItem() const;
    // Its item; nullptr without a current row.
    const TInstalmentItem *editedItem() const;
    void takeRefusal(bool taken, const QString &refusal);
    void showOrder();
    void showItems();
    void setCellEditors();

    const quint8 m_kind;
    std::unique_ptr<TInstalmentPlan> m_plan;
    TMdSheet *m_itemSheet = nullptr;
    QAbstractItemView::EditTriggers m_editTriggers;
};
