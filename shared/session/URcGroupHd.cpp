/*
 * Groups records in two separate ways. One keeps links from records to a group in s_rcgrouprlt,
 * which GetRcGroupIds reads and SaveRcGroups replaces. The other counts records by the values of a
 * field: LoadRcGroupCounts has business.dll do the counting, then groupValue turns the returned
 * rows into group items holding a value, a caption, a field type and a count. LoadFilters goes the
 * opposite way, turning an item and its ancestors into conditions, and LoadRcGroupCounts calls it
 * to count inside a parent group. The value text and the type stored in an item must therefore
 * stay in a form that LoadFilters understands.
 */
#include "URcGroupHd.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "mhDataSet.h"
#include "mhLoader.h"
#include "uMaskedFields.h"
#include "umhFilter.h"
#include "umhInfo.h"
#include "umhUtils.h"

#include <QUuid>
#include <optional>

namespace
{

// A marker used while the counted rows are read. LoadRcGroupCounts stores an empty group value in
// its place, and LoadFilters accepts both forms as empty.
const QString NullValue = QStringLiteral("$null");
const QString Undefined = QStringLiteral("未定义");

// Field type numbers as the sheet stores them (the run time's dataset field types).
enum : int {
    // LoadRcGroupCounts stores the type in an item as a quint8, so a number added here must not
    // exceed 255.
    ftpString = 1,
    ftpSmallint = 2,
    ftpInteger = 3,
    ftpWord = 4,
    ftpBoolean = 5,
    ftpFloat = 6,
    ftpCurrency = 7,
    ftpBCD = 8,
    ftpDate = 9,
    ftpTime = 10,
    ftpDateTime = 11,
    ftpMemo = 16,
    ftpTimeStamp = 36,
    ftpOraTimeStamp = 40
};

// groupValue and LoadFilters both decide by this test, so a type added here is written as date
// text and also filtered as a date.
bool isDateType(int type)
{
    return type == ftpDate || type == ftpTime || type == ftpDateTime || type == ftpTimeStamp ||
           type == ftpOraTimeStamp;
}

// The group field's type: the sheet's DBDataType (a related field shows text), else what the rows carry.
int groupFieldType(const QString &mdSheetID, const QString &field, const TClientDataSet &rows, int column)
{
    if (!mdSheetID.isEmpty()) {
        if (const TMdSheet *sheet = SessionServices()->AppCache()->GetMdSheet(mdSheetID, false)) {
            const QDomElement e = sheet->FindFieldNode(field);
            if (!e.isNull()) {
                // A related field's own DBDataType is not looked at: the parent node decides
                // first.
                if (e.parentNode() == sheet->RltTbsNode)
                    return ftpString;
                // A missing or non-numeric DBDataType leaves ok false, and the type of the fetched
                // column is used instead.
                bool ok = false;
                const int type = e.attribute(QStringLiteral("DBDataType")).trimmed().toInt(&ok);
                if (ok)
                    return type;
            }
        }
    }
    return TClientDataSet::FieldTypeCode(rows.FieldDef(column).DataType);
}

// Gives the value as an integer, or nothing when it has a fraction or is no number: "12" and
// "12.0" both give 12, while "12.5" and "abc" give nothing. Integer text is tried before double,
// because a double cannot hold all the digits of a large 64-bit number.
std::optional<qint64> wholeNumber(const QVariant &v)
{
    // A bool has to be caught first, as its text is "true" or "false" and would fail both number
    // parses below.
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (ok)
        return n;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok && d == double(qint64(d)))
        return qint64(d);
    return std::nullopt;
}

// Writes equal numbers as the same text, so "2.50" and 2.5 both become "2.5". An integer field
// that carries a fraction falls through to the double branch rather than being cut off, and text
// that is no number is kept as it is.
QString numberText(const QVariant &v, int type)
{
    if (type == ftpInteger) {
        if (const std::optional<qint64> n = wholeNumber(v))
            return QString::number(*n);
    }
    bool ok = false;
    const double d =
        v.metaType().id() == QMetaType::Double ? v.toDouble() : v.toString().trimmed().toDouble(&ok);
    // The variant type is tested again because ok stays false when the value was already a double
    // and nothing was parsed.
    if (v.metaType().id() == QMetaType::Double || ok)
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    return TClientDataSet::ValueText(v);
}

