#pragma once

#include "uOrderBill.h"

// The sales order without widgets: an order to a customer-like object with a delivery address, which its
// lines carry with the linkman and his phone. Its stock options refuse a save and an approval whose lines
// (summed per goods and storage) ask for more than the booked or the real stock; its approval also turns a
// potential customer into a customer where the options say so, keeps the object's first sale time and
// counts the receivable towards the matching sell plans.
class MH_EXPORT TSalesOrderBill : public TOrderBill
{
public:
    // The sheets of the order, its lines, the quotations it takes lines from and its follow-up bills.
    static const QString SheetID;
    static const QString LineSheetID;
    static const QString QuotationSheetID;
    static const QString QuotationLineSheetID;
    static const QString GatheringSheetID;
    static const QString GatheringPlanSheetID;
    static const QString OutStorageSheetID;

    TSalesOrderBill(const TMdSheet *sheet, const QString &detailTable,
                    const QDomDocument &detailLayout = QDomDocument());

    static const TOrderKind &SalesOrderKind();
    // The delivery address of a customer-like record (always read from s_customer); empty without one.
    static QString CustomerConsignAdd(IDBExec &exec, const QString &objectID);

    QString ConsignAdd;

    // The system options, read when the bill is made: the lines may not ask for more than the booked
    // stock (BookCountBySellCtr), the real stock (StorCountBySellCtr); approving for a potential customer
    // makes it a customer (AutoCus).
    bool BookChecked = false;
    bool StorChecked = false;
    bool AutoCustomer = false;

    // The first line (GoodsID, StorageID, GoodsCount in base units) at which the lines of its goods and
    // storage so far ask for more stock than the options allow, as the message; empty when none does.
    QString StockRefusal(const TClientDataSet &lines) const;

    bool Validate(const TBillAsk &ask, QString &refusal) const override;
    // The stock options over the stored lines.
    bool CheckPass(IDBExec &exec, const QString &recordID, QString &refusal) const override;
    void CollectMasterValues(TParameList &values) const override;
    void QueuePassEffects(TNUDInfoList &posts, const QString &recordID) override;
    void QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID) override;

protected:
    void NewDetailInfo(const TClientDataSet &line, TParameList &values) const override;
    void AddObjectValues(TCounterUpdate &object, const TClientDataSet &master, bool pass) const override;

private:
    void queuePlans(TNUDInfoList &posts, const QString &recordID, bool pass);
};
