/*
 * Reads and writes the sheet definitions in s_MdSheet and carries out the record chores built on
 * them: combo filling, tree moves, stock changes, record links, pickers and column changes. The
 * routines keep no state of their own; they fetch the registered session when called and work
 * through its executor, cache or login type. Values go into SQL as parameters, while table names
 * are put into the text. Some routines write to the database at once, whereas the tree and stock
 * routines that take a TNUDInfoList only append to it, so nothing changes until the caller posts
 * that list.
 */
#include "umhGlobalRoutines.h"

#include "IAppCache.h"
#include "IDBExec.h"
#include "IDbHd.h"
#include "IReservoir.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "mhDataSet.h"
#include "mhLoader.h"
#include "mhOpenDataSet.h"
#include "mhRecordEditProcs.h"
#include "mhSqlNames.h"
#include "umhFilter.h"
#include "umhInfo.h"
#include "umhNudInfo.h"
#include "umhScramble.h"
#include "umhStockEffects.h"

#include <QComboBox>
#include <QLocale>
#include <QRegularExpression>

namespace
{

using TGetDbHdProc = void (*)(std::shared_ptr<IDbHd> &, quint8);

// The SQL must use the given parameter name for the document and ":ID" for the row. Only -1 from
// the executor counts as failure, so a result of 0 still returns true; a caller that needs the row
// to exist must check that itself.
bool updateScrambled(const QString &sql, const QString &param, const QString &id, const QDomDocument &doc)
{
    TSqlInfo update(sql);
    update.GetParams()->Add(param, SaveXmlToScrambled(doc));
    update.GetParams()->Add(QStringLiteral(":ID"), id);
    return SessionServices()->DbExec()->ExecSql(update) != -1;
}

} // namespace

// Reads the database rather than the session cache, so the result is a separate object from the
// one RequireMdSheet returns, and changes to it do not show in the cached sheet.
std::unique_ptr<TMdSheet> LoadMdSheet(const QString &id)
{
    TSqlInfo sql(QStringLiteral("select * from s_MdSheet where ID = :ID"));
    sql.GetParams()->Add(QStringLiteral(":ID"), id);
    const TClientDataSet ds = OpenDataSet(*SessionServices()->DbExec(), sql);
    if (ds.IsEmpty())
        return nullptr;
    return std::make_unique<TMdSheet>(ds.AsString("ID"), ds.AsString("DtName"), ds.AsString("Caption"),
                                      ds.AsString("FrameXml"));
}

bool UpdateMdSheetProperties(const TMdSheet &sheet)
{
    // The document is bound as :XmlStrm although its column is FrameXml, the same pairing
    // UpdateMdSheetFrameXml uses. GridColXml is not part of this statement and keeps its stored
    // value.
    TSqlInfo sql(QStringLiteral(
        "Update s_MdSheet  set DtName = :DtName, Caption = :Caption, IsSellObj = :IsSellObj,"
        "IsAuditObj = :IsAuditObj,IsDetailObj = :IsDetailObj,IsChildPageObj = :IsChildPageObj,"
        "FrameXml = :XmlStrm, Remark = :Remark,QuickQryFtName = :QuickQryFtName,IsPurchaseObj = "
        ":IsPurchaseObj,"
        "MultiRlt = :MultiRlt,IsTouchObj = :IsTouchObj,IsChargeObj = :IsChargeObj  where ID = :ID"));
    TParameList &p = *sql.GetParams();
    p.Add(QStringLiteral(":DtName"), sheet.GetDtName());
    p.Add(QStringLiteral(":Caption"), sheet.GetCaption());
    p.Add(QStringLiteral(":IsSellObj"), sheet.GetIsSellObj());
    p.Add(QStringLiteral(":IsAuditObj"), sheet.GetIsAuditObj());
    p.Add(QStringLiteral(":IsDetailObj"), sheet.GetIsDetialObj());
    p.Add(QStringLiteral(":IsChildPageObj"), sheet.GetIsChildPageObj());
    // The document has to go through SaveXmlToScrambled here as in updateScrambled, so that
    // FrameXml has one stored form whichever routine wrote it.
    p.Add(QStringLiteral(":XmlStrm"), SaveXmlToScrambled(sheet.XmlDoc));
    p.Add(QStringLiteral(":Remark"), sheet.GetRemark());
    p.Add(QStringLiteral(":QuickQryFtName"), sheet.GetQuickQryName());
    p.Add(QStringLiteral(":IsPurchaseObj"), sheet.GetIsPurchaseObj());
    p.Add(QStringLiteral(":MultiRlt"), sheet.GetIsMultiRltObj());
    p.Add(QStringLiteral(":IsTouchObj"), sheet.GetIsTouchObj());
    p.Add(QStringLiteral(":IsChargeObj"), sheet.GetIsChargeObj());
    p.Add(QStringLiteral(":ID"), sheet.ID);
    return SessionServices()->DbExec()->ExecSql(sql) != -1;
}

