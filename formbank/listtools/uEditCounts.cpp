/*
 * Works out which fields of a sheet can be set for many records, which editor suits a field, and
 * writes the new value. A caller builds a TEditField from one of the elements of EditCountFields
 * and passes it to ModifyRecords with the IDs and the value. ModifyRecords first reads the records
 * that still qualify, makes a history row for each from its old value, and puts the single update
 * last in the same post list. The update names the IDs that were read, not those passed in.
 */
#include "uEditCounts.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "ledger.h"
#include "mhDataSet.h"
#include "mhOpenDataSet.h"
#include "mhSqlNames.h"
#include "umhFilter.h"
#include "umhHistoryRows.h"
#include "umhInfo.h"
#include "umhNudInfo.h"
#include "umhUtils.h"

#include <QRegularExpression>

namespace
{

const QString CustomerSheet = QStringLiteral("{7D7ED0F7-4059-457E-A45C-5172EC78803A}");

int intOf(const QDomElement &e, const char *name, int def)
{
    return VarToIntDef(e.attribute(QString::fromLatin1(name)), def);
}

bool isTrue(const QString &text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
}

// Doubles inner quotes so the text stays one SQL literal: O'Neil becomes 'O''Neil'.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

} // namespace

QList<QDomElement> EditCountFields(const TMdSheet &sheet, const QDomDocument &customerField)
{
    const bool customer = sheet.ID.compare(CustomerSheet, Qt::CaseInsensitive) == 0;
    const QDomElement settings = customerField.documentElement();
    QList<QDomElement> fields;
    for (QDomElement e = sheet.MstTbNode.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // A missing attribute counts as 0, so a field without FtVisible or FtDragCtr is dropped,
        // while one without Uniquely or ReadOnly is kept.
        if (intOf(e, "FtVisible", 0) != 1 || intOf(e, "FtDragCtr", 0) != 1 || intOf(e, "Uniquely", 0) != 0 ||
            intOf(e, "ReadOnly", 0) != 0)
            continue;
        // Settings are looked up by tag name. A field without an entry gives a null element with
        // an empty attribute, which is not true, so it stays offered.
        if (customer && !settings.isNull() &&
            isTrue(settings.firstChildElement(e.tagName()).attribute(QStringLiteral("ReadOnly"))))
            continue;
        fields << e;
    }
    return fields;
}

int PreselectedEditField(const TMdSheet &sheet, const QList<QDomElement> &fields)
{
    const QString quick = sheet.GetQuickQryName();
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).attribute(QStringLiteral("DBFieldName")).compare(quick, Qt::CaseInsensitive) == 0)
            return i;
    // Also the result for an empty list, so check that there are fields before using it as an
    // index.
    return 0;
}

TEditField::TEditField(const QDomElement &node)
    : Node(node), Caption(node.attribute(QStringLiteral("Caption"))),
      DBFieldName(node.attribute(QStringLiteral("DBFieldName"))), DBDataType(intOf(node, "DBDataType", 0)),
      InputType(node.attribute(QStringLiteral("InputType"))), FtCode(intOf(node, "FtType", -1) - 1),
      AcceptsEmpty(intOf(node, "InPutNULLValue", 1) != 0)
{
}

EEditValueKind TEditField::Kind() const
{
    switch (DBDataType) {
    case 1:
    case 29:
        // Tested before InputType, so a text column with FtCode 0 to 2 gets the area picker even
        // when its InputType asks for a choice.
        if (FtCode >= 0 && FtCode <= 2)
            return EEditValueKind::Area;
        if (InputType == QStringLiteral("选项") || InputType == QStringLiteral("输入/选项"))
            return EEditValueKind::Choice;
        return EEditValueKind::Text;
    case 3:
    case 6:
    case 7:
    case 8:
        return EEditValueKind::Number;
    case 5:
        return EEditValueKind::YesNo;
    case 11:
        return EEditValueKind::Date;
    case 16:
        return EEditValueKind::Memo;
    default:
        return EEditValueKind::None;
    }
}

QStringList TEditField::Choices() const
{
    // SkipEmptyParts drops the empty piece between \r and \n: "A,B\r\nC" gives A, B and C.
    return Node.attribute(QStringLiteral("DropDownItems"))
        .split(QRegularExpression(QStringLiteral("[,\\r\\n]")), Qt::SkipEmptyParts);
}

