/*
 * Keeps a bill's goods lines in an in-memory dataset, edits the current line and turns the lines
 * into queued writes. LoadLines creates the columns that the other line methods address by name,
 * so it must run before them, for a new bill too. The setters of goods, unit, count, discount and
 * price write their fields and end in CalcLine, which derives base count and money per line and
 * refreshes the total through SumLines. Validate, CollectMasterValues and QueuePosts then read
 * those same lines and that total for a save.
 */
#include "uSellBill.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMhRegError.h"
#include "business.h"
#include "mhOpenDataSet.h"
#include "mhSqlNames.h"
#include "uBillLines.h"
#include "uEdRecordPost.h"
#include "uStorageTree.h"
#include "umhUtils.h"

#include <QDateTime>

namespace
{

// An empty value in this field is what marks the blank entry line; deleting, checking and saving
// all tell it apart that way.
const QString GoodsID = QStringLiteral("GoodsID");

// Columns of the lines that only the form computes; never stored.
const QStringList ShownColumns = {QStringLiteral("AggGoodsCount"),  QStringLiteral("AggRate"),
                                  QStringLiteral("AggUnitRootNum"), QStringLiteral("MaxRate"),
                                  QStringLiteral("MinRate"),        QStringLiteral("CanModifyRate"),
                                  QStringLiteral("RateCheck")};
// The fields a stored line takes from the line as it stands.
const QStringList LineFields = {QStringLiteral("GoodsID"),
                                QStringLiteral("GoodsIDValues"),
                                QStringLiteral("GoodsSpecs"),
                                QStringLiteral("StorageID"),
                                QStringLiteral("StorageIDValues"),
                                QStringLiteral("GoodsCount"),
                                QStringLiteral("Rate"),
                                QStringLiteral("Discount"),
                                QStringLiteral("Money"),
                                QStringLiteral("BalanceCount"),
                                QStringLiteral("NotBalanceCount"),
                                QStringLiteral("Remark"),
                                QStringLiteral("UnitageID"),
                                QStringLiteral("UnitageIDValues"),
                                QStringLiteral("BaseUnitage"),
                                QStringLiteral("RcCreateUserId"),
                                QStringLiteral("RcCreateUserIdValues"),
                                QStringLiteral("CreateDate")};
// Stored columns that are amounts: kept exact.
const QStringList MoneyColumns = {QStringLiteral("GoodsCount"),   QStringLiteral("Rate"),
                                  QStringLiteral("Discount"),     QStringLiteral("Money"),
                                  QStringLiteral("BalanceCount"), QStringLiteral("NotBalanceCount")};

TCurrency money(const TClientDataSet &ds, const char *field)
{
    return ds.AsCurrency(QString::fromLatin1(field));
}

// Wraps the amount in its own type, so it travels through the dataset and the parameters without
// becoming a double.
QVariant bound(const TCurrency &value)
{
    return QVariant::fromValue(value);
}

// A plain float as the user reads it: no trailing zeros.
QString plainFloat(const TCurrency &value)
{
    // The 'g' format drops trailing zeros, so 12.50 reads 12.5; 15 significant digits are as many
    // as a double reliably holds.
    return QString::number(value.ToDouble(), 'g', 15);
}

} // namespace

// The table name passes RequireSqlName because LoadLines and PriceHistory splice it into SQL text,
// where a bound parameter cannot stand for a table. The lines stay without columns until LoadLines
// runs.
TSellBill::TSellBill(quint8 billKind, const TMdSheet *sheet, const QString &detailTable,
                     const QDomDocument &detailLayout)
    : TBillObject(billKind, sheet), m_detailTable(RequireSqlName(detailTable)), m_detailLayout(detailLayout)
{
}

