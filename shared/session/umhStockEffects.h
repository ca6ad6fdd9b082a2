#pragma once

#include "mhExport.h"

#include <QString>

class TNUDInfoList;

// The stock writes of bills, for the transaction of the step that moves the stock (an audit step). Every
// write goes through the unique key (GoodsID, StorageID) of s_storage_stocks: a counter row that is
// missing is inserted with its ID by the same transaction, once per goods and storage however many lines
// name them, and the counters move by expressions on their stored values. Lines of a stored bill are read
// by the statements themselves, so the amounts are those the transaction sees, not what a form shows.

// The counters a movement changes.
enum TStockCounters : quint8 { scBook = 0, scStorage = 1, scBoth = 2 };

// The stored lines of one bill: its detail table, the bill, and the columns holding the goods, the storage
// and the quantity in base units. The display texts are the columns' names + "Values".
struct MH_EXPORT TStockLines {
    QString Table;
    QString BillID;
    QString QtyField = QStringLiteral("CurrBalanceCount");
    QString GoodsField = QStringLiteral("GoodsID");
    QString StorageField = QStringLiteral("StorageID");
};

namespace stockeffects
{

// Moves the counters of every (goods, storage) of the lines by the sum of their quantities, added when
// Increase, else taken off; with GoodsTotals the goods' own counters in s_Goods too. Lines without a
// quantity move nothing and make no counter row.
MH_EXPORT void MoveStoredLines(TNUDInfoList &posts, const TStockLines &lines, bool increase,
                               TStockCounters counters, bool goodsTotals = true);

// Moves the counters of one goods in one storage by Quantity (negative takes off), its counter row made
// when missing; the goods' own counters too. For lines the caller holds, not stored ones.
MH_EXPORT void MoveOne(TNUDInfoList &posts, const QString &goodsID, const QString &goodsText,
                       const QString &storageID, const QString &storageText, double quantity,
                       TStockCounters counters);

// Settles source order lines by the lines of a bill: each line of OrderTable whose ID the bill's
// LinkField names gets BalanceCount + and NotBalanceCount - the sum of the bill's quantities for it
// (the other way round without Settle).
MH_EXPORT void SettleOrderLines(TNUDInfoList &posts, const TStockLines &lines, const QString &orderTable,
                                const QString &linkField, bool settle);

// Written after SettleOrderLines: the transaction fails when an order line the bill settles is then
// settled beyond its count (its open count below zero), as when another bill settled it meanwhile.
// BillTable is the bill's own table.
MH_EXPORT void RequireOpenCounts(TNUDInfoList &posts, const TStockLines &lines, const QString &orderTable,
                                 const QString &linkField, const QString &billTable);

// Written after MoveStoredLines: the transaction fails when a counter row the lines move is then below
// zero (the real count with scStorage, the book count with scBook).
MH_EXPORT void RequireStock(TNUDInfoList &posts, const TStockLines &lines, TStockCounters counter,
                            const QString &billTable);

} // namespace stockeffects