int ModifyRecords(const TMdSheet &sheet, const TEditField &field, const QStringList &ids,
                  const QVariant &value, const QStringList &area, bool onlyEmpty)
{
    if (ids.isEmpty())
        return 0;
    const std::shared_ptr<ISessionServices> session = SessionServices();
    const std::shared_ptr<IDBExec> exec = session->DbExec();
    const QString table = RequireSqlName(sheet.GetDtName());
    const QString column = RequireSqlName(field.DBFieldName);
    const QString quick = sheet.GetQuickQryName();
    const bool areaField = field.Kind() == EEditValueKind::Area;

    // The records as they are: their old values go into the history.
    TSqlInfo read;
    // Each ID travels as its own parameter, so two IDs give "ID in (:Id0,:Id1)". The table and
    // column names cannot be parameters and go through RequireSqlName instead.
    QStringList marks;
    for (int i = 0; i < ids.size(); ++i) {
        marks << QStringLiteral(":Id%1").arg(i);
        read.GetParams()->Add(marks.last(), ids.at(i));
    }
    QString sql = QStringLiteral("select * from %1 where (ID in (%2)) and (RcReadOnly = 0)")
                      .arg(table, marks.join(','));
    if (onlyEmpty)
        sql += QStringLiteral(" and ((%1 is null) or (%1 = ''))").arg(column);
    read.SetSql(sql);
    TClientDataSet rows = OpenDataSet(*exec, read);
    // No qualifying record is not an error: nothing is posted, no history is written and the
    // result is 0.
    if (rows.IsEmpty())
        return 0;

    const QString now = HistoryTimeText(exec->GetServerTime());
    const QString newText = areaField ? area.join(QLatin1Char(';')) : TClientDataSet::ValueText(value);
    TNUDInfoList posts;
    QStringList changed;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString id = rows.AsString(QStringLiteral("ID"));
        // Collected from the rows read, so records that are read-only drop out here, as do already
        // filled ones with OnlyEmpty. The size of this list is later both the expected row count
        // and the result.
        changed << quoted(id);
        // Negative when the rows lack the display field; the history row then shows the ID in its
        // place.
        const int display = rows.FieldIndex(quick);
        THistoryRow log(QStringLiteral("批量修改"), sheet, id,
                        display < 0 ? id : TClientDataSet::ValueText(rows.FieldValue(display)),
                        session->CurrUser(), now);
        log.StampLastModify = true;
        const int old = rows.FieldIndex(field.DBFieldName);
        log.SetRemark(field.Caption + QStringLiteral(": ") +
                      (old < 0 ? QString() : TClientDataSet::ValueText(rows.FieldValue(old))) +
                      QStringLiteral("-->") + newText + QLatin1Char('\r'));
        // After release() nothing here owns the info any more; the post list has to hold it until
        // the transaction runs.
        posts.Add(log.NewInfo().release());
    }

    auto update = std::make_unique<TUpdateInfoBase>(table);
    TParameList &values = update->UpdateValues();
    // An area field is spread over three fixed columns. value() returns an empty text for a part
    // that is not in the list, so a short list does not fail.
    if (areaField) {
        values.Add(QStringLiteral("Area"), area.value(0));
        values.Add(QStringLiteral("Province"), area.value(1));
        values.Add(QStringLiteral("City"), area.value(2));
    } else if (value.isNull() || !value.isValid()) {
        values.Add(column, QStringLiteral("NULL"));
        // Marks the item just added, so it must directly follow the Add. As an expression NULL
        // goes in as SQL and not as a four-letter text.
        values.GetItem(values.Count() - 1)->SetIsExpression(1);
    } else {
        values.Add(column, value);
    }
    const TUserInfo &user = session->CurrUser();
    values.Add(QStringLiteral("RcLastModifyUserID"), user.ID);
    values.Add(QStringLiteral("RcLastModifyUserIDValues"), user.Name);
    values.Add(QStringLiteral("RcLastModifyDate"), now);
    // Repeats the conditions of the read. If one of three records has become read-only since then,
    // only two rows match, short of the minimum of three set below.
    TFilters &where = update->Where().Filters();
    where.AddStrItem(QStringLiteral("id"), FilterOp::StrInList, changed.join(QLatin1Char(',')),
                     FilterRel::And);
    where.AddStrItem(QStringLiteral("RcReadOnly"), FilterOp::StrEqual, QStringLiteral("0"), FilterRel::And);
    if (onlyEmpty)
        where.AddStrItem(field.DBFieldName, FilterOp::StrEmpty, QString(), FilterRel::And);
    // A record changed meanwhile takes the whole modify back, history and all.
    update->SetMinRowsAffected(int(changed.size()));
    posts.Add(update.release());
    // Zero or less counts as failure. The dialog catches this error type and stays open.
    if (Nud_TransactionExec(posts) <= 0)
        throw TMhRegError(302, 2);
    return int(changed.size());
}
