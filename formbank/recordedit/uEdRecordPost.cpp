/*
 * Reads a sheet's record and builds the statements that store it, without running them. NewRecord
 * or UpdateRecord makes the record's own write and NewLog or EditLog the history row beside it;
 * ChangeText, fed with the row from ReadRow, supplies the remark for EditLog. The form queues
 * these in one list and hands it to Post, so record and history succeed or fail together. The
 * uniqueness test and the owner count are separate queries that run at once. Names placed into SQL
 * text pass RequireSqlName, and values are bound.
 */
#include "uEdRecordPost.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "ledger.h"
#include "mhOpenDataSet.h"
#include "mhSqlNames.h"
#include "umhHistoryRows.h"
#include "umhNudInfo.h"
#include "umhUtils.h"

#include <QUuid>

namespace
{

// The canonical text of a value taken as the type of the row's column; null and '' are one for texts.
QString typedText(const TClientDataSet &row, int field, const QVariant &value)
{
    // Null and empty text give the same result, so clearing a field that was already empty is not
    // seen as a change.
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        return QString();
    // A value that does not fit the column raises TMhRegError here, which ChangeText catches for
    // each value on its own.
    return TClientDataSet::ValueText(row.ConvertValue(field, value));
}

} // namespace

// Reads the Value attributes of two child elements of the root. MaxCount 1 with MaxCountDay 50
// gives 50; MaxCount 0, or no MaxCount element, gives -1. For potential customers both names take
// the prefix W.
int CustomerLimitOf(const QDomDocument &customerOption, bool potential)
{
    const QDomElement root = customerOption.documentElement();
    const QString prefix = potential ? QStringLiteral("W") : QString();
    const auto value = [&](const QString &name) {
        return VarToIntDef(root.firstChildElement(prefix + name).attribute(QStringLiteral("Value")), 0);
    };
    return !root.isNull() && value(QStringLiteral("MaxCount")) == 1 ? value(QStringLiteral("MaxCountDay"))
                                                                    : -1;
}

// Only a reference to the sheet is kept, so the sheet must outlive this object. The table name is
// checked once here, because the queries below insert it as text.
TEdRecordPost::TEdRecordPost(const TMdSheet &sheet)
    : m_sheet(sheet), m_table(RequireSqlName(sheet.GetDtName()))
{
}

TClientDataSet TEdRecordPost::ReadRow(const QString &recordID) const
{
    // New records get GUID texts as IDs, so -1 matches nothing and the query returns the columns
    // alone.
    const QString id = recordID.trimmed().isEmpty() ? QStringLiteral("-1") : recordID;
    return OpenDataSet(*SessionServices()->DbExec(),
                       QStringLiteral("Select * from %1 where (ID = :ID)").arg(m_table),
                       {{QStringLiteral(":ID"), id}});
}

bool TEdRecordPost::IsValueUnique(const QString &fieldName, const QVariant &value,
                                  const QString &excludeID) const
{
    // A field name cannot be bound as a parameter, so it is checked before it goes into the text;
    // the value is bound.
    QString sql = QStringLiteral("Select count(ID) as N from %1 where (%2 = :value)")
                      .arg(m_table, RequireSqlName(fieldName));
    QList<QPair<QString, QVariant>> params{
        {QStringLiteral(":value"), value.isValid() ? value.toString() : QString()}};
    // Without this a stored record saved with its value unchanged would collide with itself.
    if (!excludeID.isEmpty()) {
        sql += QStringLiteral(" and (Id <> :ID)");
        params.append({QStringLiteral(":ID"), excludeID});
    }
    const TClientDataSet ds = OpenDataSet(*SessionServices()->DbExec(), sql, params);
    return ds.AsInteger(QStringLiteral("N")) < 1;
}

int TEdRecordPost::OwnedRecordCount(const QString &userID) const
{
    QString sql = QStringLiteral("Select count(ID) as N from %1 where (OwnerUserID = :User)").arg(m_table);
    QList<QPair<QString, QVariant>> params{{QStringLiteral(":User"), userID}};
    // Rows of the same table that carry another identifier are left out of the count.
    if (!m_sheet.GetRcIdentifier().isEmpty()) {
        sql += QStringLiteral(" and (RcIdentifier = :RcIdentifier)");
        params.append({QStringLiteral(":RcIdentifier"), m_sheet.GetRcIdentifier()});
    }
    return int(OpenDataSet(*SessionServices()->DbExec(), sql, params).AsInteger(QStringLiteral("N")));
}

std::unique_ptr<TNewInfoBase> TEdRecordPost::NewRecord(const QString &recordID,
                                                       const TParameList &values) const
{
    auto insert = std::make_unique<TNewInfoBase>(m_table);
    insert->SetName(recordID);
    insert->InsertValues().Assign(values);
    // Set after Assign and through SetValue, so the sheet's identifier replaces one that came with
    // the values.
    if (!m_sheet.GetRcIdentifier().isEmpty())
        SetValue(insert->InsertValues(), QStringLiteral("RcIdentifier"), m_sheet.GetRcIdentifier());
    return insert;
}

