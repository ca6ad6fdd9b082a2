/*
 * Keeps the lines of a stock bill in an in-memory dataset, edits them at its current row, and
 * turns them into database posts. LoadLines builds the dataset and its fields, so it has to run
 * before any line is edited. Changes of goods, unit or count end in recount, which derives the
 * stored base count from the count and unit the user sees. QueuePosts writes the lines out; the
 * stock movements are queued separately and name the stored lines by table and bill ID instead of
 * reading memory. The two bill types at the end supply the storage columns, the checks and the
 * direction of movement.
 */
#include "uStockLineBill.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMhRegError.h"
#include "mhOpenDataSet.h"
#include "mhSqlNames.h"
#include "mhXlsSheet.h"
#include "uBillLines.h"
#include "uEdRecordPost.h"
#include "uStorageTree.h"
#include "umhUtils.h"


namespace
{

const QString GoodsID = QStringLiteral("GoodsID");
// These two fields live only in memory: LoadLines adds them to the dataset and QueuePosts does not
// write them.
const QString Shown = QStringLiteral("AggGoodsCount");
const QString Root = QStringLiteral("AggUnitRootNum");

// Keeps the TCurrency type inside the variant, so the amount is not turned into a double on its
// way into a field.
QVariant bound(const TCurrency &value)
{
    return QVariant::fromValue(value);
}

} // namespace

// The table name is put straight into the SQL text of LoadLines, where a bound parameter cannot
// stand, so it goes through RequireSqlName first.
TStockLineBill::TStockLineBill(quint8 billKind, const TMdSheet *sheet, const QString &detailTable,
                               const QString &countField, const QStringList &storageFields)
    : TBillObject(billKind, sheet), m_detailTable(RequireSqlName(detailTable)),
      m_countField(RequireSqlName(countField)), m_storageFields(storageFields)
{
}

// Rebuilds the lines with the shown count worked back from the stored one: 24 base units in a unit
// of factor 12 load as 2. Lines not yet saved are replaced.
void TStockLineBill::LoadLines(IDBExec &exec, const QString &billID)
{
    const QString t = m_detailTable;
    // The left join matters beyond display: an inner join would drop a line whose unit row is
    // gone, and the next save, which deletes the stored lines and inserts those in memory, would
    // then lose it.
    const TClientDataSet stored = OpenDataSet(
        exec,
        QStringLiteral("Select %1.*, u.RootBaseNumber as LineUnitRoot from %1 left join s_goods_unititem u on "
                       "%1.UnitageID = u.ID where %1.MstBillId = :MstBillId order by %1.Serial")
            .arg(t),
        {{QStringLiteral(":MstBillId"), billID}});

    TClientDataSet lines;
    QList<int> copied;
    for (int i = 0; i < stored.FieldCount(); ++i) {
        const TFieldDef &def = stored.FieldDef(i);
        // The joined factor is no column of the detail table; it comes back below as the Root
        // field.
        if (def.Name == QLatin1String("LineUnitRoot"))
            continue;
        // The count is held as currency whatever type the table gives it, because recount writes
        // currency products into it.
        const bool isCount = def.Name.compare(m_countField, Qt::CaseInsensitive) == 0;
        lines.AddFieldDef(def.Name, isCount ? ftCurrency : def.DataType, def.Size);
        copied << i;
    }
    lines.AddFieldDef(Shown, ftCurrency);
    lines.AddFieldDef(Root, ftInteger);
    lines.CreateDataSet();

    TClientDataSet source = stored;
    for (source.First(); !source.Eof(); source.Next()) {
        // The values are matched to fields by position, so they must follow the order of the
        // AddFieldDef calls: the copied columns, then the shown count, then the factor.
        QVariantList values;
        for (const int i : copied)
            values << source.FieldValue(i);
        const qint64 root = LineUnitRoot(source, QStringLiteral("LineUnitRoot"));
        values << bound(source.AsCurrency(m_countField) / root) << root;
        lines.AppendRecord(values);
    }
    // The new lines are moved into the same member object. The grid's model holds that object's
    // address, so the member must not be replaced by another object.
    m_lines = std::move(lines);
    m_lines.First();
    AppendBlankLine();
}

bool TStockLineBill::hasGoods(const TClientDataSet &line) const
{
    return !line.AsString(GoodsID).isEmpty();
}