bool UpdateMdSheetFrameXml(const QString &id, const QDomDocument &doc)
{
    return updateScrambled(QStringLiteral("Update s_MdSheet  set FrameXml = :XmlStrm where ID = :ID"),
                           QStringLiteral(":XmlStrm"), id, doc);
}

bool UpdateMdSheetGridColXml(const QString &id, const QDomDocument &doc)
{
    return updateScrambled(QStringLiteral("update s_mdsheet Set GridColXml = :GridColXml  where ID = :ID"),
                           QStringLiteral(":GridColXml"), id, doc);
}

void GetSysSetValue(const QString &name, QVariant &value)
{
    // Cleared first, so that an early return or a missing option leaves an unassigned value and
    // not the caller's old one.
    value = QVariant();
    QDomDocument options;
    SessionServices()->AppCache()->GetSysOption(false, options);
    if (options.isNull())
        return;
    // A missing option gives a null element, whose hasAttribute is false, so no separate check is
    // needed. An option whose Value is present but empty gives an empty string, which a caller can
    // tell from unassigned.
    const QDomElement item = options.documentElement().firstChildElement(name);
    if (item.hasAttribute(QStringLiteral("Value")))
        value = item.attribute(QStringLiteral("Value"));
}

void FillMRUItemsFromSetting(const QString &mdSheetId, const QString &fieldName, QComboBox *edit)
{
    const TMdSheet *sheet = SessionServices()->AppCache()->GetMdSheet(mdSheetId, false);
    if (!sheet)
        return;
    const QDomElement field = sheet->MstTbNode.firstChildElement(fieldName);
    if (field.isNull())
        return;
    // Only the list changes: the field's value stays what it was.
    const QString text = edit->currentText();
    // Clearing and refilling would otherwise emit index and text changes, and connected slots
    // would take them for the user's input.
    const QSignalBlocker blocker(edit);
    edit->clear();
    // The option editor stores one item per line; older lists are comma-separated.
    static const QRegularExpression separators(QStringLiteral(",|\\r?\\n"));
    // Both separators are accepted in one text and empty parts are dropped: "A,B", a line break, a
    // blank line and "C" give the three items A, B and C.
    edit->addItems(field.attribute(QStringLiteral("DropDownItems")).split(separators, Qt::SkipEmptyParts));
    // Adding items to an empty combo selects the first, so the selection is set again. A fixed
    // list goes back to the item with the old text, or to none when the new list lacks it. An
    // editable combo gets no index, and its text is restored afterwards because changing the index
    // overwrites the edit text.
    edit->setCurrentIndex(edit->isEditable() ? -1 : edit->findText(text));
    if (edit->isEditable())
        edit->setEditText(text);
}

void SelectComboItemByValue(const QVariant &value, QComboBox *combo)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i) == value) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

IAppCache::TModuleList RltMasterSheets(const QString &mdSheetId)
{
    // "distinct" covers the pair of ID and caption, so a master sheet recorded under two captions
    // is returned twice.
    TSqlInfo sql(QStringLiteral("Select distinct mstmdid,MstMdCaption from s_mdsheet_rlt where "
                                "(ChildMdId = :ChildMdId)and(RltType = 2)"));
    sql.GetParams()->Add(QStringLiteral(":ChildMdId"), mdSheetId);
    const std::shared_ptr<ISessionServices> session = SessionServices();
    TClientDataSet ds = OpenDataSet(*session->DbExec(), sql);
    IAppCache::TModuleList sheets;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // A sheet without a module node in the session is left out, as the user could not open it
        // from his modules.
        if (!session->ModuleXmlNd(ds.AsString("mstmdid")).isNull())
            sheets.append({ds.AsString("mstmdid"), ds.AsString("MstMdCaption")});
    }
    return sheets;
}