// Builds a new dataset of the stored columns plus the computed ones and swaps it in only when it
// is complete, so an exception from the query leaves the earlier lines as they were.
void TSellBill::LoadLines(IDBExec &exec, const QString &billID)
{
    const QString t = m_detailTable;
    // Left joins keep a line whose unit or goods row no longer exists. The joined columns carry
    // the prefix Line, which separates them from the detail table's own columns in the copy below.
    const TClientDataSet stored = OpenDataSet(
        exec,
        QStringLiteral(
            "Select %1.*, u.RootBaseNumber as LineUnitRoot, g.MinSellRate as LineMinRate, "
            "g.MaxPurchRate as LineMaxRate, g.ForciblyStandardRate as LineForcibly, "
            "g.RateCheck as LineRateCheck from %1 left join s_goods_unititem u on %1.UnitageID = u.ID "
            "left join s_goods g on %1.GoodsID = g.ID where %1.MstBillId = :MstBillId "
            "order by %1.Serial")
            .arg(t),
        {{QStringLiteral(":MstBillId"), billID}});

    TClientDataSet lines;
    QList<int> copied;
    for (int i = 0; i < stored.FieldCount(); ++i) {
        const TFieldDef &def = stored.FieldDef(i);
        // The joined helpers only feed the computed columns. The prefix is reserved for them: a
        // detail column whose name begins with Line would not be copied.
        if (def.Name.startsWith(QLatin1String("Line")))
            continue;
        // Amount columns become currency fields whatever type the query reports, so later sums and
        // products do not run on floats.
        const bool isMoney = MoneyColumns.contains(def.Name, Qt::CaseInsensitive);
        lines.AddFieldDef(def.Name, isMoney ? ftCurrency : def.DataType, def.Size);
        copied << i;
    }
    // Appended after the stored columns and in the order of ShownColumns; the values of each row
    // below are positional and depend on it.
    for (const QString &name : ShownColumns) {
        const bool isFlag = name == QLatin1String("CanModifyRate") || name == QLatin1String("RateCheck") ||
                            name == QLatin1String("AggUnitRootNum");
        lines.AddFieldDef(name, isFlag ? ftInteger : ftCurrency);
    }
    lines.CreateDataSet();

    TClientDataSet source = stored;
    for (source.First(); !source.Eof(); source.Next()) {
        QVariantList values;
        for (const int i : copied)
            values << source.FieldValue(i);
        // The number of base units in the line's unit. With GoodsCount 24, Rate 5 and a factor of
        // 12, the line shows a count of 2 at a price of 60.
        const qint64 root = LineUnitRoot(source, QStringLiteral("LineUnitRoot"));
        const TCurrency count = money(source, "GoodsCount");
        const TCurrency rate = money(source, "Rate");
        // These follow ShownColumns one for one: count, price, factor, upper limit, lower limit,
        // may-modify flag, rate check. Adding a column there needs a value at the same place here.
        values << bound(count / root) << bound(rate * root) << root << bound(money(source, "LineMaxRate"))
               << bound(money(source, "LineMinRate"))
               << (source.AsInteger(QStringLiteral("LineForcibly")) == 0 ? 1 : 0)
               << source.AsInteger(QStringLiteral("LineRateCheck"));
        lines.AppendRecord(values);
    }
    m_lines = std::move(lines);
    m_lines.First();
    SumLines();
    AppendBlankLine();
}

bool TSellBill::hasGoods() const
{
    return !m_lines.AsString(GoodsID).isEmpty();
}

// Both balance counts start at 0 because a save stores them with the line, and none of the line
// setters gives BalanceCount a value.
void TSellBill::AppendBlankLine()
{
    AppendBlankBillLine(m_lines, {{QStringLiteral("BalanceCount"), bound(TCurrency(0))},
                                  {QStringLiteral("NotBalanceCount"), bound(TCurrency(0))}});
}

// Does nothing on the blank line, which must stay. The total is summed again because the deleted
// row took its Money with it.
void TSellBill::DeleteLine()
{
    if (m_lines.IsEmpty() || !hasGoods())
        return;
    m_lines.Delete();
    SumLines();
    AppendBlankLine();
}

