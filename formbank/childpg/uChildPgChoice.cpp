/*
 * Builds, changes and stores child-page lists for two settings: a user's choice, kept as scrambled
 * XML, and a sheet's relations, kept as rows of s_mdsheet_rlt. Both load candidate rows, move the
 * chosen ones to the front in their stored order and tick them, and write back only ticked rows,
 * so list position and Ticked carry the choice between load and save. The user's list starts from
 * the relations, so it offers no page that the sheet is not related to. The functions keep no
 * state of their own, and both saves end by reading the cache again.
 */
#include "uChildPgChoice.h"

#include "IAppCache.h"
#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "mhDataSet.h"
#include "mhOpenDataSet.h"
#include "umhInfo.h"
#include "umhScramble.h"
#include "umhUserMdConfig.h"

#include <QUuid>

QList<TChildPgRow> TChildPgChoice::UserRows(const TMdSheet &sheet, const QDomDocument &setting)
{
    const std::shared_ptr<ISessionServices> session = SessionServices();
    const std::shared_ptr<IAppCache> cache = session->AppCache();
    TClientDataSet rlts = cache->GetMdSheetRltsOf(sheet.ID, false);
    QList<TChildPgRow> rows;
    for (rlts.First(); !rlts.Eof(); rlts.Next()) {
        const QString id = rlts.AsString(QStringLiteral("ChildMdId"));
        const TMdSheet *child = cache->GetMdSheet(id, false);
        // A child without a module node for this user is dropped unless its sheet is a detail
        // object. The cache may give no sheet for the id, so child is tested before each use.
        if (session->ModuleXmlNd(id).isNull() && !(child && child->GetIsDetialObj()))
            continue;
        TChildPgRow row;
        row.Id = id;
        row.Caption = rlts.AsString(QStringLiteral("ChildCaption"));
        // The caption stored with the relation wins; the sheet's own caption only fills an empty
        // one.
        if (row.Caption.isEmpty() && child)
            row.Caption = child->GetCaption();
        rows.append(row);
    }
    ApplyUserChoice(rows, setting);
    return rows;
}

void TChildPgChoice::ApplyUserChoice(QList<TChildPgRow> &rows, const QDomDocument &setting)
{
    const QDomElement root = setting.documentElement();
    // No root element means that nothing was chosen yet. A root without children is different: it
    // is a choice of no pages and leaves every row unticked.
    if (root.isNull()) {
        for (TChildPgRow &row : rows)
            row.Ticked = true;
        return;
    }
    for (TChildPgRow &row : rows)
        row.Ticked = false;
    // Rows before next are already placed, and the search starts there. With rows A, B, C and a
    // setting of C, A: C moves to 0 and next becomes 1, A is found at 1 and next becomes 2, giving
    // C, A, B with B unticked. An id that is repeated or no longer among the rows finds nothing
    // and is skipped.
    int next = 0;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString id = e.attribute(QStringLiteral("MdSheetID"));
        for (int i = next; i < rows.size(); ++i) {
            if (rows.at(i).Id.compare(id, Qt::CaseInsensitive) == 0) {
                rows.move(i, next);
                rows[next].Ticked = true;
                ++next;
                break;
            }
        }
    }
}

QDomDocument TChildPgChoice::ChoiceDocument(const QList<TChildPgRow> &rows)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"gbk\"")));
    QDomElement root = doc.createElement(QStringLiteral("ChildPgCfg"));
    doc.appendChild(root);
    for (const TChildPgRow &row : rows) {
        if (!row.Ticked)
            continue;
        // Braces are not allowed in an XML element name, and a name may not start with a digit,
        // hence the cut and the prefix: "{1A-2B}" gives "P_1A-2B". Reading back relies on the
        // MdSheetID attribute, which keeps the braces, and not on this name.
        QDomElement e = doc.createElement(QStringLiteral("P_") + row.Id.mid(1, row.Id.size() - 2));
        e.setAttribute(QStringLiteral("MdSheetID"), row.Id);
        e.setAttribute(QStringLiteral("Caption"), row.Caption);
        root.appendChild(e);
    }
    return doc;
}

