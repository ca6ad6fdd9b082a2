#pragma once

#include "mhCurrency.h"
#include "mhDataSet.h"
#include "uBillObject.h"
#include "umhStockEffects.h"

#include <QStringList>

class IDBExec;

// A bill whose lines move goods between storage places (the goods transfer, the other in- and
// out-storage bills), without widgets. A line has goods, a unit, the count in that unit (AggGoodsCount,
// shown) and in base units (the stored count column), and its storage places; the count in base units
// always follows the shown count and the unit's factor (AggUnitRootNum). The lines end in one line
// without goods where new goods are entered. A save writes the master, a delete of the stored lines and
// one insert per line under the line's own ID, in one transaction.
class MH_EXPORT TStockLineBill : public TBillObject
{
public:
    // DetailTable is the lines' table, CountField its count column in base units, StorageFields the
    // storage columns of a line (each with its "Values" column).
    TStockLineBill(quint8 billKind, const TMdSheet *sheet, const QString &detailTable, const QString &countField,
                   const QStringList &storageFields);

    const QString &DetailTable() const { return m_detailTable; }
    const QString &CountField() const { return m_countField; }
    TClientDataSet &Lines() { return m_lines; }
    const TClientDataSet &Lines() const { return m_lines; }

    // The lines of a stored bill ("-1": none), each with its unit's factor; a line whose unit is gone
    // counts in base units and is kept. Ends in the empty line.
    void LoadLines(IDBExec &exec, const QString &billID);
    // Keeps exactly one line without goods at the end; the current line stays.
    void AppendBlankLine();
    // Deletes the current line when it has goods.
    void DeleteLine();

    // --- the current line ---
    // Goods is the s_goods row: its default unit, Specs and base unit; the count stays. Raises
    // TMhRegError when the default unit's factor is 0.
    virtual void SetGoods(const TClientDataSet &goods, const QString &displayText);
    void SetGoodsByID(IDBExec &exec, const QString &goodsID, const QString &displayText);
    // The unit rows (s_goods_unititem) of the current line's goods; empty without goods.
    TClientDataSet UnitsOfLine(IDBExec &exec) const;
    // The shown count stays, the count in base units follows the new factor. False with Refusal for a
    // unit of factor 0 (nothing changes).
    bool SetUnit(const TClientDataSet &unit, QString &refusal);
    void SetCount(const QVariant &shownCount);
    void SetRemark(const QString &remark);
    // A storage column of the line; a place the user may not use is refused with "您没有足够的权限选择此货位".
    bool SetStorage(const QString &field, const QString &storageID, const QString &name, QString &refusal);

    // The storage tree of the current line's goods (see StorageTreeOf).
    TClientDataSet StorageTree(IDBExec &exec) const;
    // The storages the current user may use; the first is where new lines of bills with one storage start.
    void SetQueryStorageIds(IDBExec &exec, const QStringList &storageIDs);
    const QStringList &QueryStorageIds() const { return m_queryStorageIds; }
    const QString &DefaultStorageID() const { return m_defaultStorageID; }
    const QString &DefaultStorageName() const { return m_defaultStorageName; }

    void QueuePosts(TNUDInfoList &posts, const QString &recordID, bool isNew) override;

protected:
    bool hasGoods(const TClientDataSet &line) const;
    // Only the empty line: "请输入明细".
    bool checkHasLines(QString &refusal) const;
    // The stored lines as the stock writes read them, moving the stock of StorageField.
    TStockLines storedLines(const QString &recordID, const QString &storageField) const;
    // Values of a stored line besides those every line has.
    virtual void addLineValues(const TClientDataSet &line, TParameList &values) const = 0;

private:
    void recount();

    QString m_detailTable;
    QString m_countField;
    QStringList m_storageFields;
    TClientDataSet m_lines;
    QStringList m_queryStorageIds;
    QString m_defaultStorageID;
    QString m_defaultStorageName;
};

// The goods transfer bill ("调拨"): each line moves its count from an out storage to an in storage, book
// and real stock alike, on approval; un-audit moves it back. No stock is checked: a transfer may take the
// out storage below zero.
class MH_EXPORT TGoodsTransferBill : public TStockLineBill
{
public:
    explicit TGoodsTransferBill(const TMdSheet *sheet);

    // A transfer belongs to no object.
    IAppCache::TModuleList ObjectKinds(IAppCache &cache) const override;

    bool Validate(const TBillAsk &ask, QString &refusal) const override;
    void QueuePassEffects(TNUDInfoList &posts, const QString &recordID) override;
    void QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID) override;

protected:
    void addLineValues(const TClientDataSet &line, TParameList &values) const override;
};

// Kinds of the other in- and out-storage bills.
enum TOtherStorageKind : quint8 { bkOtherInStorage = 9, bkOtherOutStorage = 10 };

// One workbook row that was not imported: its row number (from 1, titles not counted) and goods name.
struct TSkippedRow {
    int Row = 0;
    QString Name;
};

// The other in-storage (kind 9) and out-storage (kind 10) bills: stock that enters or leaves without a
// purchase or a sale. Approval adds (in) or takes off (out) every line's count on both counters of its
// storage and goods; un-audit does the opposite. Lines can be imported from an Excel workbook.
class MH_EXPORT TOtherStorageBill : public TStockLineBill
{
public:
    TOtherStorageBill(quint8 billKind, const TMdSheet *sheet, const QString &detailTable);

    // The kinds of object the bill may name: customers, potential customers and suppliers.
    static IAppCache::TModuleList FixedObjectKinds();
    IAppCache::TModuleList ObjectKinds(IAppCache &cache) const override;

    // New lines start in the default storage.
    void SetGoods(const TClientDataSet &goods, const QString &displayText) override;

    // Appends a line for every row of the first worksheet of the workbook (titles in the first row; goods
    // name, Specs, count in the goods' default unit and remark in the first four columns). Rows
    // whose goods name matches no goods are left out and returned. Progress, when set, hears each row
    // done (from 1) and the count of rows. Raises TMhRegError when the workbook cannot be read; the lines
    // imported until then stay.
    QList<TSkippedRow> ImportXls(IDBExec &exec, const QString &path,
                                 const std::function<void(int row, int count)> &progress = {});

    bool Validate(const TBillAsk &ask, QString &refusal) const override;
    void QueuePassEffects(TNUDInfoList &posts, const QString &recordID) override;
    void QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID) override;

protected:
    void addLineValues(const TClientDataSet &line, TParameList &values) const override;
};
