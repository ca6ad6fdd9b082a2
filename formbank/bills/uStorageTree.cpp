/*
 * Reads storages from the database for a bill line. One function copies a joined query of storages
 * and stock into an in-memory tree with quantities in the line's unit, and the other finds the
 * first existing storage in a list. Neither keeps state between calls.
 */
#include "uStorageTree.h"

#include "mhCurrency.h"
#include "mhOpenDataSet.h"

TClientDataSet StorageTreeOf(IDBExec &exec, const QString &goodsID, const QString &unitName, qint64 root,
                             const QStringList &allowed)
{
    // The goods test sits in the join condition, so a storage without stock of these goods still
    // gets a row; in a Where clause it would drop out.
    TClientDataSet rows = OpenDataSet(
        exec,
        QStringLiteral(
            "Select S_storage.ID, S_storage.ParentID, S_storage.Name, s_storage_stocks.StorageCount, "
            "s_storage_stocks.BookCount From S_Storage Left JOIN s_storage_stocks On "
            "((S_storage.ID = s_storage_stocks.StorageID) AND (s_storage_stocks.GoodsID = :GoodsID)) "
            "Order by S_storage.TreeLevel, S_storage.Serial"),
        {{QStringLiteral(":GoodsID"), goodsID}});
    // A root of zero or less counts as 1, so the divisions below never divide by zero. With a root
    // of 12, a stock of 144 becomes 12.
    root = std::max<qint64>(root, 1);
    TClientDataSet tree;
    tree.AddFieldDef(QStringLiteral("ID"), ftString, 38);
    tree.AddFieldDef(QStringLiteral("ParentID"), ftString, 38);
    tree.AddFieldDef(QStringLiteral("Name"), ftString, 200);
    tree.AddFieldDef(QStringLiteral("Unitage"), ftString, 50);
    tree.AddFieldDef(QStringLiteral("BookCount"), ftCurrency);
    tree.AddFieldDef(QStringLiteral("StorageCount"), ftCurrency);
    tree.AddFieldDef(QStringLiteral("Allowed"), ftInteger);
    tree.CreateDataSet();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString id = rows.AsString(QStringLiteral("ID"));
        tree.AppendRecord({id, rows.FieldValue(QStringLiteral("ParentID")), rows.FieldValue(QStringLiteral("Name")),
                           unitName, QVariant::fromValue(rows.AsCurrency(QStringLiteral("BookCount")) / root),
                           QVariant::fromValue(rows.AsCurrency(QStringLiteral("StorageCount")) / root),
                           allowed.contains(id) ? 1 : 0});
    }
    tree.First();
    return tree;
}

void DefaultStorageOf(IDBExec &exec, const QStringList &storageIDs, QString &id, QString &name)
{
    // Cleared first, so a list without a match leaves no old text. For A, B where only B exists,
    // the second query gives B.
    id.clear();
    name.clear();
    for (const QString &storage : storageIDs) {
        const TClientDataSet row = OpenDataSet(exec, QStringLiteral("Select ID, Name from s_storage where ID = :ID"),
                                               {{QStringLiteral(":ID"), storage}});
        if (!row.IsEmpty()) {
            id = row.AsString(QStringLiteral("ID"));
            name = row.AsString(QStringLiteral("Name"));
            return;
        }
    }
}