// Fills the current line from a goods row, replacing unit, price, discount and storage. A shown
// count already on the line is kept, and CalcLine then reprices it with the new unit and rate.
void TSellBill::SetGoods(const TClientDataSet &goods, const QString &displayText)
{
    // Taken before Edit because it raises on a factor of 0; the line is then left untouched
    // instead of half filled.
    const qint64 root = DefaultUnitRoot(goods, displayText);
    // Keeps its default for a kind that is on neither the sales nor the purchase side.
    TCurrency price;
    if (BillKind() == bkQuotation || BillKind() == bkSalesOrder)
        price = money(goods, "StandardSellRate");
    else if (BillKind() == bkInquiry || BillKind() == bkPurchase)
        price = money(goods, "StandardPurchRate");
    m_lines.Edit();
    m_lines.SetFieldValue(GoodsID, goods.AsString(QStringLiteral("ID")));
    m_lines.SetFieldValue(QStringLiteral("GoodsIDValues"), displayText);
    m_lines.SetFieldValue(QStringLiteral("GoodsSpecs"), goods.FieldValue(QStringLiteral("Specs")));
    m_lines.SetFieldValue(QStringLiteral("UnitageID"), goods.FieldValue(QStringLiteral("DefUnitageId")));
    m_lines.SetFieldValue(QStringLiteral("UnitageIDValues"),
                          goods.FieldValue(QStringLiteral("DefUnitageName")));
    m_lines.SetFieldValue(QStringLiteral("AggUnitRootNum"), root);
    // The standard price is per base unit. A price of 5 with a default unit of 12 gives Rate 5
    // and, below, AggRate 60.
    m_lines.SetFieldValue(QStringLiteral("Rate"), bound(price));
    m_lines.SetFieldValue(QStringLiteral("AggRate"), bound(price * root));
    m_lines.SetFieldValue(QStringLiteral("BaseUnitage"), goods.FieldValue(QStringLiteral("UnitageName")));
    // A percentage of the price: 100 charges it in full, 90 takes a tenth off.
    m_lines.SetFieldValue(QStringLiteral("Discount"), bound(TCurrency(100)));
    m_lines.SetFieldValue(QStringLiteral("StorageID"), m_defaultStorageID);
    m_lines.SetFieldValue(QStringLiteral("StorageIDValues"), m_defaultStorageName);
    m_lines.SetFieldValue(QStringLiteral("MaxRate"), bound(money(goods, "MaxPurchRate")));
    m_lines.SetFieldValue(QStringLiteral("MinRate"), bound(money(goods, "MinSellRate")));
    // The flag is turned round: a non-zero ForciblyStandardRate gives 0, the same conversion
    // LoadLines makes.
    m_lines.SetFieldValue(QStringLiteral("CanModifyRate"),
                          goods.AsInteger(QStringLiteral("ForciblyStandardRate")) == 0 ? 1 : 0);
    m_lines.SetFieldValue(QStringLiteral("RateCheck"), goods.AsInteger(QStringLiteral("RateCheck")));
    // Goods fields the detail layout shows on the line.
    for (QDomElement col = m_detailLayout.documentElement().firstChildElement(); !col.isNull();
         col = col.nextSiblingElement()) {
        // Passes over a column unless it is a related one drawn from s_goods; compare returns
        // non-zero when the names differ.
        if (col.attribute(QStringLiteral("NodeType")) != QLatin1String("3") ||
            col.attribute(QStringLiteral("ColFtDtName"))
                .compare(QLatin1String("s_goods"), Qt::CaseInsensitive))
            continue;
        // The attribute names the goods field, the element's tag the line column. A column missing
        // on either side is skipped, so a layout may list more than the data holds.
        const QString source = col.attribute(QStringLiteral("ColFtName"));
        if (m_lines.FieldIndex(col.tagName()) >= 0 && goods.FieldIndex(source) >= 0)
            m_lines.SetFieldValue(col.tagName(), goods.FieldValue(source));
    }
    m_lines.Post();
    // CalcLine opens its own Edit, so the fields are posted first. If the goods went into the
    // blank line, the list no longer ends in one, hence the append.
    CalcLine();
    AppendBlankLine();
}

// Reads the whole goods row, since the detail layout may ask for columns beyond the fixed ones. An
// unknown ID raises before the line is changed; the display text is taken as given.
void TSellBill::SetGoodsByID(IDBExec &exec, const QString &goodsID, const QString &displayText)
{
    const TClientDataSet goods = OpenDataSet(exec, QStringLiteral("Select * from s_goods where ID = :ID"),
                                             {{QStringLiteral(":ID"), goodsID}});
    if (goods.IsEmpty())
        throw TMhRegError(904, 0, QStringLiteral("商品[%1]不存在").arg(displayText));
    SetGoods(goods, displayText);
}