void FillRltMasterSheets(const QString &mdSheetId, QComboBox *combo)
{
    combo->setCurrentIndex(-1);
    combo->clearEditText();
    // Items already in the combo stay, so calling this twice lists the sheets twice unless the
    // caller clears the combo in between.
    for (const auto &[id, caption] : RltMasterSheets(mdSheetId))
        combo->addItem(caption, id);
    // Adding to an empty combo selects the first item; the choice is left to the user.
    combo->setCurrentIndex(-1);
    combo->clearEditText();
}

bool UpdateTreeNodePath(const QString &table, const QString &nodeId, const QString &newParentId,
                        const QString &oldPrefix, const QString &newPrefix, int oldLevel, int newLevel)
{
    TSqlInfoList list;
    // TreeNodePathMoves passes the table name through RequireSqlName before any statement below is
    // built with it. The reading happens outside the transaction, and these updates, unlike those
    // of AddTreeNodeMoves, do not test that the path is still the one read.
    for (const TTreeNodeMove &move : TreeNodePathMoves(table, oldPrefix, newPrefix, oldLevel, newLevel)) {
        // Only the moved node itself changes its parent; the nodes below keep theirs and get just
        // a new path and level.
        const bool isNode = move.ID == nodeId;
        auto *update = new TSqlInfo(
            isNode
                ? QStringLiteral("update %1 set ParentID = :ParentID, ParentNo = :ParentNo, "
                                 "TreeLevel = :TreeLevel where ID = :ID")
                      .arg(table)
                : QStringLiteral("update %1 set ParentNo = :ParentNo, TreeLevel = :TreeLevel where ID = :ID")
                      .arg(table));
        list.Add(update);
        if (isNode)
            update->GetParams()->Add(QStringLiteral(":ParentID"), newParentId);
        update->GetParams()->Add(QStringLiteral(":ParentNo"), move.ParentNo);
        update->GetParams()->Add(QStringLiteral(":TreeLevel"), move.TreeLevel);
        update->GetParams()->Add(QStringLiteral(":ID"), move.ID);
    }
    // An empty list means that no path began with the old prefix, the node's own included, so no
    // transaction is started.
    if (list.Count() == 0)
        return false;
    return SessionServices()->DbExec()->ExecTransaction(list) > 0;
}

// Computes the moves without writing anything. With old prefix "0102", new prefix "03", old level
// 2 and new level 1, a node at "010205" on level 3 goes to "0305" on level 2. The match is on
// plain text, so the paths must be built so that a sibling's path never begins with the moved
// node's path.
QList<TTreeNodeMove> TreeNodePathMoves(const QString &table, const QString &oldPrefix, const QString &newPrefix,
                                       int oldLevel, int newLevel)
{
    RequireSqlName(table);
    TSqlInfo read(
        QStringLiteral("select ID,ParentNo,TreeLevel FROM %1 WHERE ParentNo Like :Prefix").arg(table));
    // The LIKE is only a coarse filter that keeps the result small; the exact test follows for
    // each row.
    read.GetParams()->Add(QStringLiteral(":Prefix"), oldPrefix + QLatin1Char('%'));
    TClientDataSet ds = OpenDataSet(*SessionServices()->DbExec(), read);
    QList<TTreeNodeMove> moves;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QString path = ds.AsString("ParentNo");
        // LIKE also matches "_" and "%" anywhere and ignores case on MariaDB: only true prefixes move.
        if (!path.startsWith(oldPrefix))
            continue;
        // Only the leading prefix is the moved part; the same text deeper down belongs to other nodes.
        moves.append({ds.AsString("ID"), path, newPrefix + path.mid(oldPrefix.size()),
                      int(ds.AsInteger("TreeLevel")) + newLevel - oldLevel});
    }
    return moves;
}

void AddTreeNodeMoves(TNUDInfoList &posts, const QString &table, const QList<TTreeNodeMove> &moves,
                      const QString &nodeId, const QString &newParentId)
{
    for (const TTreeNodeMove &m : moves) {
        auto *update = new TUpdateInfoBase(table);
        // ID and old path together form the condition. A node that was moved by someone else after
        // the read no longer matches it.
        update->Where().Filters().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual, m.ID, FilterRel::And);
        update->Where().Filters().AddStrItem(QStringLiteral("ParentNo"), FilterOp::StrEqual, m.OldParentNo,
                                             FilterRel::And);
        // The ids are compared without regard to letter case, so the node gets its new parent even
        // when the caller's text of the id differs in case from the stored one.
        if (m.ID.compare(nodeId, Qt::CaseInsensitive) == 0)
            update->UpdateValues().Add(QStringLiteral("ParentID"), newParentId);
        update->UpdateValues().Add(QStringLiteral("ParentNo"), m.ParentNo);
        update->UpdateValues().Add(QStringLiteral("TreeLevel"), m.TreeLevel);
        // Without this minimum, an update that matches no row would pass unnoticed and leave part
        // of the subtree on its old path.
        update->SetMinRowsAffected(1);
        posts.Add(update);
    }
}

