/*
 * Writes and removes the current user's choice of navigation modules. BuildChoiceXml turns the
 * chosen module elements into a small document, SaveModuleChoice stores it scrambled in place of
 * the old row, and ClearModuleChoice deletes the row. ReadModuleChoice finds the row by the same
 * sheet key and user ID, so the two sides must change together.
 */
#include "uModuleChoice.h"

#include "ISessionServices.h"
#include "TUserInfo.h"
#include "uNavTree.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QUuid>

namespace
{

// The caller takes over the new statement: SaveModuleChoice hands it to its list,
// ClearModuleChoice holds it in a unique_ptr.
TSqlInfo *deleteChoice(const QString &userId)
{
    auto *sql = new TSqlInfo(
        QStringLiteral("delete from s_user_md_config where MdSheetID = :MdSheetID and UserID = :UserID"));
    sql->GetParams()->Add(QStringLiteral(":MdSheetID"), NavModuleChoiceSheet);
    sql->GetParams()->Add(QStringLiteral(":UserID"), userId);
    return sql;
}

} // namespace

QDomDocument BuildChoiceXml(const QList<QDomElement> &chosen)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"gbk\"")));
    QDomElement root = doc.createElement(QStringLiteral("ModuleSet"));
    doc.appendChild(root);
    for (const QDomElement &module : chosen) {
        const int id = ModuleIdOf(module);
        // A module without a number cannot be named in the choice.
        if (id < 0)
            continue;
        // Module 21 becomes the element MdID_21, the name under which the navigation and the
        // module dialog look it up.
        QDomElement e = doc.createElement(QStringLiteral("MdID_") + QString::number(id));
        e.setAttribute(QStringLiteral("MdID"), id);
        e.setAttribute(QStringLiteral("MDSheetID"), module.attribute(QStringLiteral("MDSheetID")));
        root.appendChild(e);
    }
    return doc;
}

void SaveModuleChoice(const QDomDocument &choice)
{
    const std::shared_ptr<ISessionServices> session = SessionServices();
    const QString userId = session->CurrUser().ID;
    TSqlInfoList list;
    // The delete must come before the insert: ReadModuleChoice accepts exactly one row, so a
    // second one would make the whole choice count as missing.
    list.Add(deleteChoice(userId));
    auto *insert = new TSqlInfo(QStringLiteral("insert into s_user_md_config (ID, UserID, MdSheetID, Phrase) "
                                               "values (:ID, :UserID, :MdSheetID, :Phrase)"));
    insert->GetParams()->Add(QStringLiteral(":ID"),
                             QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
    insert->GetParams()->Add(QStringLiteral(":UserID"), userId);
    insert->GetParams()->Add(QStringLiteral(":MdSheetID"), NavModuleChoiceSheet);
    insert->GetParams()->Add(QStringLiteral(":Phrase"), SaveXmlToScrambled(choice));
    list.Add(insert);
    session->DbExec()->ExecTransaction(list);
}

// With the row gone, ReadModuleChoice returns a null element, which BuildNavTree takes as no
// filter.
void ClearModuleChoice()
{
    const std::shared_ptr<ISessionServices> session = SessionServices();
    std::unique_ptr<TSqlInfo> sql(deleteChoice(session->CurrUser().ID));
    session->DbExec()->ExecSql(*sql);
}