TClientDataSet TSellBill::UnitsOfLine(IDBExec &exec) const
{
    return UnitsOfGoods(exec, hasGoods() ? m_lines.AsString(GoodsID) : QString());
}

bool TSellBill::SetUnit(const TClientDataSet &unit, QString &refusal)
{
    // Checked before Edit, so a refusal leaves the line alone. A factor of 0 would turn both the
    // shown price and the base count into 0.
    const qint64 root = unit.AsInteger(QStringLiteral("RootBaseNumber"));
    if (root <= 0) {
        refusal =
            QStringLiteral("计量单位[%1]的换算数量为0，不能选择").arg(unit.AsString(QStringLiteral("Name")));
        return false;
    }
    m_lines.Edit();
    m_lines.SetFieldValue(QStringLiteral("UnitageID"), unit.FieldValue(QStringLiteral("ID")));
    m_lines.SetFieldValue(QStringLiteral("UnitageIDValues"), unit.FieldValue(QStringLiteral("Name")));
    m_lines.SetFieldValue(QStringLiteral("AggUnitRootNum"), root);
    // Rate itself stays. Going from factor 1 to 12 with Rate 5 and a shown count of 2, the shown
    // price goes from 5 to 60 and the base count from 2 to 24.
    m_lines.SetFieldValue(QStringLiteral("AggRate"), bound(money(m_lines, "Rate") * root));
    m_lines.Post();
    CalcLine();
    return true;
}

void TSellBill::SetCount(const TCurrency &shownCount)
{
    m_lines.Edit();
    m_lines.SetFieldValue(QStringLiteral("AggGoodsCount"), bound(shownCount));
    m_lines.Post();
    CalcLine();
}

void TSellBill::SetDiscount(const TCurrency &discount)
{
    m_lines.Edit();
    m_lines.SetFieldValue(QStringLiteral("Discount"), bound(discount));
    m_lines.Post();
    CalcLine();
}

// Money is computed from Rate, not from the shown price, so the typed price has to be converted
// back: 60 per unit of 12 stores a Rate of 5.
void TSellBill::SetShownRate(const TCurrency &shownRate)
{
    const qint64 root = m_lines.AsInteger(QStringLiteral("AggUnitRootNum"));
    m_lines.Edit();
    m_lines.SetFieldValue(QStringLiteral("AggRate"), bound(shownRate));
    // Guards the division on a line that has no unit factor yet; its Rate is then left as it was.
    if (root > 0)
        m_lines.SetFieldValue(QStringLiteral("Rate"), bound(shownRate / root));
    m_lines.Post();
    CalcLine();
}

// Checks against the list given to SetQueryStorageIds, so every place is refused until that has
// been called. No recalculation follows, as the place affects no amount.
bool TSellBill::SetStorage(const QString &storageID, const QString &name, QString &refusal)
{
    if (!m_queryStorageIds.contains(storageID)) {
        refusal = QStringLiteral("您没有足够的权限选择此货位");
        return false;
    }
    m_lines.Edit();
    m_lines.SetFieldValue(QStringLiteral("StorageID"), storageID);
    m_lines.SetFieldValue(QStringLiteral("StorageIDValues"), name);
    m_lines.Post();
    return true;
}

void TSellBill::CalcLine()
{
    // A line still being filled keeps its values, and the total is not summed again either.
    for (const char *f : {"AggGoodsCount", "Discount", "Rate", "AggUnitRootNum"})
        if (m_lines.IsNull(QString::fromLatin1(f)))
            return;
    const TCurrency count =
        money(m_lines, "AggGoodsCount") * m_lines.AsInteger(QStringLiteral("AggUnitRootNum"));
    // Divides and rounds once, at the end, to avoid piling up rounding errors. A shown count of 2,
    // factor 12, Rate 5 and Discount 90 give 24 * 5 * 90 / 100 = 108.00.
    const TCurrency lineMoney = (count * money(m_lines, "Rate") * money(m_lines, "Discount") / 100).Round(2);
    m_lines.Edit();
    m_lines.SetFieldValue(QStringLiteral("GoodsCount"), bound(count));
    m_lines.SetFieldValue(QStringLiteral("Money"), bound(lineMoney));
    // The open count follows the full base count each time the line is recalculated.
    m_lines.SetFieldValue(QStringLiteral("NotBalanceCount"), bound(count));
    m_lines.Post();
    SumLines();
}