// The blank line starts with base count 0 and factor 0. SetGoods fills in a real factor before
// recount multiplies by it.
void TStockLineBill::AppendBlankLine()
{
    AppendBlankBillLine(m_lines, {{m_countField, bound(TCurrency(0))}, {Root, 0}});
}

// The blank entry line itself cannot be deleted, since it has no goods.
void TStockLineBill::DeleteLine()
{
    if (m_lines.IsEmpty() || !hasGoods(m_lines))
        return;
    m_lines.Delete();
    AppendBlankLine();
}

void TStockLineBill::SetGoods(const TClientDataSet &goods, const QString &displayText)
{
    // Looked up before Edit because it raises an error for a factor of 0; at this point the method
    // has not yet touched the line.
    const qint64 root = DefaultUnitRoot(goods, displayText);
    m_lines.Edit();
    m_lines.SetFieldValue(GoodsID, goods.AsString(QStringLiteral("ID")));
    m_lines.SetFieldValue(QStringLiteral("GoodsIDValues"), displayText);
    m_lines.SetFieldValue(QStringLiteral("GoodsSpecs"), goods.FieldValue(QStringLiteral("Specs")));
    m_lines.SetFieldValue(QStringLiteral("UnitageID"), goods.FieldValue(QStringLiteral("DefUnitageId")));
    m_lines.SetFieldValue(QStringLiteral("UnitageIDValues"), goods.FieldValue(QStringLiteral("DefUnitageName")));
    m_lines.SetFieldValue(Root, root);
    m_lines.SetFieldValue(QStringLiteral("BaseUnitage"), goods.FieldValue(QStringLiteral("UnitageName")));
    m_lines.Post();
    // A count entered earlier is kept and converted again: a shown 3 becomes 36 base units if the
    // new goods' default unit has factor 12.
    recount();
    AppendBlankLine();
}

// Finds only goods with Actived = 1 and raises error 904 otherwise. SetGoods is virtual, so a
// derived bill's own line defaults apply here too.
void TStockLineBill::SetGoodsByID(IDBExec &exec, const QString &goodsID, const QString &displayText)
{
    const TClientDataSet goods =
        OpenDataSet(exec, QStringLiteral("Select * from s_goods where (ID = :ID) and (Actived = 1)"),
                    {{QStringLiteral(":ID"), goodsID}});
    if (goods.IsEmpty())
        throw TMhRegError(904, 0, QStringLiteral("商品[%1]不存在").arg(displayText));
    SetGoods(goods, displayText);
}

TClientDataSet TStockLineBill::UnitsOfLine(IDBExec &exec) const
{
    return UnitsOfGoods(exec, hasGoods(m_lines) ? m_lines.AsString(GoodsID) : QString());
}

// The factor is checked before Edit, so a refused unit leaves the line as it was. Going from
// factor 1 to 12 with a shown count of 3 raises the base count from 3 to 36.
bool TStockLineBill::SetUnit(const TClientDataSet &unit, QString &refusal)
{
    const qint64 root = unit.AsInteger(QStringLiteral("RootBaseNumber"));
    if (root <= 0) {
        refusal = QStringLiteral("计量单位[%1]的换算数量为0，不能选择").arg(unit.AsString(QStringLiteral("Name")));
        return false;
    }
    m_lines.Edit();
    m_lines.SetFieldValue(QStringLiteral("UnitageID"), unit.FieldValue(QStringLiteral("ID")));
    m_lines.SetFieldValue(QStringLiteral("UnitageIDValues"), unit.FieldValue(QStringLiteral("Name")));
    m_lines.SetFieldValue(Root, root);
    m_lines.Post();
    // The stored count is what the line shows in its unit, so a new unit changes it at once.
    recount();
    return true;
}

void TStockLineBill::SetCount(const QVariant &shownCount)
{
    m_lines.Edit();
    m_lines.SetFieldValue(Shown, shownCount.isValid() && !shownCount.isNull()
                                     ? bound(TCurrency::FromVariant(shownCount))
                                     : QVariant());
    m_lines.Post();
    recount();
}

// Base count = shown count * factor. Callers must post the new count or factor first, since both
// are read back from the line. Without a shown count there is nothing to multiply and the base
// count is left alone.
void TStockLineBill::recount()
{
    if (m_lines.IsNull(Shown))
        return;
    m_lines.Edit();
    m_lines.SetFieldValue(m_countField, bound(m_lines.AsCurrency(Shown) * m_lines.AsInteger(Root)));
    m_lines.Post();
}