void GetStockCounts(const QString &goodsId, const QString &storageId, double &bookCount, double &storageCount)
{
    TSqlInfo sql(
        QStringLiteral("select BookCount,StorageCount from s_storage_stocks where (GoodsID = :GoodsID)"
                       "and(StorageID = :StorageID)"));
    sql.GetParams()->Add(QStringLiteral(":GoodsID"), goodsId);
    sql.GetParams()->Add(QStringLiteral(":StorageID"), storageId);
    const TClientDataSet ds = OpenDataSet(*SessionServices()->DbExec(), sql);
    // Set only after the query has succeeded: when the executor raises an error, the caller's
    // variables keep their values.
    bookCount = 0;
    storageCount = 0;
    if (ds.IsEmpty())
        return;
    bool ok = false;
    // A counter that is NULL or does not convert to a number is reported as 0, each of the two
    // independently.
    const double book = ds.FieldValue("BookCount").toDouble(&ok);
    bookCount = ok ? book : 0;
    const double storage = ds.FieldValue("StorageCount").toDouble(&ok);
    storageCount = ok ? storage : 0;
}

void UpdateStorageStock(TClientDataSet &dataSet, TNUDInfoList &nudList, const QString &qtyField,
                        bool increase, int kind)
{
    // Checked before the loop because kind is cast to TStockCounters below, and a cast accepts
    // numbers that the enumeration does not name.
    if (kind < 0 || kind > 2)
        throw TMhRegError(1, 2, QStringLiteral("无效的库存类型[%1]").arg(kind));
    dataSet.DisableControls();
    // The destructor enables the controls again on every way out, including an exception from a
    // field access or from MoveOne. The loop leaves the cursor at the end of the data set; the
    // former row is not restored.
    const struct TEnable {
        TClientDataSet &Ds;
        ~TEnable() { Ds.EnableControls(); }
    } enable{dataSet};
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        const QVariant qty = dataSet.FieldValue(qtyField);
        const double q = qty.toDouble();
        if (!qty.isValid() || qty.isNull() || q == 0)
            continue;
        // The sign carries the direction: a quantity of 5 is passed as 5 when increasing and as -5
        // when decreasing, and a line of -3 in a decrease adds 3.
        stockeffects::MoveOne(nudList, dataSet.AsString("GoodsID"), dataSet.AsString("GoodsIDValues"),
                              dataSet.AsString("StorageID"), dataSet.AsString("StorageIDValues"),
                              increase ? q : -q, TStockCounters(kind));
    }
}

// The sheet belongs to the cache; callers get a reference and must not delete it.
TMdSheet &RequireMdSheet(const QString &mdSheetId)
{
    TMdSheet *sheet = SessionServices()->AppCache()->GetMdSheet(mdSheetId, false);
    if (!sheet)
        throw TMhRegError(1, 2, QStringLiteral("模块不存在[%1]").arg(mdSheetId));
    return *sheet;
}

// A multi-relation statement on the sheet's link table ("%1" stands for it), with the link's three values.
static bool execMultiRltRow(const QString &sqlPattern, const QString &mdSheetId, const QString &multiRcId,
                            const QString &rltMdSheetId, const QString &rltRcId)
{
    const TMdSheet &sheet = RequireMdSheet(mdSheetId);
    // A table name cannot be a parameter, so it is checked and then put into the text: a sheet on
    // table "orders" uses "orders_MultiRlt".
    TSqlInfo sql(sqlPattern.arg(RequireSqlName(sheet.GetDtName()) + QStringLiteral("_MultiRlt")));
    sql.GetParams()->Add(QStringLiteral(":MultiRcID"), multiRcId);
    sql.GetParams()->Add(QStringLiteral(":RltMdSheetID"), rltMdSheetId);
    sql.GetParams()->Add(QStringLiteral(":RltRcID"), rltRcId);
    // Stricter than the sheet updates above: 0 affected rows is false here, which is how a delete
    // tells that the link was not there.
    return SessionServices()->DbExec()->ExecSql(sql) > 0;
}

