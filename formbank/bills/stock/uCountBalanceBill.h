#pragma once

#include "mhCurrency.h"
#include "mhDataSet.h"
#include "uBillObject.h"
#include "umhStockEffects.h"

class IDBExec;
class TAuditHdBase;

// A quantity settlement bill without widgets: it takes goods out of (kind 6) or into (kind 7) storage
// against the open lines of approved orders of its object (sales order lines, purchase lines). The lines
// are those order lines, each with the count this bill moves in the line's unit (AggCurrBalanceCount)
// and in base units (CurrBalanceCount); only lines with a count are stored, pointing at their order line
// by SellOrderDetailID. An audit pass settles the order lines and moves the real stock, an un-audit
// takes both back, each computed from the bill's stored lines inside the audit step's transaction.
class MH_EXPORT TCountBalanceBill : public TBillObject
{
public:
    // Sheet is the bill's sheet, DetailSheet the sheet of its lines and SourceSheet that of the order lines
    // it settles, all owned by the application cache.
    TCountBalanceBill(quint8 billKind, const TMdSheet *sheet, const TMdSheet *detailSheet,
                      const TMdSheet *sourceSheet);

    const TMdSheet *DetailSheet() const { return m_detailSheet; }
    const TMdSheet *SourceSheet() const { return m_sourceSheet; }
    // The bill's lines carry a price and money (the detail sheet has CurrBalanceRate).
    bool HasRate() const { return m_hasRate; }
    TClientDataSet &Lines() { return m_lines; }
    const TClientDataSet &Lines() const { return m_lines; }
    // Set by the order that opens the bill: only that order's lines are offered.
    QString SettledBillId;

    // The approved order lines of the object the user may see: while the bill is not submitted (or was
    // overruled) every open line, with this bill's counts where it has them; once submitted only the lines
    // it settles. An approved bill shows the order lines' counts as they were before it.
    void LoadBalanceItems(IDBExec &exec, const QString &objectID, const QString &recordID);

    // --- the current line ---
    // The count in the line's unit (Null clears it); the base count, the tick and the money follow.
    void SetCurrCount(const QVariant &shownCount);
    // Ticked takes the whole open count, unticked clears it.
    void SetSelected(bool selected);
    // Drops the current line from this bill (the order line stays as it is).
    void DeleteLine();

    // The captions of the count columns: "本次出库数量"/"本次入库数量" and "待出库数量"/"待入库数量".
    QString CurrCountCaption() const;
    QString OpenCountCaption() const;

    bool Validate(const TBillAsk &ask, QString &refusal) const override;
    void QueuePosts(TNUDInfoList &posts, const QString &recordID, bool isNew) override;
    void QueuePassEffects(TNUDInfoList &posts, const QString &recordID) override;
    void QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID) override;

    // Before a pass: the stored lines against the open counts of their order lines as stored now; false
    // with Refusal naming the first line that would settle more than is open.
    bool CheckPass(IDBExec &exec, const QString &recordID, QString &refusal) const;
    // Lets the audit steps of Audit carry the bill's effects and check a pass first (refusals through
    // Refuse); the bill and Exec must outlive Audit's steps.
    void AttachStockAudit(TAuditHdBase &audit, IDBExec &exec, const std::function<void(const QString &)> &refuse);

protected:
    // The stored lines of the bill, as the stock writes read them.
    TStockLines StoredLines(const QString &recordID) const;

private:
    void ApplyBalanceCounts();
    std::unique_ptr<TNewInfoBase> newLineInfo(const TClientDataSet &line, const QString &recordID) const;

    const TMdSheet *m_detailSheet;
    const TMdSheet *m_sourceSheet;
    QString m_detailTable;
    QString m_sourceTable;
    bool m_hasRate;
    TClientDataSet m_lines;
};

// The sales out-storage bill: settles sales order lines and takes the real stock out; keeps the consignee.
// With the system option StorCountByOutStorageCtr on, a line above the real stock of its goods and storage
// is refused, at the save and again inside the pass.
class MH_EXPORT TOutStorageBill : public TCountBalanceBill
{
public:
    TOutStorageBill(const TMdSheet *sheet, const TMdSheet *detailSheet, const TMdSheet *sourceSheet);

    QString Linkman;
    QString LinkmanPhone;
    QString ConsignAdd;
    // StorCountByOutStorageCtr, read from the system options when the bill is made.
    bool StockChecked = false;

    // Consignee values of a stored bill or of the order that opened it.
    void LoadConsignee(const TClientDataSet &row);

    bool Validate(const TBillAsk &ask, QString &refusal) const override;
    void CollectMasterValues(TParameList &values) const override;
    void QueuePassEffects(TNUDInfoList &posts, const QString &recordID) override;
};

// The purchase in-storage bill: settles purchase lines and puts the real stock in.
class MH_EXPORT TInStorageBill : public TCountBalanceBill
{
public:
    TInStorageBill(const TMdSheet *sheet, const TMdSheet *detailSheet, const TMdSheet *sourceSheet);
};