bool TChildPgChoice::SaveUserChoice(const QString &mdSheetId, const QList<TChildPgRow> &rows)
{
    const std::shared_ptr<ISessionServices> session = SessionServices();
    const QString text = SaveXmlToScrambled(ChoiceDocument(rows));
    const bool written = SaveUserMdConfig(QStringLiteral("ChildPg"), session->CurrUser().ID, mdSheetId, text);
    // The document read here is dropped; the call is made for its effect on the cache, and there
    // is nothing to refresh when no row was written.
    if (written) {
        QDomDocument fresh;
        session->AppCache()->GetUserChildPg(mdSheetId, true, fresh);
    }
    return written;
}

namespace
{

// These texts are more than display: ChooseType compares the chosen type with them, and NoKey is
// also written to the database as the field caption.
const QString NoKey = QStringLiteral("（无）");
const QString General = QStringLiteral("通用关联");
const QString Key = QStringLiteral("主键关联");
const QString Multiple = QStringLiteral("多重关联");

// Empties the key columns together with the type change, so that a row that was a key relation
// does not carry its old field into SaveRelations.
void clearKey(TChildPgRow &row, quint8 type)
{
    row.RltType = type;
    row.RltFieldCaption = NoKey;
    row.DBFieldName.clear();
    row.RltDtMappingFtName.clear();
    row.RltDtMappingValuesFtName.clear();
}

} // namespace

QList<TChildPgRow> TChildPgChoice::SheetRows(const TMdSheet &sheet)
{
    const std::shared_ptr<ISessionServices> session = SessionServices();
    // A sheet whose DtName is NULL is left out too, because the negated comparison is then NULL
    // and not true. ListNo sets the order of the rows that have no relation.
    TClientDataSet candidates = OpenDataSet(
        *session->DbExec(),
        QStringLiteral(
            "SELECT ID,DtName,Caption,MultiRlt,Remark  FROM s_mdsheet Where (not DtName = :DtName)and "
            "(IsChildPageObj = 1) order by ListNo"),
        {{QStringLiteral(":DtName"), sheet.GetDtName()}});
    QList<TChildPgRow> rows;
    for (candidates.First(); !candidates.Eof(); candidates.Next()) {
        TChildPgRow row;
        row.Id = candidates.AsString(QStringLiteral("ID"));
        row.Caption = candidates.AsString(QStringLiteral("Caption"));
        row.Remark = candidates.AsString(QStringLiteral("Remark"));
        rows.append(row);
    }
    ApplyRelations(rows, session->AppCache()->GetMdSheetRltsOf(sheet.ID, false));
    return rows;
}

// Uses the same move to the front as ApplyUserChoice, but does not untick the other rows first, so
// it expects freshly built rows, which start unticked and with type 2.
void TChildPgChoice::ApplyRelations(QList<TChildPgRow> &rows, const TClientDataSet &relations)
{
    // Walking the set moves its cursor, which the const parameter does not permit, so a copy is
    // walked.
    TClientDataSet rlts(relations);
    int next = 0;
    for (rlts.First(); !rlts.Eof(); rlts.Next()) {
        const QString id = rlts.AsString(QStringLiteral("ChildMdId"));
        for (int i = next; i < rows.size(); ++i) {
            if (rows.at(i).Id.compare(id, Qt::CaseInsensitive) != 0)
                continue;
            rows.move(i, next);
            TChildPgRow &row = rows[next];
            row.Ticked = true;
            const int type = int(rlts.AsInteger(QStringLiteral("RltType")));
            if (type == 1) {
                row.RltType = 1;
                row.RltFieldCaption = rlts.AsString(QStringLiteral("RltFieldCaption"));
                row.DBFieldName = rlts.AsString(QStringLiteral("DBFieldName"));
                row.RltDtMappingFtName = rlts.AsString(QStringLiteral("RltDtMappingFtName"));
                row.RltDtMappingValuesFtName = rlts.AsString(QStringLiteral("RltDtMappingValuesFtName"));
            } else {
                // Any stored type other than 1 and 3, for example 0, is read as the general
                // relation 2.
                clearKey(row, type == 3 ? 3 : 2);
            }
            ++next;
            break;
        }
    }
}

QList<TChildKeyField> TChildPgChoice::KeyFields(const QString &masterId, const TMdSheet &child)
{
    QList<TChildKeyField> keys;
    // A child may point at the same master through several fields, so all matches are collected in
    // element order; ChooseType later takes the first. No match gives an empty list.
    for (QDomElement e = child.RltTbsNode.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("MdSheetID")).compare(masterId, Qt::CaseInsensitive) != 0)
            continue;
        keys.append({e.attribute(QStringLiteral("Caption")), e.attribute(QStringLiteral("DBFieldName")),
                     e.attribute(QStringLiteral("RltDtMappingFtName")),
                     e.attribute(QStringLiteral("RltDtMappingValuesFtName"))});
    }
    return keys;
}

