/*
 * Helpers for the goods lines of a bill: the blank line at the end, unit rows and factors, and the
 * delete of stored lines. They keep no state and work on the dataset, database or post list they
 * are given.
 */
#include "uBillLines.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "mhOpenDataSet.h"
#include "uEdRecordPost.h"
#include "umhNudInfo.h"

#include <QDateTime>

qint64 LineUnitRoot(const TClientDataSet &stored, const QString &field)
{
    // A null, zero or negative factor gives 1 and a factor of 12 stays 12, so callers can multiply
    // or divide by the result.
    return stored.IsNull(field) ? 1 : std::max<qint64>(stored.AsInteger(field), 1);
}

void AppendBlankBillLine(TClientDataSet &lines, const QList<QPair<QString, QVariant>> &startValues)
{
    // Last and Append both move the current record, so its number is kept to return to it.
    const int current = lines.RecNo();
    lines.Last();
    if (lines.IsEmpty() || !lines.AsString(QStringLiteral("GoodsID")).isEmpty()) {
        const std::shared_ptr<ISessionServices> session = SessionServices();
        const TUserInfo &user = session->CurrUser();
        lines.Append();
        lines.SetFieldValue(QStringLiteral("ID"), TEdRecordPost::NewRecordID());
        // Start values are written after the ID and before the creator fields: they could replace
        // the ID, but not the creator or the date.
        for (const auto &[column, value] : startValues)
            lines.SetFieldValue(column, value);
        lines.SetFieldValue(QStringLiteral("RcCreateUserId"), user.ID);
        lines.SetFieldValue(QStringLiteral("RcCreateUserIdValues"), user.Name);
        lines.SetFieldValue(QStringLiteral("CreateDate"),
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        lines.Post();
    }
    // When no line was current before, the bill stays on the line just reached.
    if (current > 0)
        lines.SetRecNo(current);
}

TClientDataSet UnitsOfGoods(IDBExec &exec, const QString &goodsID)
{
    return OpenDataSet(exec, QStringLiteral("Select * from s_goods_unititem where GoodsID = :GoodsID order by Serial"),
                       {{QStringLiteral(":GoodsID"), goodsID}});
}

qint64 DefaultUnitRoot(const TClientDataSet &goods, const QString &displayText)
{
    const qint64 root = goods.AsInteger(QStringLiteral("DefUnitageRootNum"));
    // Unlike LineUnitRoot this does not fall back to 1: a factor of 0 or below stops the choice of
    // the goods.
    if (root <= 0)
        throw TMhRegError(904, 0, QStringLiteral("商品[%1]的默认计量单位换算数量为0，不能选择").arg(displayText));
    return root;
}

void QueueLinesDelete(TNUDInfoList &posts, const QString &detailTable, const QString &billID)
{
    auto *stored = new TDeleteInfoBase(detailTable);
    stored->Where().Filters().AddStrItem(QStringLiteral("MstBillId"), FilterOp::StrEqual, billID, FilterRel::And);
    posts.Add(stored);
}