// Sums from scratch and reads rows by index, so the current line does not move. The total is a
// stored value: code that changes Money through Lines() must call this before a save reads it.
void TSellBill::SumLines()
{
    TCurrency total;
    // This local index hides the helper function of the same name for the rest of the method.
    const int money = m_lines.FieldIndex(QStringLiteral("Money"));
    for (int row = 0; row < m_lines.RecordCount(); ++row)
        total += TCurrency::FromVariant(m_lines.RowValue(row, money));
    m_total = total;
}

TClientDataSet TSellBill::StorageTree(IDBExec &exec) const
{
    return StorageTreeOf(exec, m_lines.AsString(GoodsID), m_lines.AsString(QStringLiteral("UnitageIDValues")),
                         m_lines.AsInteger(QStringLiteral("AggUnitRootNum")), m_queryStorageIds);
}

// Also picks the default storage again. SetGoods copies that default at the time of its call, so
// lines already filled keep their place.
void TSellBill::SetQueryStorageIds(IDBExec &exec, const QStringList &storageIDs)
{
    m_queryStorageIds = storageIDs;
    DefaultStorageOf(exec, storageIDs, m_defaultStorageID, m_defaultStorageName);
}

TClientDataSet TSellBill::Linkmen(IDBExec &exec, const QString &objectID)
{
    // Without an object the query looks for -1@@ rather than an empty key, so linkmen stored with
    // an empty MstRCID are not returned.
    TClientDataSet found = OpenDataSet(
        exec, QStringLiteral("select Name, TelWork, TelHome, Mobel from s_linkman where MstRCID = :MstRCID"),
        {{QStringLiteral(":MstRCID"), objectID.isEmpty() ? QStringLiteral("-1@@") : objectID}});
    TClientDataSet linkmen;
    linkmen.AddFieldDef(QStringLiteral("Name"), ftString, 100);
    linkmen.AddFieldDef(QStringLiteral("Phone"), ftString, 200);
    linkmen.CreateDataSet();
    for (found.First(); !found.Eof(); found.Next()) {
        QStringList phones;
        // The list fixes the order of the numbers. Empty ones are left out before joining, so no
        // stray commas appear; a linkman without numbers gets an empty text.
        for (const char *f : {"Mobel", "TelWork", "TelHome"})
            if (const QString p = found.AsString(QString::fromLatin1(f)); !p.isEmpty())
                phones << p;
        linkmen.AppendRecord({found.FieldValue(QStringLiteral("Name")), phones.join(QLatin1Char(','))});
    }
    linkmen.First();
    return linkmen;
}

// Compares prices per base unit, and a price equal to the limit passes. On a sales order with
// MinRate 10, a rate of 9.5 is refused when RateCheck is 1 and asked about otherwise. Other kinds
// of bill pass.
TPriceVerdict TSellBill::CheckPrice(quint8 billKind, const TCurrency &rate, const TCurrency &minRate,
                                    const TCurrency &maxRate, int rateCheck)
{
    bool outside = false;
    if (billKind == bkQuotation || billKind == bkSalesOrder)
        outside = minRate != 0 && rate < minRate;
    else if (billKind == bkInquiry || billKind == bkPurchase)
        outside = maxRate != 0 && rate > maxRate;
    if (!outside)
        return pvPass;
    return rateCheck == 1 ? pvRefuse : pvAsk;
}