bool InsertMultiRltRow(const QString &mdSheetId, const QString &multiRcId, const QString &rltMdSheetId,
                       const QString &rltRcId)
{
    return execMultiRltRow(QStringLiteral("Insert Into %1(MultiRcID,RltMdSheetID,RltRcID)  values "
                                          "(:MultiRcID,:RltMdSheetID,:RltRcID)"),
                           mdSheetId, multiRcId, rltMdSheetId, rltRcId);
}

bool DeleteMultiRltRow(const QString &mdSheetId, const QString &multiRcId, const QString &rltMdSheetId,
                       const QString &rltRcId)
{
    return execMultiRltRow(QStringLiteral("Delete from %1 where (MultiRcID = :MultiRcID) and "
                                          "(RltMdSheetID = :RltMdSheetID) and (RltRcID = :RltRcID)"),
                           mdSheetId, multiRcId, rltMdSheetId, rltRcId);
}

bool SelectRelatedRecords(const QString &mdSheetId, const QString &fieldName, QString &ids, TFilters *filters,
                          bool multiSelect, QString &values)
{
    // Lowered so that the comparisons below hold however the sheet spells its table name.
    const QString table = RequireMdSheet(mdSheetId).GetDtName().toLower();
    QObject *window = SessionServices()->MainWindow();
    void *handle = nullptr;
    // Declared before the picker is loaded, so that the library stays loaded until the picker has
    // returned and is released on each return and exception.
    const TDllHandleGuard guard(handle);
    // A missing picker is the loader's error: the user learns why nothing could be chosen.
    if (table == QStringLiteral("s_user")) {
        // The user and department pickers take no filters, so the caller's filters have no effect
        // for these two tables.
        const auto pick = RequireDllProcAs<TPfrmSmSelDepUserProc>("formbank.dll", "Pfrm_SmSelDepUser", handle);
        return pick(window, ids, values, multiSelect, 1,
                    fieldName.isEmpty() ? QStringLiteral("Name") : fieldName);
    }
    if (table == QStringLiteral("s_org")) {
        const auto pick = RequireDllProcAs<TPfrmSmSelDepProc>("formbank.dll", "Pfrm_SmSelDep", handle);
        return pick(window, ids, values, multiSelect, fieldName);
    }
    // Declared outside the branch because the picker call at the end still uses the filters
    // through the plain pointer.
    std::unique_ptr<TFilters> own;
    if (table == QStringLiteral("s_goods")) {
        if (!filters) {
            own = std::make_unique<TFilters>(QStringLiteral("s_goods"));
            filters = own.get();
        }
        // Goods are limited to active ones. When the caller passed filters, the condition is added
        // to that very object and is still there after the call.
        filters->AddBoolItem(QStringLiteral("Actived"), FilterOp::BoolTrue, FilterRel::And);
    }
    const auto pick = RequireDllProcAs<TPfrmSmSelRltRcProc>("formbank.dll", "Pfrm_SmSelRltRc", handle);
    return pick(window, mdSheetId, fieldName, ids, values, multiSelect, filters);
}

namespace
{

// Loads schemakit, gets the handler for the session's login type and runs the call on it. The
// result is the call's own; a missing library or handler raises an error instead of returning
// false, so false means that the handler itself refused.
template <typename F> bool withDbHd(F &&call)
{
    // The order of the declarations matters: the guard is created before hd and therefore
    // destroyed after it, so the handler's destructor still finds its code loaded.
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    const auto getHd = LoadDllProcAs<TGetDbHdProc>("schemakit.dll", "mdh_GetDbHd", handle);
    if (!getHd)
        throw TMhRegError(1, 2, QStringLiteral("数据库结构库不可用[%1]").arg(DllFilePath("schemakit.dll")));
    std::shared_ptr<IDbHd> hd;
    getHd(hd, quint8(SessionServices()->LoginType()));
    if (!hd)
        throw TMhRegError(1, 2, QStringLiteral("数据库结构库没有提供处理器"));
    // The handle goes before the guard frees its library.
    return call(*hd);
}

} // namespace

bool DropTableField(const QString &table, const QString &field)
{
    return withDbHd([&](IDbHd &hd) { return hd.DropColumn(table, field); });
}

bool AddTableField(const TDTFieldInfoBase &fieldInfo)
{
    return withDbHd([&](IDbHd &hd) { return hd.AddColumn(fieldInfo); });
}