std::unique_ptr<TUpdateInfoBase> TEdRecordPost::UpdateRecord(const QString &recordID,
                                                             const TParameList &values) const
{
    auto update = std::make_unique<TUpdateInfoBase>(m_table);
    update->SetName(recordID);
    update->UpdateValues().Assign(values);
    // A value the user cleared is null, which an update would leave out: it is written as NULL.
    for (int i = 0; i < update->UpdateValues().Count(); ++i) {
        TParame *item = update->UpdateValues().GetItem(i);
        // An item that is already an expression holds SQL text of its own and stays as it is.
        if (!item->IsExpression() && !item->Value().isValid()) {
            item->SetValue(QStringLiteral("NULL"));
            // The flag makes NULL part of the statement; without it the column would be given the
            // four letters as a text.
            item->SetIsExpression(1);
        }
    }
    update->Where().Filters().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual, recordID, FilterRel::And);
    update->SetMinRowsAffected(1);
    return update;
}

std::unique_ptr<TNewInfoBase> TEdRecordPost::logRow(const QString &type, const QString &recordID,
                                                    const QString &displayValue,
                                                    const std::optional<QString> &remark) const
{
    const std::shared_ptr<ISessionServices> session = SessionServices();
    // The time comes from the database server, so history rows from different workstations share
    // one clock.
    THistoryRow log(type, m_sheet, recordID, displayValue, session->CurrUser(),
                    HistoryTimeText(session->DbExec()->GetServerTime()));
    log.StampLastModify = type != QStringLiteral("新增");
    // EditLog hands over a remark even when the change text is empty; NewLog hands over none, and
    // the row's remark is then left alone.
    if (remark)
        log.SetRemark(*remark);
    return log.NewInfo();
}

std::unique_ptr<TNewInfoBase> TEdRecordPost::NewLog(const QString &recordID,
                                                    const QString &displayValue) const
{
    return logRow(QStringLiteral("新增"), recordID, displayValue, std::nullopt);
}

std::unique_ptr<TNewInfoBase> TEdRecordPost::EditLog(const QString &recordID, const QString &displayValue,
                                                     const QString &changes) const
{
    return logRow(QStringLiteral("编辑"), recordID, displayValue, changes);
}

// Goes through the new values in list order and compares the old and new text of each. A field
// captioned City that goes from A to B adds "City: A-->B", and one that is cleared adds "City:
// A-->".
QString TEdRecordPost::ChangeText(const TClientDataSet &oldRow, const TParameList &values) const
{
    QString text;
    for (int i = 0; i < values.Count(); ++i) {
        const TParame *item = values.GetItem(i);
        const int field = oldRow.FieldIndex(item->Name());
        const QDomElement node = m_sheet.MstTbNode.firstChildElement(item->Name());
        // An expression is worked out by the database, so there is no new value to compare yet.
        if (field < 0 || node.isNull() || item->IsExpression())
            continue;
        try {
            const QString before = typedText(oldRow, field, oldRow.FieldValue(field));
            const QString after = typedText(oldRow, field, item->Value());
            if (before != after)
                text += node.attribute(QStringLiteral("Caption")) + QStringLiteral(": ") + before +
                        QStringLiteral("-->") + after + QLatin1Char('\r');
        } catch (const TMhRegError &) {
            // A value the column cannot take is refused by the post itself.
        }
    }
    return text;
}

QString TEdRecordPost::DisplayValue(const TClientDataSet &row) const
{
    // A row without the display field gives an empty text instead of an error.
    const int field = row.FieldIndex(m_sheet.GetQuickQryName());
    return field < 0 ? QString() : TClientDataSet::ValueText(row.FieldValue(field));
}

void TEdRecordPost::Post(TNUDInfoList &posts)
{
    // The destructor empties the list on every way out, return or exception, so writes of a failed
    // save are not sent again with the next one.
    struct TClear {
        TNUDInfoList &list;
        ~TClear() { list.Clear(); }
    } clear{posts};
    if (posts.Count() == 0)
        return;
    // A result of 0 or less counts as failure and becomes an exception, so a caller that gets past
    // Post knows the writes were made.
    if (Nud_TransactionExec(posts) <= 0)
        throw TMhRegError(302, 2);
}

QString TEdRecordPost::NewRecordID()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

void TEdRecordPost::SetValue(TParameList &list, const QString &name, const QVariant &value)
{
    if (TParame *item = list.FindParam(name)) {
        item->SetValue(value);
        // An earlier expression flag left on the item would make the new value be taken as SQL
        // text.
        item->SetIsExpression(0);
        return;
    }
    list.Add(name, value);
}