bool TSellBill::checkLinePrice(const TClientDataSet &line, const TBillAsk &ask, QString &refusal) const
{
    const TCurrency rate = money(line, "Rate");
    const TCurrency minRate = money(line, "MinRate");
    const TCurrency maxRate = money(line, "MaxRate");
    const TPriceVerdict verdict =
        CheckPrice(BillKind(), rate, minRate, maxRate, int(line.AsInteger(QStringLiteral("RateCheck"))));
    if (verdict == pvPass)
        return true;
    const bool sales = BillKind() == bkQuotation || BillKind() == bkSalesOrder;
    // The limit is held per base unit but the user typed a price per chosen unit, so the message
    // multiplies it: a limit of 5 with a factor of 12 is shown as 60.
    const QString shown =
        plainFloat((sales ? minRate : maxRate) * line.AsInteger(QStringLiteral("AggUnitRootNum")));
    const QString n = QString::number(line.RecNo());
    if (verdict == pvRefuse) {
        refusal = sales ? QStringLiteral("明细第%1行价格不能低于最低限价[%2]").arg(n, shown)
                        : QStringLiteral("明细第%1行价格不能高于最高限价%2").arg(n, shown);
        return false;
    }
    // A declined question returns false without writing to Refusal, which is how the caller can
    // tell it from a refusal.
    return ask(sales ? QStringLiteral("明细第%1行价格低于最低限价[%2],要继续保存吗？").arg(n, shown)
                     : QStringLiteral("明细第%1行价格高于最高限价[%2],要继续保存吗？").arg(n, shown));
}

bool TSellBill::Validate(const TBillAsk &ask, QString &refusal) const
{
    if (!TBillObject::Validate(ask, refusal))
        return false;
    // The blank end line counts as a record, so a bill with one goods line has two.
    if (m_lines.RecordCount() < 2) {
        refusal = QStringLiteral("请输入明细");
        return false;
    }
    // The lines are walked on a copy, so the form's current line stays.
    TClientDataSet lines = m_lines;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        if (lines.AsString(GoodsID).isEmpty())
            continue;
        const int row = lines.RecNo();
        if (lines.IsNull(QStringLiteral("GoodsCount")) || money(lines, "GoodsCount") == 0) {
            refusal = QStringLiteral("明细第%1行数量不能为空或者0").arg(row);
            return false;
        }
        if (lines.AsString(QStringLiteral("StorageID")).isEmpty()) {
            refusal = QStringLiteral("请选择明细第%1行商品货位").arg(row);
            return false;
        }
        if (!checkLinePrice(lines, ask, refusal))
            return false;
    }
    return true;
}

void TSellBill::CollectMasterValues(TParameList &values) const
{
    TBillObject::CollectMasterValues(values);
    // Receives the text for state 0, stored below as the balance state of a bill with nothing
    // settled.
    QString open;
    VerifyStateText(0, open);
    TEdRecordPost::SetValue(values, QStringLiteral("TotalDetailMoney"), bound(m_total));
    TEdRecordPost::SetValue(values, QStringLiteral("BillDiscount"), bound(m_billDiscount));
    // The bill discount is an amount, not a percentage: a total of 1000 less 50 stores 950 here
    // and again as the open money, with 0 balanced.
    TEdRecordPost::SetValue(values, QStringLiteral("OccurMoney"), bound(Receivables()));
    TEdRecordPost::SetValue(values, QStringLiteral("BalanceMoney"), bound(TCurrency(0)));
    TEdRecordPost::SetValue(values, QStringLiteral("NotBalanceMoney"), bound(Receivables()));
    TEdRecordPost::SetValue(values, QStringLiteral("MoneyBalanceState"), open);
    TEdRecordPost::SetValue(values, QStringLiteral("Linkman"), Linkman);
    TEdRecordPost::SetValue(values, QStringLiteral("LinkmanPhone"), LinkmanPhone);
}