void TStockLineBill::SetRemark(const QString &remark)
{
    m_lines.Edit();
    m_lines.SetFieldValue(QStringLiteral("Remark"), remark);
    m_lines.Post();
}

bool TStockLineBill::SetStorage(const QString &field, const QString &storageID, const QString &name,
                                QString &refusal)
{
    // An unknown field is a mistake in the calling code and raises an error, while a storage
    // outside the user's list is an ordinary refusal handed back as text.
    if (!m_storageFields.contains(field))
        throw TMhRegError(1, 2, QStringLiteral("明细没有货位字段[%1]").arg(field));
    if (!m_queryStorageIds.contains(storageID)) {
        refusal = QStringLiteral("您没有足够的权限选择此货位");
        return false;
    }
    m_lines.Edit();
    m_lines.SetFieldValue(field, storageID);
    m_lines.SetFieldValue(field + QStringLiteral("Values"), name);
    m_lines.Post();
    return true;
}

TClientDataSet TStockLineBill::StorageTree(IDBExec &exec) const
{
    return StorageTreeOf(exec, m_lines.AsString(GoodsID), m_lines.AsString(QStringLiteral("UnitageIDValues")),
                         m_lines.AsInteger(Root), m_queryStorageIds);
}

// Has to run before storages are chosen: SetStorage refuses every ID that is not in this list, so
// an empty list refuses all of them.
void TStockLineBill::SetQueryStorageIds(IDBExec &exec, const QStringList &storageIDs)
{
    m_queryStorageIds = storageIDs;
    DefaultStorageOf(exec, storageIDs, m_defaultStorageID, m_defaultStorageName);
}

bool TStockLineBill::checkHasLines(QString &refusal) const
{
    // The blank entry line is counted too, so one real line gives a record count of 2 and an empty
    // bill gives 1.
    if (m_lines.RecordCount() < 2) {
        refusal = QStringLiteral("请输入明细");
        return false;
    }
    return true;
}

// The delete must be queued ahead of the inserts. The inserts reuse the lines' IDs, so in the
// other order they would meet the old rows, and the delete by bill would then remove the new ones.
void TStockLineBill::QueuePosts(TNUDInfoList &posts, const QString &recordID, bool isNew)
{
    TBillObject::QueuePosts(posts, recordID, isNew);
    QueueLinesDelete(posts, m_detailTable, recordID);

    TClientDataSet lines = m_lines;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        if (!hasGoods(lines))
            continue;
        // Held by a unique_ptr until it is handed to posts, so an exception while the values are
        // filled in does not leak it.
        auto info = std::make_unique<TNewInfoBase>(m_detailTable);
        info->SetName(lines.AsString(QStringLiteral("ID")));
        TParameList &v = info->InsertValues();
        v.Add(QStringLiteral("RcRule"), 2);
        v.Add(QStringLiteral("MstBillId"), recordID);
        for (const QString &f : {GoodsID, QStringLiteral("GoodsIDValues"), QStringLiteral("GoodsSpecs"),
                                 QStringLiteral("UnitageID"), QStringLiteral("UnitageIDValues"),
                                 QStringLiteral("BaseUnitage"), m_countField, QStringLiteral("RcCreateUserId"),
                                 QStringLiteral("RcCreateUserIdValues"), QStringLiteral("CreateDate")})
            v.Add(f, lines.FieldValue(f));
        for (const QString &f : m_storageFields) {
            v.Add(f, lines.FieldValue(f));
            v.Add(f + QStringLiteral("Values"), lines.FieldValue(f + QStringLiteral("Values")));
        }
        // The derived bill adds its own columns here; the bill's date and code are then repeated
        // on the line.
        addLineValues(lines, v);
        v.Add(QStringLiteral("OccurDate"), OccurDate);
        v.Add(QStringLiteral("MstBillIdValues"), Code);
        AddLineStamp(v);
        posts.Add(info.release());
    }
}

// Describes the rows by table, bill and columns. A line with two storages needs one call for each
// storage column, as the transfer does.
TStockLines TStockLineBill::storedLines(const QString &recordID, const QString &storageField) const
{
    TStockLines lines;
    lines.Table = m_detailTable;
    lines.BillID = recordID;
    lines.QtyField = m_countField;
    lines.StorageField = storageField;
    return lines;
}

