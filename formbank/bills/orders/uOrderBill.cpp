/*
 * Books an approved order on its object's row and on the booked stock, and takes the amounts back
 * on an un-audit. AttachOrderAudit hooks in the checks that run before either step; the queued
 * effects are then built from the stored master row and lines, so unsaved form values play no
 * part. As a follow-up bill may be stored after the check, the un-audit also queues a guard
 * statement. Separately, an order can take lines from offers, and an offer can supply the starting
 * values of a new order.
 */
#include "uOrderBill.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "mhOpenDataSet.h"
#include "mhSqlNames.h"
#include "uAuditHd.h"
#include "uBillLines.h"
#include "uCounterUpdate.h"
#include "uIdLists.h"
#include "umhGlobalRoutines.h"

#include <QDateTime>

namespace
{

// Columns an imported line takes from its offer line as they stand.
const char *const OfferColumns[] = {
    "GoodsID",   "GoodsIDValues",   "GoodsSpecs", "UnitageID",    "UnitageIDValues", "BaseUnitage",
    "StorageID", "StorageIDValues", "MstRCID",    "MstRCIDValue", "MstRcMdSheetID",  "MstRcMdSheetIDValues"};
// Amounts among them, kept exact.
const char *const OfferAmounts[] = {"GoodsCount", "Rate",         "Discount",
                                    "Money",      "BalanceCount", "NotBalanceCount"};

QVariant bound(const TCurrency &value)
{
    return QVariant::fromValue(value);
}

// Reads this machine's clock, unlike the approval time in queueEffects, which can come from the
// database server.
QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

TOrderBill::TOrderBill(const TOrderKind &kind, const TMdSheet *sheet, const QString &detailTable,
                       const QDomDocument &detailLayout)
    : TSellBill(kind.BillKind, sheet, detailTable, detailLayout), m_kind(kind)
{
}

// Names cannot be bound as SQL parameters, so table and column go through RequireSqlName into the
// text, while the order ID is bound. The first check that finds a row ends the loop, so the order
// of FollowUps decides which message appears when several bills settle the order.
QString TOrderBill::FollowUpRefusal(IDBExec &exec, const TOrderKind &kind, const QString &orderID)
{
    for (const TFollowUpCheck &check : kind.FollowUps) {
        const TClientDataSet found =
            OpenDataSet(exec,
                        QStringLiteral("select count(ID) as N from %1 where %2 = :ID")
                            .arg(RequireSqlName(check.Table), RequireSqlName(check.Column)),
                        {{QStringLiteral(":ID"), orderID}});
        if (!found.IsEmpty() && found.AsInteger(QStringLiteral("N")) > 0)
            return check.Refusal;
    }
    return QString();
}

bool TOrderBill::CheckPass(IDBExec &, const QString &, QString &) const
{
    return true;
}

void TOrderBill::AttachOrderAudit(TAuditHdBase &audit, const std::function<void(const QString &)> &refuse)
{
    AttachAudit(audit);
    TAuditHdBase *step = &audit;
    // Only an empty refusal allows the step: a CheckPass that returns true but fills in the text
    // still blocks it. The callback may be empty, in which case the step is refused without a
    // message.
    const auto answer = [refuse](bool &allow, const QString &refusal) {
        allow = refusal.isEmpty();
        if (!allow && refuse)
            refuse(refusal);
    };
    // RecordID is read through the pointer when the step runs, not when it is attached, so the
    // audit object can move to another record in between.
    audit.OnBeforePass = [this, step, answer](bool &allow) {
        QString refusal;
        // A CheckPass that fails without a reason needs this default text, or the empty refusal
        // would be taken as consent.
        if (!CheckPass(*SessionServices()->DbExec(), step->RecordID, refusal) && refusal.isEmpty())
            refusal = QStringLiteral("单据不能审核通过");
        answer(allow, refusal);
    };
    audit.OnBeforeUnAudit = [this, step, answer](bool &allow) {
        answer(allow, FollowUpRefusal(*SessionServices()->DbExec(), m_kind, step->RecordID));
    };
}

void TOrderBill::ImportOfferLines(IDBExec &exec, const QString &idList)
{
    // The whole list is parsed before the first line is touched, so a bad ID leaves the bill as it
    // was.
    const QStringList ids = idlists::ParseStoredIds(idList, QStringLiteral("选择的明细"));
    // An empty list would produce "in ()", which is not valid SQL.
    if (ids.isEmpty())
        return;
    TSqlInfo sql(QStringLiteral("Select d.*, u.RootBaseNumber as LineUnitRoot from %1 d left join "
                                "s_goods_unititem u on d.UnitageID = u.ID where d.ID in (")
                     .arg(RequireSqlName(m_kind.OfferDetailTable)));
    // BindIds puts the IDs on the statement as parameters. An ID listed twice does not bring its
    // line twice, as "in" matches a row once.
    sql.AddSql(idlists::BindIds(sql, QStringLiteral("L"), ids) + QStringLiteral(") order by d.Serial"));
    TClientDataSet offer = OpenDataSet(exec, sql);

    const TUserInfo &user = SessionServices()->CurrUser();
    TClientDataSet &lines = Lines();
    for (offer.First(); !offer.Eof(); offer.Next()) {
        AppendBlankLine();
        // The values below go to the current row, so the cursor must stand on the last line before
        // Edit.
        lines.Last();
        lines.Edit();
        for (const char *column : OfferColumns) {
            const QString name = QString::fromLatin1(column);
            // A column that this bill's lines do not have is skipped; the amounts below are
            // written without this test.
            if (lines.FieldIndex(name) >= 0)
                lines.SetFieldValue(name, offer.FieldValue(name));
        }
        for (const char *column : OfferAmounts) {
            const QString name = QString::fromLatin1(column);
            lines.SetFieldValue(name, bound(offer.AsCurrency(name)));
        }
        // Restates the line in root units with its value unchanged: with a root of 12, a count of
        // 24 at a rate of 2 becomes 2 at 24, and both come to 48.
        const qint64 root = LineUnitRoot(offer, QStringLiteral("LineUnitRoot"));
        lines.SetFieldValue(QStringLiteral("AggUnitRootNum"), root);
        lines.SetFieldValue(QStringLiteral("AggGoodsCount"),
                            bound(offer.AsCurrency(QStringLiteral("GoodsCount")) / root));
        lines.SetFieldValue(QStringLiteral("AggRate"),
                            bound(offer.AsCurrency(QStringLiteral("Rate")) * root));
        // The offer's price was agreed: no limits, and the user may still change it.
        lines.SetFieldValue(QStringLiteral("MinRate"), bound(TCurrency(0)));
        lines.SetFieldValue(QStringLiteral("MaxRate"), bound(TCurrency(0)));
        lines.SetFieldValue(QStringLiteral("CanModifyRate"), 1);
        lines.SetFieldValue(QStringLiteral("RateCheck"), 0);
        lines.SetFieldValue(QStringLiteral("RcCreateUserId"), user.ID);
        lines.SetFieldValue(QStringLiteral("RcCreateUserIdValues"), user.Name);
        lines.SetFieldValue(QStringLiteral("CreateDate"), now());
        lines.Post();
    }
    // Runs once after the loop, so the bill ends with an empty line for typing and the totals
    // cover all the imported lines.
    AppendBlankLine();
    SumLines();
}

// Rows without goods, such as the empty last line, and rows without an ID are passed over. The IDs
// are joined in the quoted form that ImportOfferLines takes, for example 'a','b'. When none is
// left, values is not touched.
bool TOrderBill::OrderValuesOfOffer(const TSellBill &offer, const QString &offerTable, TParameList &values)
{
    QStringList ids;
    TClientDataSet lines = offer.Lines();
    for (lines.First(); !lines.Eof(); lines.Next())
        if (!lines.AsString(QStringLiteral("GoodsID")).isEmpty() &&
            !lines.AsString(QStringLiteral("ID")).isEmpty())
            ids << QLatin1Char('\'') + lines.AsString(QStringLiteral("ID")) + QLatin1Char('\'');
    if (ids.isEmpty())
        return false;
    values.SetName(offerTable);
    values.Add(QStringLiteral("MstRcMdSheetID"), offer.ObjectSheetID());
    values.Add(QStringLiteral("MstRcMdSheetIDValues"), offer.ObjectSheetCaption());
    values.Add(QStringLiteral("MstRCID"), offer.ObjectID());
    values.Add(QStringLiteral("MstRCIDValue"), offer.ObjectText());
    values.Add(QStringLiteral("DetailBillIds"), ids.join(QLatin1Char(',')));
    return true;
}

TClientDataSet TOrderBill::StoredMaster(IDBExec &exec, const QString &recordID) const
{
    // Reading the row again makes the booked amount the stored one; a bill deleted meanwhile
    // raises an error instead of booking zero.
    TClientDataSet master =
        OpenDataSet(exec, QStringLiteral("Select * from %1 where ID = :B").arg(m_sheet->GetDtName()),
                    {{QStringLiteral(":B"), recordID}});
    if (master.IsEmpty())
        throw TMhRegError(302, 2, QStringLiteral("记录已被其他用户修改，请刷新后重试"));
    return master;
}

TStockLines TOrderBill::StoredStockLines(const QString &recordID) const
{
    // Stock moves by GoodsCount, not by the AggGoodsCount derived during import.
    return {DetailTable(), recordID, QStringLiteral("GoodsCount")};
}

// Adds nothing by default. An override is called after the common columns are set and before the
// row filter is added.
void TOrderBill::AddObjectValues(TCounterUpdate &, const TClientDataSet &, bool) const
{
}

// The effects of the base bill are queued first, then those of the order, in the same list.
void TOrderBill::QueuePassEffects(TNUDInfoList &posts, const QString &recordID)
{
    TSellBill::QueuePassEffects(posts, recordID);
    queueEffects(posts, recordID, true);
}

void TOrderBill::QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID)
{
    TSellBill::QueueUnauditEffects(posts, recordID);
    queueEffects(posts, recordID, false);
}

