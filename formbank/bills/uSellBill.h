#pragma once

#include "mhCurrency.h"
#include "mhDataSet.h"
#include "uBillObject.h"

#include <QDomDocument>
#include <QStringList>

class IDBExec;

// Records a goods-line bill lets the user create on the spot (nothing of them goes into the bill).
enum TQuickNewKind : quint8 { qnCustomer = 0, qnGoods = 1, qnProvider = 2 };

// The sheet of such a record, the name of its initial-value list, and the module and operation of the
// right to create it (operation 1, "新建", of the sheet's module).
struct TQuickNewTarget {
    QString SheetID;
    QString ListName;
    int MdID = 0;
    int OpCtr = 1;
};

// What a save does with a line whose price is outside the goods' limits.
enum TPriceVerdict : quint8 { pvPass = 0, pvAsk = 1, pvRefuse = 2 };

// A bill whose lines are goods with a count, a unit, a storage place, a price and a discount (quotation,
// sales order, inquiry, purchase), without widgets. Counts and prices are stored per base unit and shown
// per the line's chosen unit: AggGoodsCount = GoodsCount / AggUnitRootNum, AggRate = Rate * AggUnitRootNum.
// The lines always end in one line without goods, where new goods are entered. A save writes the master,
// a delete of the stored lines and one insert per line, and marks the used goods protected, in one
// transaction.
class MH_EXPORT TSellBill : public TBillObject
{
public:
    // DetailTable is the detail sheet's table (an SQL name); DetailLayout its detail grid layout (GdCol),
    // whose related (NodeType 3) and system (4) columns are stored with the line too.
    TSellBill(quint8 billKind, const TMdSheet *sheet, const QString &detailTable,
              const QDomDocument &detailLayout = QDomDocument());

    const QString &DetailTable() const { return m_detailTable; }
    // The detail layout changed (the column dialog stored another).
    void SetDetailLayout(const QDomDocument &layout) { m_detailLayout = layout; }
    TClientDataSet &Lines() { return m_lines; }
    const TClientDataSet &Lines() const { return m_lines; }

    // The lines of a stored bill ("-1" or empty: none), each with its unit factor and the goods' current
    // price limits; a line whose unit is gone shows per base unit. Ends in the empty line.
    void LoadLines(IDBExec &exec, const QString &billID);
    // Keeps exactly one line without goods at the end; the current line stays.
    void AppendBlankLine();
    // Deletes the current line (not the empty one) and keeps the end line.
    void DeleteLine();

    // --- the current line ---
    // Goods is the s_goods row: default unit, standard price of the bill's side, limits, default storage.
    // Raises TMhRegError when the goods' default unit factor is 0.
    void SetGoods(const TClientDataSet &goods, const QString &displayText);
    void SetGoodsByID(IDBExec &exec, const QString &goodsID, const QString &displayText);
    // The unit rows (s_goods_unititem) of the current line's goods; empty without goods.
    TClientDataSet UnitsOfLine(IDBExec &exec) const;
    // Unit is one unit row: the shown count and the price per base unit stay, the base count, the shown
    // price and the money follow. False with Refusal for a unit of factor 0 (nothing changes).
    bool SetUnit(const TClientDataSet &unit, QString &refusal);
    void SetCount(const TCurrency &shownCount);
    void SetDiscount(const TCurrency &discount);
    // The user typed a price per chosen unit.
    void SetShownRate(const TCurrency &shownRate);
    // The storage place; a place the user may not use is refused with "您没有足够的权限选择此货位".
    bool SetStorage(const QString &storageID, const QString &name, QString &refusal);
    // Recomputes the base count, open count and money of the current line, then the totals. Lines without
    // a count, discount, price or unit factor are left alone.
    void CalcLine();

    // The storage tree of the current line's goods: ID, ParentID, Name, Unitage, BookCount, StorageCount
    // (in the line's unit) and Allowed (1 for a place of QueryStorageIds), parents before children.
    TClientDataSet StorageTree(IDBExec &exec) const;
    // The storages the current user may use; the first is where new lines start.
    void SetQueryStorageIds(IDBExec &exec, const QStringList &storageIDs);
    const QString &DefaultStorageID() const { return m_defaultStorageID; }
    const QString &DefaultStorageName() const { return m_defaultStorageName; }

    // --- totals ---
    TCurrency Total() const { return m_total; }
    TCurrency BillDiscount() const { return m_billDiscount; }
    void SetBillDiscount(const TCurrency &discount) { m_billDiscount = discount; }
    TCurrency Receivables() const { return m_total - m_billDiscount; }
    void SumLines();

    // The linkmen of the bill's object: Name and Phone (mobile, work and home numbers that are not empty,
    // joined by ",").
    static TClientDataSet Linkmen(IDBExec &exec, const QString &objectID);
    QString Linkman;
    QString LinkmanPhone;

    // The price rule: sales-side bills refuse or ask below MinRate, purchase-side ones above MaxRate; a
    // limit of 0 is none; RateCheck 1 refuses, anything else asks.
    static TPriceVerdict CheckPrice(quint8 billKind, const TCurrency &rate, const TCurrency &minRate,
                                    const TCurrency &maxRate, int rateCheck);

    // The price query of a goods: its standard price and price limit, and the latest, highest, average and
    // lowest price of the passed lines of the detail table (ID, Type, Price), for the bill's side. The
    // stand-alone version cannot run it: false with "单机版不支持此功能".
    bool PriceHistory(IDBExec &exec, const QString &goodsID, TClientDataSet &prices, QString &refusal) const;

    static TQuickNewTarget QuickNewTarget(TQuickNewKind kind);
    // The initial values of the new record: created from a bill (RcRltType 2), goods without a type.
    static void QuickNewValues(TQuickNewKind kind, TParameList &values);
    // Whether the current user may create such a record.
    static bool MayQuickNew(TQuickNewKind kind);

    bool Validate(const TBillAsk &ask, QString &refusal) const override;
    void CollectMasterValues(TParameList &values) const override;
    void QueuePosts(TNUDInfoList &posts, const QString &recordID, bool isNew) override;
    // The goods line's own fields and the detail layout's related and main-field columns, but for what the
    // bill writes itself (its object, date, code, stamps and owner, and what a concrete bill adds).
    bool StoresLineField(const QString &field) const override;

protected:
    // Values of a concrete bill that each stored line carries besides the goods line's own.
    virtual void NewDetailInfo(const TClientDataSet &line, TParameList &values) const;

private:
    bool hasGoods() const;
    bool checkLinePrice(const TClientDataSet &line, const TBillAsk &ask, QString &refusal) const;
    std::unique_ptr<TNewInfoBase> newLineInfo(const TClientDataSet &line, const QString &recordID) const;
    // The values of a stored line that the bill gives, whatever the line holds.
    void addBillValues(const TClientDataSet &line, const QString &recordID, TParameList &values) const;
    // The columns of the detail layout stored with a line: related (NodeType 3) and main fields (4).
    QStringList storedLayoutColumns() const;
    void addLayoutColumns(const TClientDataSet &line, TParameList &values) const;

    QString m_detailTable;
    QDomDocument m_detailLayout;
    TClientDataSet m_lines;
    QStringList m_queryStorageIds;
    QString m_defaultStorageID;
    QString m_defaultStorageName;
    TCurrency m_total;
    TCurrency m_billDiscount;
};