// A stored date or time as the databases compare it; nothing when it cannot be read.
std::optional<QString> dateText(const QVariant &v, int type)
{
    const QString full = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(full);
    case QMetaType::QDate:
        // A plain date is given midnight so that it has the same shape as a date with time:
        // 2024-05-01 becomes "2024-05-01 00:00:00".
        return v.toDate().startOfDay().toString(full);
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    default:
        break;
    }
    const QString text = v.toString().trimmed();
    // fromString needs the whole text to match the format, so a value with milliseconds fails the
    // first format and is read by the second.
    for (const QString &format :
         {full, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime t = QDateTime::fromString(text, format);
        if (t.isValid())
            return t.toString(full);
    }
    const QDateTime iso = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (iso.isValid())
        return iso.toString(full);
    // A time of day is stored and compared as its own text.
    const QTime time = QTime::fromString(text, QStringLiteral("hh:mm:ss"));
    // Only a time field may yield a bare time; the same text in a date field gives nothing.
    if (type == ftpTime && time.isValid())
        return time.toString(QStringLiteral("hh:mm:ss"));
    return std::nullopt;
}

// Only the space character counts as blank, so text holding a tab is a value of its own. Empty
// text is blank too, since the loop finds nothing to reject.
bool isBlank(const QString &text)
{
    for (QChar c : text) {
        if (c != u' ')
            return false;
    }
    return true;
}

// The value and caption of one counted row; the value "$null" stands for every empty value.
void groupValue(const QVariant &v, int type, QString &value, QString &caption)
{
    const bool null = !v.isValid() || v.isNull();
    if (type == ftpString || type == ftpMemo) {
        // Null becomes empty text here, so null, "" and "   " all end as the same marker.
        const QString text = null ? QString() : TClientDataSet::ValueText(v);
        // Blank is what the databases' trim leaves empty, so its condition selects exactly these rows.
        if (isBlank(text)) {
            value = NullValue;
            caption = Undefined;
        } else {
            // The text is kept with its outer spaces, because LoadFilters later compares for
            // equality with this value.
            value = caption = text;
        }
        return;
    }
    // Nulls of these types must leave here, before the number and date branches try to read them
    // as values.
    if (null && (type == ftpSmallint || type == ftpWord || type == ftpBoolean || type == ftpInteger ||
                 type == ftpFloat || isDateType(type))) {
        value = NullValue;
        caption = Undefined;
        return;
    }
    if (type == ftpSmallint || type == ftpWord || type == ftpBoolean) {
        // Going through wholeNumber lets true, 1 and "1.0" all become "1", whichever form the
        // column delivers. A 5 keeps "5" as both value and caption.
        const std::optional<qint64> n = wholeNumber(v);
        if (n && *n == 1) {
            value = QStringLiteral("1");
            caption = QStringLiteral("是");
        } else if (n && *n == 0) {
            value = QStringLiteral("0");
            caption = QStringLiteral("否");
        } else {
            // Neither yes nor no: the group shows the number itself.
            value = caption = n ? QString::number(*n) : TClientDataSet::ValueText(v);
        }
        return;
    }
    if (type == ftpInteger || type == ftpFloat) {
        value = caption = numberText(v, type);
        return;
    }
    if (isDateType(type)) {
        const std::optional<QString> text = dateText(v, type);
        value = text.value_or(QString());
        caption = text.value_or(Undefined);
        return;
    }
    value = caption = null ? QString() : TClientDataSet::ValueText(v);
}

QString currentUserId()
{
    return SessionServices()->CurrUser().ID;
}

} // namespace

