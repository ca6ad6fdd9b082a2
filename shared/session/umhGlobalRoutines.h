#pragma once

#include "IAppCache.h"
#include "mhExport.h"

#include <QDomDocument>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

class QComboBox;
class TClientDataSet;
class TDTFieldInfoBase;
class TFilters;
class TMdSheet;
class TNUDInfoList;

// Shared routines for module sheets and common record chores. They act on the registered session (its
// executor, cache, dialect, login type and window; "系统未初始化" without one); executor errors reach the
// caller.

// The sheet of the s_MdSheet row with that ID; nullptr when there is none. The caller owns it.
MH_EXPORT std::unique_ptr<TMdSheet> LoadMdSheet(const QString &id);
// The session cache's sheet of that id; a sheet the cache does not have raises TMhRegError "模块不存在[id]".
MH_EXPORT TMdSheet &RequireMdSheet(const QString &mdSheetId);
// Write the sheet's properties and document, or only its document or grid layout, back to its row; false
// when the executor reports a failure.
MH_EXPORT bool UpdateMdSheetProperties(const TMdSheet &sheet);
MH_EXPORT bool UpdateMdSheetFrameXml(const QString &id, const QDomDocument &doc);
MH_EXPORT bool UpdateMdSheetGridColXml(const QString &id, const QDomDocument &doc);

// The attribute Value of the system option Name (a child of the options' root); unassigned when missing.
MH_EXPORT void GetSysSetValue(const QString &name, QVariant &value);

// The drop-down items of a main-table field of the cached sheet (its DropDownItems, split at ",") become the
// combo's list; a missing field leaves the combo as it is.
MH_EXPORT void FillMRUItemsFromSetting(const QString &mdSheetId, const QString &fieldName, QComboBox *edit);
// Selects the first item whose value (item data) equals Value; no match keeps the selection.
MH_EXPORT void SelectComboItemByValue(const QVariant &value, QComboBox *combo);
// Clears the combo's edit text and appends the master sheets of the sheet's relations of type 2 that the
// current user has among his modules: caption shown, master sheet ID as the item's value.
MH_EXPORT void FillRltMasterSheets(const QString &mdSheetId, QComboBox *combo);
// Those master sheets (ID, caption) without a combo.
MH_EXPORT IAppCache::TModuleList RltMasterSheets(const QString &mdSheetId);

// Moves a node of a tree table (ID, ParentID, ParentNo, TreeLevel) and its subtree under a new parent:
// the leading OldPrefix of every path becomes NewPrefix and the levels shift by NewLevel - OldLevel, all in
// one transaction. False when no path starts with OldPrefix.
MH_EXPORT bool UpdateTreeNodePath(const QString &table, const QString &nodeId, const QString &newParentId,
                                  const QString &oldPrefix, const QString &newPrefix, int oldLevel,
                                  int newLevel);
// One node of a moved subtree: its id, the path it had and the path and level it gets.
struct TTreeNodeMove {
    QString ID;
    QString OldParentNo;
    QString ParentNo;
    int TreeLevel = 0;
};
// The nodes of Table that move with the node whose path is OldPrefix (it and every node below it), read
// now, for a caller that writes the node's own row in the same transaction; none when no path starts with
// OldPrefix.
MH_EXPORT QList<TTreeNodeMove> TreeNodePathMoves(const QString &table, const QString &oldPrefix,
                                                 const QString &newPrefix, int oldLevel, int newLevel);
// Appends to Posts the update of every node of Moves, each only where its path is still the one it was read
// with (else the transaction fails); the node NodeId also gets NewParentId as its parent.
MH_EXPORT void AddTreeNodeMoves(TNUDInfoList &posts, const QString &table, const QList<TTreeNodeMove> &moves,
                                const QString &nodeId, const QString &newParentId);

// The counters of one goods in one storage; 0 and 0 without a counter row.
MH_EXPORT void GetStockCounts(const QString &goodsId, const QString &storageId, double &bookCount,
                              double &storageCount);
// Appends the stock movement of the bill lines of DataSet (GoodsID, GoodsIDValues, StorageID,
// StorageIDValues and the quantity column QtyField) to the caller's write list, which it posts with its bill:
// per line, the change of the counters of s_storage_stocks and s_Goods. The counter row of a goods and
// storage that has none is made by the same write, in the bill's transaction, never a second one. Kind 0 changes BookCount, 1 StorageCount,
// 2 both; Increase false subtracts. Lines without a quantity change nothing.
MH_EXPORT void UpdateStorageStock(TClientDataSet &dataSet, TNUDInfoList &nudList, const QString &qtyField,
                                  bool increase, int kind);

// Links a record of a multi-relation sheet to a record of another sheet; true when a row was written.
MH_EXPORT bool InsertMultiRltRow(const QString &mdSheetId, const QString &multiRcId,
                                 const QString &rltMdSheetId, const QString &rltRcId);
// Removes that link again; true when a row was deleted.
MH_EXPORT bool DeleteMultiRltRow(const QString &mdSheetId, const QString &multiRcId,
                                 const QString &rltMdSheetId, const QString &rltRcId);

// Opens the record picker that suits the sheet's table (users, departments, or records of the sheet);
// true when the user confirmed. A missing picker raises the loader's TMhRegError; IDs and Values stay.
MH_EXPORT bool SelectRelatedRecords(const QString &mdSheetId, const QString &fieldName, QString &ids,
                                    TFilters *filters, bool multiSelect, QString &values);

// Drop or add a column of a table of the session's database through schemakit; the handle's answer.
MH_EXPORT bool DropTableField(const QString &table, const QString &field);
MH_EXPORT bool AddTableField(const TDTFieldInfoBase &fieldInfo);