QStringList TChildPgChoice::TypeChoices(bool hasKeyField, bool multiRlt)
{
    // The general relation needs no condition, so the list is never empty.
    QStringList choices{General};
    if (hasKeyField)
        choices.append(Key);
    if (multiRlt)
        choices.append(Multiple);
    return choices;
}

void TChildPgChoice::ChooseType(TChildPgRow &row, const QString &typeText, const QList<TChildKeyField> &keys)
{
    // The key text without any key field falls through to the general type 2, as does an unknown
    // text, so type 1 is never set without a field behind it.
    if (typeText == Key && !keys.isEmpty())
        ChooseKeyField(row, 0, keys);
    else
        clearKey(row, typeText == Multiple ? 3 : 2);
}

void TChildPgChoice::ChooseKeyField(TChildPgRow &row, int keyIndex, const QList<TChildKeyField> &keys)
{
    // With two keys, 0 and 1 are accepted, while -1 and 2 both clear the row to a general
    // relation.
    if (keyIndex < 0 || keyIndex >= keys.size()) {
        clearKey(row, 2);
        return;
    }
    const TChildKeyField &key = keys.at(keyIndex);
    row.RltType = 1;
    row.RltFieldCaption = key.Caption;
    row.DBFieldName = key.DBFieldName;
    row.RltDtMappingFtName = key.RltDtMappingFtName;
    row.RltDtMappingValuesFtName = key.RltDtMappingValuesFtName;
}

void TChildPgChoice::SaveRelations(const TMdSheet &sheet, const QList<TChildPgRow> &rows)
{
    TSqlInfoList list;
    // The delete must come first in the list, or it would remove the new rows as well. With no row
    // ticked it is the only statement, and the sheet ends up without relations.
    auto *remove = new TSqlInfo(QStringLiteral("Delete from s_mdsheet_rlt where MstMdId = :MstMdId"));
    remove->GetParams()->Add(QStringLiteral(":MstMdId"), sheet.ID);
    list.Add(remove);
    for (const TChildPgRow &row : rows) {
        if (!row.Ticked)
            continue;
        auto *insert = new TSqlInfo(QStringLiteral(
            "Insert Into s_mdsheet_rlt "
            "(Id,MstMdId,ChildMdId,RltType,ChildCaption,RltFieldCaption,DBFieldName,"
            "RltDtMappingFtName,RltDtMappingValuesFtName,MstMdCaption) values "
            "(:Id,:MstMdId,:ChildMdId,:RltType,"
            ":ChildCaption,:RltFieldCaption,:DBFieldName,:RltDtMappingFtName,:RltDtMappingValuesFtName,"
            ":MstMdCaption)"));
        TParameList &p = *insert->GetParams();
        // Every save creates new Ids, even for unchanged relations, so an Id must not be kept as a
        // lasting reference.
        p.Add(QStringLiteral(":Id"), QUuid::createUuid().toString().toUpper());
        p.Add(QStringLiteral(":MstMdId"), sheet.ID);
        p.Add(QStringLiteral(":ChildMdId"), row.Id);
        p.Add(QStringLiteral(":RltType"), int(row.RltType));
        p.Add(QStringLiteral(":ChildCaption"), row.Caption);
        // An empty caption is stored as the "none" text, the same value that clearKey sets.
        p.Add(QStringLiteral(":RltFieldCaption"),
              row.RltFieldCaption.isEmpty() ? NoKey : row.RltFieldCaption);
        p.Add(QStringLiteral(":DBFieldName"), row.DBFieldName);
        p.Add(QStringLiteral(":RltDtMappingFtName"), row.RltDtMappingFtName);
        p.Add(QStringLiteral(":RltDtMappingValuesFtName"), row.RltDtMappingValuesFtName);
        p.Add(QStringLiteral(":MstMdCaption"), sheet.GetCaption());
        list.Add(insert);
    }
    SessionServices()->DbExec()->ExecTransaction(list);
    // Comes after the transaction, so that the cache reads the new relations; an exception above
    // skips it and leaves the cache as it was.
    SessionServices()->AppCache()->GetMdSheetRlts(true);
}