// ---- goods transfer

TGoodsTransferBill::TGoodsTransferBill(const TMdSheet *sheet)
    : TStockLineBill(0, sheet, QStringLiteral("s_goodstransfer_detail"), QStringLiteral("TransferCount"),
                     {QStringLiteral("OutStorageID"), QStringLiteral("InStorageID")})
{
}

// Stops at the first fault and names its row in the refusal.
bool TGoodsTransferBill::Validate(const TBillAsk &, QString &refusal) const
{
    if (Code.isEmpty()) {
        refusal = QStringLiteral("编码不能为空");
        return false;
    }
    if (OwnerUserName.isEmpty()) {
        refusal = QStringLiteral("经手人不能为空");
        return false;
    }
    if (!checkHasLines(refusal))
        return false;
    TClientDataSet lines = Lines();
    // Ends at the first line without goods, relying on the blank line being the last. A faulty
    // line sets the refusal and falls through to return false; a good one takes the continue
    // branch.
    for (lines.First(); !lines.Eof() && hasGoods(lines); lines.Next()) {
        const int row = lines.RecNo();
        const QString out = lines.AsString(QStringLiteral("OutStorageID"));
        const QString in = lines.AsString(QStringLiteral("InStorageID"));
        if (out.isEmpty())
            refusal = QStringLiteral("请选择明细第%1行调出货位").arg(row);
        else if (in.isEmpty())
            refusal = QStringLiteral("请选择明细第%1行调入货位").arg(row);
        else if (in == out)
            refusal = QStringLiteral("明细第%1行调出货位不能与调入货位相同").arg(row);
        else if (lines.IsNull(CountField()) || lines.AsCurrency(CountField()) == TCurrency(0))
            refusal = QStringLiteral("明细第%1行调拨数量不能为空或者为0").arg(row);
        else
            continue;
        return false;
    }
    return true;
}

IAppCache::TModuleList TGoodsTransferBill::ObjectKinds(IAppCache &) const
{
    return {};
}

void TGoodsTransferBill::addLineValues(const TClientDataSet &, TParameList &) const
{
}

// Queues two opposite movements of the same count: for a line of 5, the in storage gains 5 and the
// out storage loses 5.
void TGoodsTransferBill::QueuePassEffects(TNUDInfoList &posts, const QString &recordID)
{
    // The goods' own totals do not change: what leaves one place enters the other.
    stockeffects::MoveStoredLines(posts, storedLines(recordID, QStringLiteral("InStorageID")), true, scBoth, false);
    stockeffects::MoveStoredLines(posts, storedLines(recordID, QStringLiteral("OutStorageID")), false, scBoth, false);
}

// Must stay the exact mirror of QueuePassEffects, with the same columns and flags and only the
// direction reversed, or approving and un-auditing would not cancel out.
void TGoodsTransferBill::QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID)
{
    stockeffects::MoveStoredLines(posts, storedLines(recordID, QStringLiteral("InStorageID")), false, scBoth, false);
    stockeffects::MoveStoredLines(posts, storedLines(recordID, QStringLiteral("OutStorageID")), true, scBoth, false);
}

// ---- other in and out storage

TOtherStorageBill::TOtherStorageBill(quint8 billKind, const TMdSheet *sheet, const QString &detailTable)
    : TStockLineBill(billKind, sheet, detailTable, QStringLiteral("CurrBalanceCount"), {QStringLiteral("StorageID")})
{
}

IAppCache::TModuleList TOtherStorageBill::FixedObjectKinds()
{
    return {{QStringLiteral("{7D7ED0F7-4059-457E-A45C-5172EC78803A}"), QStringLiteral("客户")},
            {QStringLiteral("{FAD55BC9-49FB-4B4C-9201-073474CE496E}"), QStringLiteral("潜在客户")},
            {QStringLiteral("{A0D36C9D-21A8-4A5E-9B8B-5B9FD993D52E}"), QStringLiteral("供应商")}};
}

IAppCache::TModuleList TOtherStorageBill::ObjectKinds(IAppCache &) const
{
    return FixedObjectKinds();
}

