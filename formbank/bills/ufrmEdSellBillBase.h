#pragma once

#include "uSellBill.h"
#include "ufrmEdBillBase.h"

class QFrame;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBillLinesGrid;
class TmhCurrencyEdit;

// The editor of the bills whose lines are goods with a count, a unit, a storage place, a price and a
// discount (quotation, sales order, inquiry, purchase): the goods-line grid, totals and bill discount, the
// linkman of the bill's object with his phone numbers, the price query of a line's goods, and new
// customers, goods and suppliers created on the spot. The rules are the TSellBill's. Registered, but only
// its subclasses are usable: they set BillKind and DetailSheet in their constructors and supply their
// TSellBill (with its pass and un-audit writes) through CreateSellBill.
class MH_EXPORT TfrmEdSellBillBase : public TfrmEdBillBase
{
    Q_OBJECT
public:
    explicit TfrmEdSellBillBase(QWidget *owner = nullptr);
    ~TfrmEdSellBillBase() override;

    // The bill object of a concrete bill; here a TSellBill of BillKind on the form's sheet and the detail
    // sheet's table and layout (DetailTableName, DetailLayout).
    virtual std::unique_ptr<TSellBill> CreateSellBill();
    std::unique_ptr<TBillObject> CreateBillObject() final;
    TmhGridView *CreateDetailGrid(QWidget *parent) override;
    TClientDataSet &DetailRows() override;
    void ReadMasterEditors() override;
    void DetailDeleted() override;
    void btnEdtBillObjPropertiesEditValueChanged() override;

    void UpdateCaption() override;
    void AfterInit() override;
    void ShowRecord() override;
    void SetPrintActions() override;
    void SetAuditActions(quint8 state) override;

    // --- hooks added here ---
    // The line money totalled into the editors.
    virtual void SumDetail();
    // One empty line at the end of the grid, where goods are entered.
    virtual void AppendBlankDetail();

    TSellBill &SellBill() const;
    // The goods-line grid (gridTvDetail).
    TBillLinesGrid *LinesGrid() const;

    // --- designed controls ---
    QLabel *lblTotal = nullptr;
    TmhCurrencyEdit *crdtTotal = nullptr;
    QLabel *lblBillDiscount = nullptr;
    TmhCurrencyEdit *crdtBillDiscount = nullptr;
    QLabel *lblReceivables = nullptr;
    TmhCurrencyEdit *crdtReceivables = nullptr;
    QLabel *lblLinkman = nullptr;
    QComboBox *cbbLinkman = nullptr;
    QLabel *lblLinkmanPhone = nullptr;
    QLineEdit *edtLinkmanPhone = nullptr;
    QFrame *pnlPrice = nullptr;
    QLabel *lblGoodsPrice = nullptr;
    QToolButton *imgClose = nullptr;
    QTreeWidget *cxtlstPrice = nullptr;
    QMenu *brsubOp = nullptr;
    QAction *actCustomerNew = nullptr;
    QAction *actGoodsNew = nullptr;
    QAction *actProviderNew = nullptr;
    QAction *actPrice = nullptr;

    // --- handlers ---
    void actCustomerNewExecute();
    void actGoodsNewExecute();
    void actProviderNewExecute();
    void actPriceExecute();
    void cbbLinkmanPropertiesChange();
    void crdtBillDiscountPropertiesEditValueChanged();
    void cxtlstPriceDblClick(QTreeWidgetItem *node);
    void GvColGoodsNamePropertiesButtonClick();
    void pmBillBasePopup();

protected:
    void LoadDetailGridColumns() override;
    // The linkmen of the bill's object, the first one chosen.
    void LoadLinkmen();
    // The detail sheet's table; raises when the bill has no detail sheet.
    QString DetailTableName() const;

private:
    void quickNew(TQuickNewKind kind);
};