void TSellBill::QueuePosts(TNUDInfoList &posts, const QString &recordID, bool isNew)
{
    TBillObject::QueuePosts(posts, recordID, isNew);
    // Must be queued ahead of the inserts: both concern the same bill ID, so a later delete would
    // take the new lines too. The stored lines are replaced as a whole, not compared one by one.
    QueueLinesDelete(posts, m_detailTable, recordID);

    QStringList usedGoods;
    TClientDataSet lines = m_lines;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        if (lines.AsString(GoodsID).isEmpty())
            continue;
        // Each ID brings its own quotes because the filter takes the list as one text, such as
        // 'A','B'. Goods used on two lines appear twice, which does not change what the list
        // matches.
        usedGoods << QLatin1Char('\'') + lines.AsString(GoodsID) + QLatin1Char('\'');
        // The list takes a raw pointer, so the unique_ptr gives up its ownership here.
        posts.Add(newLineInfo(lines, recordID).release());
    }
    // Goods on a stored bill may not be deleted, whether the bill is new or edited.
    if (!usedGoods.isEmpty()) {
        auto *protect = new TUpdateInfoBase(QStringLiteral("S_Goods"));
        protect->UpdateValues().Add(QStringLiteral("Protected"), 1);
        protect->Where().Filters().AddStrItem(QStringLiteral("ID"), FilterOp::StrInList,
                                              usedGoods.join(QLatin1Char(',')), FilterRel::And);
        posts.Add(protect);
    }
}

std::unique_ptr<TNewInfoBase> TSellBill::newLineInfo(const TClientDataSet &line,
                                                     const QString &recordID) const
{
    auto info = std::make_unique<TNewInfoBase>(m_detailTable);
    info->SetName(line.AsString(QStringLiteral("ID")));
    TParameList &v = info->InsertValues();
    addBillValues(line, recordID, v);
    for (const QString &f : LineFields)
        v.Add(f, line.FieldValue(f));
    // Comes last because it skips names that are already present; the bill's values and the fixed
    // line fields therefore win over a layout column of the same name.
    addLayoutColumns(line, v);
    return info;
}

// Also tells StoresLineField which names belong to the bill, so a value added here stops counting
// as a field the line stores for itself.
void TSellBill::addBillValues(const TClientDataSet &line, const QString &recordID, TParameList &values) const
{
    values.Add(QStringLiteral("RcRule"), 2);
    values.Add(QStringLiteral("MstBillId"), recordID);
    AddLineObject(values);
    values.Add(QStringLiteral("OccurDate"), OccurDate);
    values.Add(QStringLiteral("MstBillIdValues"), Code);
    AddLineStamp(values);
    NewDetailInfo(line, values);
}

bool TSellBill::StoresLineField(const QString &field) const
{
    // Built only for the names in it, hence the empty record ID. NewDetailInfo therefore also runs
    // outside a save, possibly on the blank line, and an override must cope with that.
    TParameList own;
    addBillValues(m_lines, QString(), own);
    // The bill's values take precedence: OccurDate is answered with false even when the detail
    // layout lists it.
    if (own.FindParam(field))
        return false;
    return LineFields.contains(field, Qt::CaseInsensitive) ||
           storedLayoutColumns().contains(field, Qt::CaseInsensitive);
}

void TSellBill::NewDetailInfo(const TClientDataSet &, TParameList &) const
{
}

// Looks only at the elements directly under the layout's root, whose tag names are the column
// names. A missing or non-numeric NodeType leaves the column out.
QStringList TSellBill::storedLayoutColumns() const
{
    QStringList columns;
    for (QDomElement col = m_detailLayout.documentElement().firstChildElement(); !col.isNull();
         col = col.nextSiblingElement()) {
        bool ok = false;
        const int nodeType = col.attribute(QStringLiteral("NodeType")).toInt(&ok);
        if (ok && (nodeType == 3 || nodeType == 4))
            columns << col.tagName();
    }
    return columns;
}

void TSellBill::addLayoutColumns(const TClientDataSet &line, TParameList &values) const
{
    // The first test keeps a column from being named twice in one insert, the second passes over
    // layout columns the dataset does not have.
    for (const QString &column : storedLayoutColumns())
        if (!values.FindParam(column) && line.FieldIndex(column) >= 0)
            values.Add(column, line.FieldValue(column));
}

TQuickNewTarget TSellBill::QuickNewTarget(TQuickNewKind kind)
{
    switch (kind) {
    case qnCustomer:
        return {QStringLiteral("{7D7ED0F7-4059-457E-A45C-5172EC78803A}"), QStringLiteral("s_customer"), 23,
                1};
    case qnGoods:
        return {QStringLiteral("{AD1F5C86-8E73-407B-8443-D94E5358B309}"), QStringLiteral("s_goods"), 31, 1};
    case qnProvider:
        break;
    }
    // Reached for a provider and for any value outside the enumeration. Without a default label,
    // compilers can warn when a new kind is not handled in the switch.
    return {QStringLiteral("{A0D36C9D-21A8-4A5E-9B8B-5B9FD993D52E}"), QStringLiteral("s_Provider"), 51, 1};
}