// The storage is set each time goods are chosen, so choosing other goods on a filled line also
// puts its storage back to the default.
void TOtherStorageBill::SetGoods(const TClientDataSet &goods, const QString &displayText)
{
    TClientDataSet &lines = Lines();
    lines.Edit();
    lines.SetFieldValue(QStringLiteral("StorageID"), DefaultStorageID());
    lines.SetFieldValue(QStringLiteral("StorageIDValues"), DefaultStorageName());
    lines.Post();
    TStockLineBill::SetGoods(goods, displayText);
}

QList<TSkippedRow> TOtherStorageBill::ImportXls(IDBExec &exec, const QString &path,
                                                const std::function<void(int row, int count)> &progress)
{
    const QList<QVariantList> rows = ReadFirstXlsSheet(path);
    QList<TSkippedRow> skipped;
    // Rows may be shorter than four cells; a missing cell reads as an invalid variant.
    const auto cell = [](const QVariantList &row, int column) {
        return column < row.size() ? row.at(column) : QVariant();
    };
    for (int r = 1; r < rows.size(); ++r) {
        // Row 0 holds the titles, so a sheet of 4 rows reports 1 to 3 out of 3. Rows without a
        // name are counted here but are neither imported nor returned as skipped.
        if (progress)
            progress(r, int(rows.size()) - 1);
        const QVariantList &row = rows.at(r);
        const QString name = cell(row, 0).toString().trimmed();
        if (name.isEmpty())
            continue;
        const TClientDataSet goods = OpenDataSet(exec, QStringLiteral("Select * from s_goods where Name = :Name"),
                                                 {{QStringLiteral(":Name"), name}});
        if (goods.IsEmpty()) {
            skipped.append({r, name});
            continue;
        }
        TClientDataSet &lines = Lines();
        // The last line is the blank one. SetGoods fills it and appends a new blank while the
        // filled line stays current, so the count and remark below land on the right line.
        lines.Last();
        SetGoods(goods, goods.AsString(QStringLiteral("Name")));
        // Without a specs cell the line keeps the Specs that SetGoods took from the goods.
        const QVariant specs = cell(row, 1);
        if (specs.isValid()) {
            lines.Edit();
            lines.SetFieldValue(QStringLiteral("GoodsSpecs"), specs.toString());
            lines.Post();
        }
        // The workbook's count is in the goods' default unit, as the line shows it.
        bool ok = false;
        // Text that is no plain number, such as "1,200", fails to convert and gives 0; the line is
        // still imported, and Validate later refuses it by row number.
        const double count = cell(row, 2).toString().toDouble(&ok);
        SetCount(QVariant::fromValue(TCurrency::FromDouble(ok ? count : 0)));
        SetRemark(cell(row, 3).toString());
    }
    return skipped;
}

bool TOtherStorageBill::Validate(const TBillAsk &, QString &refusal) const
{
    if (!checkHasLines(refusal))
        return false;
    TClientDataSet lines = Lines();
    // Lines without goods are passed over wherever they stand. The count is checked before the
    // storage, so a line lacking both is reported for its count.
    for (lines.First(); !lines.Eof(); lines.Next()) {
        if (!hasGoods(lines))
            continue;
        const int row = lines.RecNo();
        if (lines.IsNull(QStringLiteral("AggGoodsCount")) || lines.AsCurrency(QStringLiteral("AggGoodsCount")) == TCurrency(0))
            refusal = QStringLiteral("明细第%1行数量不能为0").arg(row);
        else if (lines.AsString(QStringLiteral("StorageID")).isEmpty())
            refusal = QStringLiteral("请选择明细第%1行商品货位").arg(row);
        else
            continue;
        return false;
    }
    return true;
}

void TOtherStorageBill::addLineValues(const TClientDataSet &line, TParameList &values) const
{
    AddLineObject(values);
    values.Add(QStringLiteral("Remark"), line.FieldValue(QStringLiteral("Remark")));
}

// The bill kind gives the direction: kind 9 adds the lines' counts, kind 10 takes them off.
void TOtherStorageBill::QueuePassEffects(TNUDInfoList &posts, const QString &recordID)
{
    stockeffects::MoveStoredLines(posts, storedLines(recordID, QStringLiteral("StorageID")),
                                  BillKind() == bkOtherInStorage, scBoth);
}

// The comparison is the reverse of the one in QueuePassEffects, so each kind undoes its own
// approval.
void TOtherStorageBill::QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID)
{
    stockeffects::MoveStoredLines(posts, storedLines(recordID, QStringLiteral("StorageID")),
                                  BillKind() != bkOtherInStorage, scBoth);
}