// Reads the group from the first row found. When there is no row, groupID is left untouched, so
// the caller must set it beforehand. With isPublic the link is looked up whichever user saved it.
void TRcGroupHd::GetRcGroupIds(const QString &mdSheetID, const QString &rcID, bool isPublic, QString &groupID)
{
    TSqlInfo sql(QStringLiteral("select RcGroupID from s_rcgrouprlt  where (RcMdSheetID = :RcMdSheetID) AND "
                                "(RcID = :RcID)"));
    sql.GetParams()->Add(QStringLiteral(":RcMdSheetID"), mdSheetID);
    sql.GetParams()->Add(QStringLiteral(":RcID"), rcID);
    if (!isPublic) {
        sql.AddSql(QStringLiteral(" AND (UserID = :UserID)"));
        sql.GetParams()->Add(QStringLiteral(":UserID"), currentUserId());
    }
    QVariant data;
    SessionServices()->DbExec()->OpenQuery(sql, data);
    TClientDataSet rows;
    rows.SetData(data);
    if (rows.RecordCount() > 0 && rows.FieldCount() > 0)
        groupID = TClientDataSet::ValueText(rows.RowValue(0, 0));
}

// Replaces the links of the listed records: the old ones are deleted and one row per ID is
// inserted, handed over together as one transaction. An empty groupID leaves only the delete,
// which takes the records out of their group. The result is whatever ExecTransaction returns.
int TRcGroupHd::SaveRcGroups(const QString &mdSheetID, const QString &quotedRcIDs, bool isPublic,
                             const QString &groupID)
{
    // The quoted list is split so that the IDs are bound as parameters and never pasted into the
    // SQL; a list that cannot be split raises 904 before anything is built.
    QStringList ids;
    if (!SplitQuotedSqlList(quotedRcIDs, ids))
        throw TMhRegError(904, 2, QStringLiteral("记录编号列表无效[%1]").arg(quotedRcIDs));
    const QString userId = currentUserId();
    TSqlInfoList list;
    auto *remove =
        new TSqlInfo(QStringLiteral("Delete from s_rcgrouprlt  where (RcMdSheetID = :RcMdSheetID) AND "
                                    "(RcID in ("));
    // The delete goes into the list ahead of the inserts; run after them it would remove the new
    // links as well.
    list.Add(remove);
    remove->GetParams()->Add(QStringLiteral(":RcMdSheetID"), mdSheetID);
    for (int i = 0; i < ids.size(); ++i) {
        // Numbered names keep the parameters apart: two IDs give "in (:RcID0,:RcID1))".
        const QString name = QStringLiteral(":RcID%1").arg(i);
        remove->AddSql((i ? QStringLiteral(",") : QString()) + name);
        remove->GetParams()->Add(name, ids[i]);
    }
    remove->AddSql(QStringLiteral("))"));
    // A private save removes only the current user's links, whereas a public one removes those of
    // all users for these records.
    if (!isPublic) {
        remove->AddSql(QStringLiteral(" AND (UserID = :UserID)"));
        remove->GetParams()->Add(QStringLiteral(":UserID"), userId);
    }
    if (!groupID.isEmpty()) {
        for (const QString &id : ids) {
            auto *insert =
                new TSqlInfo(QStringLiteral("Insert into s_rcgrouprlt (ID,RcMdSheetID,RcID,RcGroupID,UserID) "
                                            "values (:ID,:RcMdSheetID,:RcID,:RcGroupID,:UserID)"));
            list.Add(insert);
            TParameList *p = insert->GetParams();
            p->Add(QStringLiteral(":ID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
            p->Add(QStringLiteral(":RcMdSheetID"), mdSheetID);
            p->Add(QStringLiteral(":RcID"), id);
            p->Add(QStringLiteral(":RcGroupID"), groupID);
            // The saving user is kept also for shared groups.
            p->Add(QStringLiteral(":UserID"), userId);
        }
    }
    return SessionServices()->DbExec()->ExecTransaction(list);
}

// Fills one level of groups, counted by the first group field only. Items are appended without
// clearing the ones already there, and without a group field nothing happens.
void TRcGroupHd::LoadRcGroupCounts(TRcGroups &groups, bool rule)
{
    if (groups.GroupFields().isEmpty())
        return;
    const QString field = groups.GroupFields().first();
    TRcGroupFilter filter(groups.MdSheetID(), groups.RcIdentifier(), groups.TableName(), {field}, -1, rule);
    // The parent's conditions, with those of its own ancestors, limit the count to records inside
    // that parent.
    if (const TRcGroupItem *parent = groups.Parent())
        LoadFilters(filter.Filters(), *parent);
    TMaskedFields(groups.MdSheetID()).RequireGroupable(filter);
    QVariant data;
    {
        // The guard is set up before RequireDllProcAs fills the handle, so it is already in place
        // if the lookup or the call throws.
        void *handle = nullptr;
        const TDllHandleGuard guard(handle);
        RequireDllProcAs<void (*)(QVariant &, const TRcGroupFilter &)>("business.dll", "bs_GetGroupCDS",
                                                                       handle)(data, filter);
    }
    TClientDataSet rows;
    rows.SetData(data);
    const int countColumn = rows.FieldIndex(QStringLiteral("aCount"));
    const int valueColumn = rows.FieldIndex(field);
    if (countColumn < 0 || valueColumn < 0)
        throw TMhRegError(904, 2,
                          QStringLiteral("分组统计结果缺少字段[%1]").arg(countColumn < 0 ? "aCount" : field));
    // The type is settled once for all rows and stored with the items, since LoadFilters later
    // picks the kind of condition by it.
    const int type = groupFieldType(groups.MdSheetID(), field, rows, valueColumn);
    // Several rows can mean "no value". For a text field, null with 3, "" with 2 and "  " with 1
    // become a single item with count 6. The pointer is used again after further Add calls, so
    // items must not move in memory while groups grows.
    TRcGroupItem *undefined = nullptr;
    for (int r = 0; r < rows.RecordCount(); ++r) {
        const int count = rows.RowValue(r, countColumn).toInt();
        if (count <= 0)
            continue;
        QString value, caption;
        groupValue(rows.RowValue(r, valueColumn), type, value, caption);
        const bool null = value == NullValue;
        if (null) {
            if (undefined) {
                undefined->SetCount(undefined->Count() + count);
                continue;
            }
            value.clear();
        }
        TRcGroupItem *item = groups.Add();
        item->SetGroupValue(value);
        item->SetDisplayText(caption);
        item->SetDataType(quint8(type));
        item->SetCount(count);
        if (null)
            undefined = item;
    }
}

// Walks from the item up to its topmost ancestor and adds one condition per level, joined with
// And. For a city item under a province item, the city condition comes first and the province
// condition second. Conditions already in filters stay.
void TRcGroupHd::LoadFilters(TFilters &filters, const TRcGroupItem &item)
{
    for (const TRcGroupItem *level = &item; level; level = level->Parent()) {
        const QString field = level->GroupFieldName();
        const QString value = level->GroupValue();
        const bool empty = value.isEmpty() || value == NullValue;
        const int type = level->DataType();
        switch (type) {
        case ftpString:
        case ftpWord:
        case ftpMemo:
            if (empty)
                filters.AddStrItem(field, FilterOp::StrBlank, QString(), FilterRel::And);
            else
                filters.AddStrItem(field, FilterOp::StrEqual, value, FilterRel::And);
            break;
        case ftpSmallint:
        case ftpBoolean:
            // The value texts are those groupValue writes: "1" asks for true and "0" for false,
            // while a number such as "5" is compared as a number.
            if (empty)
                filters.AddBoolItem(field, FilterOp::BoolNull, FilterRel::And);
            else if (value == QStringLiteral("1"))
                filters.AddBoolItem(field, FilterOp::BoolTrue, FilterRel::And);
            else if (value == QStringLiteral("0") || !wholeNumber(value))
                filters.AddBoolItem(field, FilterOp::BoolFalse, FilterRel::And);
            else
                filters.AddNumItem(field, FilterOp::NumEqual, value,
                                   FilterRel::And); // a number that is neither yes nor no
            break;
        case ftpInteger:
        case ftpFloat:
        case ftpBCD:
            filters.AddNumItem(field, empty ? FilterOp::NumNull : FilterOp::NumEqual,
                               empty ? QString() : value, FilterRel::And);
            break;
        default:
            if (isDateType(type)) {
                // An empty value passes an invalid QVariant, so no date is handed to the
                // condition.
                filters.AddDateTimeItem(field, empty ? 0 : 4, empty ? QVariant() : QVariant(value), 0);
                break;
            }
            // A type without a branch raises 902 instead of being skipped, because a missing
            // condition would let in records from outside the group.
            throw TMhRegError(902, 2, QStringLiteral("TRcGroupHd.LoadFilters[%1]").arg(type));
        }
    }
}