void TSellBill::QuickNewValues(TQuickNewKind kind, TParameList &values)
{
    values.SetName(QuickNewTarget(kind).ListName);
    if (kind == qnGoods) {
        values.Add(QStringLiteral("GoodsTypeID"), QString());
        values.Add(QStringLiteral("GoodsTypeIDValues"), QString());
    }
    values.Add(QStringLiteral("RcRltType"), 2);
}

bool TSellBill::MayQuickNew(TQuickNewKind kind)
{
    const TQuickNewTarget target = QuickNewTarget(kind);
    return bs_VerifyOpCtr(target.MdID, target.OpCtr);
}

// Joins six selects into one result, numbered 1 to 6. The stored Rate is per base unit, and so are
// the prices returned. On refusal the prices are left untouched.
bool TSellBill::PriceHistory(IDBExec &exec, const QString &goodsID, TClientDataSet &prices,
                             QString &refusal) const
{
    if (SessionServices()->LoginType() == 1) {
        refusal = QStringLiteral("单机版不支持此功能");
        return false;
    }
    const bool sales = BillKind() == bkQuotation || BillKind() == bkSalesOrder;
    const QString passed = QStringLiteral(" and auditstate = '审核通过'");
    const QString lines =
        QStringLiteral(" as Price from ") + m_detailTable + QStringLiteral(" where GoodsID=");
    // The third select stands in parentheses so that its order and limit apply to it alone. Passed
    // rates of 10, 12 and 8, in audit order, give latest 8, highest 12, average 10 and lowest 8.
    // Without passed lines the latest row is absent, while the three aggregates still return a row
    // with 0.
    const QString sql =
        (sales ? QStringLiteral(
                     "Select 1 AS ID,'标准销售价       '  AS Type, IFNULL(StandardSellRate, 0) as Price "
                     "from S_Goods where ID=:G1 union Select 2 AS ID,'最低销售价       '  AS Type, "
                     "IFNULL(MinSellRate, 0) as Price from S_Goods where ID=:G2 union (Select 3 AS ID,"
                     "'最近销售价       '  AS Type, IFNULL(Rate, 0)")
               : QStringLiteral(
                     "Select 1 AS ID,'标准采购价       '  AS Type, IFNULL(StandardPurchRate, 0) as Price "
                     "from S_Goods where ID=:G1 union Select 2 AS ID,'最高采购价       '  AS Type, "
                     "IFNULL(MaxPurchRate, 0) as Price from S_Goods where ID=:G2 union (Select 3 AS ID,"
                     "'最近采购价       '  AS Type, IFNULL(Rate, 0)")) +
        lines + QStringLiteral(":G3") + passed +
        QStringLiteral(" order by auditdatetime desc limit 0,1) union ") +
        QStringLiteral("Select 4 AS ID,'历史最高价       '  AS Type, IFNULL(Max(Rate), 0)") + lines +
        QStringLiteral(":G4") + passed +
        QStringLiteral(" union Select 5 AS ID,'历史平均价       '  AS Type, ") +
        QStringLiteral("IFNULL(Avg(Rate), 0)") + lines + QStringLiteral(":G5") + passed +
        QStringLiteral(" union Select 6 AS ID,'历史最低价       '  AS Type, IFNULL(Min(Rate), 0)") + lines +
        QStringLiteral(":G6") + passed;
    const QString id = goodsID.isEmpty() ? QStringLiteral("0") : goodsID;
    // Each select has a placeholder of its own, so the same goods ID is bound six times.
    QList<QPair<QString, QVariant>> params;
    for (int i = 1; i <= 6; ++i)
        params.append({QStringLiteral(":G%1").arg(i), id});
    // A union promises no order of its own; sorting by the number keeps the rows in a fixed
    // sequence.
    prices = OpenDataSet(exec, sql + QStringLiteral(" order by ID"), params);
    return true;
}
