#include "uChildPgChoice.h"

#include "IAppCache.h"
#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "mhDataSet.h"
#include "umhInfo.h"
#include "umhScramble.h"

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
        if (session->ModuleXmlNd(id).isNull() && !(child && child->GetIsDetialObj()))
            continue;
        TChildPgRow row;
        row.Id = id;
        row.Caption = rlts.AsString(QStringLiteral("ChildCaption"));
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
    if (root.isNull()) {
        for (TChildPgRow &row : rows)
            row.Ticked = true;
        return;
    }
    for (TChildPgRow &row : rows)
        row.Ticked = false;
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
    const QString user = session->CurrUser().ID;
    TSqlInfo update(QStringLiteral("update s_user_md_config set ChildPg = :ChildPg where (MdSheetID = "
                                   ":MdSheetID) and (UserID = :UserID)"));
    update.GetParams()->Add(QStringLiteral(":ChildPg"), text);
    update.GetParams()->Add(QStringLiteral(":MdSheetID"), mdSheetId);
    update.GetParams()->Add(QStringLiteral(":UserID"), user);
    bool written = session->DbExec()->ExecSql(update) > 0;
    if (!written) {
        TSqlInfo insert(QStringLiteral("insert into s_user_md_config (ID, UserID, MdSheetID, ChildPg) values "
                                       "(:ID, :UserID, :MdSheetID, :ChildPg)"));
        insert.GetParams()->Add(QStringLiteral(":ID"), QUuid::createUuid().toString().toUpper());
        insert.GetParams()->Add(QStringLiteral(":UserID"), user);
        insert.GetParams()->Add(QStringLiteral(":MdSheetID"), mdSheetId);
        insert.GetParams()->Add(QStringLiteral(":ChildPg"), text);
        written = session->DbExec()->ExecSql(insert) > 0;
    }
    if (written) {
        QDomDocument fresh;
        session->AppCache()->GetUserChildPg(mdSheetId, true, fresh);
    }
    return written;
}