void TOrderBill::queueEffects(TNUDInfoList &posts, const QString &recordID, bool pass)
{
    // The shared pointer keeps the connection alive for both the master read and the server time
    // below.
    const std::shared_ptr<IDBExec> exec = SessionServices()->DbExec();
    const TClientDataSet master = StoredMaster(*exec, recordID);
    const TCurrency amount = master.AsCurrency(QStringLiteral("OccurMoney"));
    // One signed amount serves both directions: a bill of 250 moves the totals by 250 on a pass
    // and by -250 on an un-audit.
    const TCurrency moved = pass ? amount : -amount;
    const QString objectID = master.AsString(QStringLiteral("MstRCID"));
    // The object's table is not fixed; it follows from the sheet stored with the bill.
    const QString objectTable = RequireMdSheet(master.AsString(QStringLiteral("MstRcMdSheetID"))).GetDtName();
    const QDate date = master.FieldValue(QStringLiteral("OccurDate")).toDate();

    TCounterUpdate object(objectTable);
    object.Move(m_kind.TotalColumn, moved);
    object.Move(m_kind.OpenColumn, moved);
    // Free credit is derived from the open amount as it stands after this move: with a credit of
    // 1000, 300 open and a bill of 200, it becomes 500. A null credit counts as 0.
    if (m_kind.FollowsCredit)
        object.Derive(
            QStringLiteral("FreeCredit"),
            QStringLiteral("ROUND(COALESCE(Credit, 0) - %1, 4)").arg(object.After(m_kind.OpenColumn)));
    object.Move(m_kind.CountColumn, TCurrency(pass ? 1 : -1));
    // These values are set only on a pass and are not taken back, so after an un-audit the object
    // stays protected and keeps its last time.
    if (pass) {
        object.Set(QStringLiteral("Protected"), 1);
        if (m_kind.LastTimeFromServer)
            object.Set(m_kind.LastTimeColumn,
                       exec->GetServerTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        else
            object.Set(m_kind.LastTimeColumn, date);
    }
    AddObjectValues(object, master, pass);
    object.Where().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual, objectID, FilterRel::And);
    // The object must still be there: a bill booked on nothing would be lost from its totals.
    object.SetMinRowsAffected(1);
    posts.Add(object.Release());

    // This is a separate update because it must match only while the first time is still null.
    // Later approvals find no such row, so no minimum row count is set here, and the earliest
    // approval's date stays.
    if (pass && !m_kind.FirstTimeColumn.isEmpty()) {
        auto first = std::make_unique<TUpdateInfoBase>(objectTable);
        first->UpdateValues().Add(RequireSqlName(m_kind.FirstTimeColumn), date);
        first->Where().Filters().AddDateItem(m_kind.FirstTimeColumn, FilterOp::DateNull, QDate(),
                                             FilterRel::And);
        first->Where().Filters().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual, objectID,
                                            FilterRel::And);
        posts.Add(first.release());
    }

    // The comparison gives the direction: a purchase (BooksIn true) raises stock on a pass and
    // lowers it on an un-audit, while a sale does the reverse.
    stockeffects::MoveStoredLines(posts, StoredStockLines(recordID), pass == m_kind.BooksIn, scBook);
    if (!pass)
        queueNoFollowUps(posts, recordID);
}

void TOrderBill::queueNoFollowUps(TNUDInfoList &posts, const QString &recordID) const
{
    // Without checks the statement would end in a dangling "and".
    if (m_kind.FollowUps.isEmpty())
        return;
    // The order's own row is matched only while nothing settles it: a follow-up line stored since the
    // check before the un-audit ends the transaction, and the order stays approved.
    QStringList none;
    for (const TFollowUpCheck &check : m_kind.FollowUps)
        none << QStringLiteral("not exists (select 1 from %1 f where f.%2 = :B)")
                    .arg(RequireSqlName(check.Table), RequireSqlName(check.Column));
    // Setting AuditState to itself changes no data; the statement exists for its row count. One :B
    // serves both the order's row and each subquery, and a count of zero breaks the minimum of
    // one.
    auto guard = std::make_unique<TSqlNudInfo>(
        QStringLiteral("update %1 set AuditState = AuditState where ID = :B and ").arg(m_sheet->GetDtName()) +
        none.join(QStringLiteral(" and ")));
    guard->Statement().GetParams()->Add(QStringLiteral(":B"), recordID);
    guard->SetMinRowsAffected(1);
    posts.Add(guard.release());
}
