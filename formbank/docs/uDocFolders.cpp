/*
 * Reads the document folder trees from the database and finds folders in them. Personal and Public
 * each fetch one scrambled XML column and decode it, and FindFolderPath searches such a tree. A
 * missing row or an empty column gives a null document; its document element is null too, so a
 * search in it simply ends with an empty path.
 */
#include "uDocFolders.h"

#include "ISessionServices.h"
#include "mhOpenDataSet.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QUuid>

namespace
{

QDomDocument unscrambled(const QString &text)
{
    QDomDocument doc;
    if (!text.isEmpty())
        LoadXmlFromScrambled(text, doc);
    return doc;
}

int exec(const QString &sql, const QList<QPair<QString, QVariant>> &params)
{
    TSqlInfo s(sql);
    for (const auto &p : params)
        s.GetParams()->Add(p.first, p.second);
    return SessionServices()->DbExec()->ExecSql(s);
}

} // namespace

QDomDocument TDocFolders::Personal(bool createRow)
{
    const std::shared_ptr<ISessionServices> session = SessionServices();
    const QString user = session->CurrUser().ID;
    TClientDataSet ds = OpenDataSet(*session->DbExec(),
                                    QStringLiteral("select DocDir from s_user_config where UserID = :UserID"),
                                    {{QStringLiteral(":UserID"), user}});
    // The result is null even when a row has just been inserted, since that row has no DocDir yet.
    // A caller that wants to add folders has to create the root itself.
    if (ds.IsEmpty()) {
        if (createRow)
            exec(QStringLiteral("insert into s_user_config (ID, UserID) values (:ID, :UserID)"),
                 {{QStringLiteral(":ID"), QUuid::createUuid().toString().toUpper()},
                  {QStringLiteral(":UserID"), user}});
        return QDomDocument();
    }
    return unscrambled(ds.AsString(QStringLiteral("DocDir")));
}

// Works like Personal, but the row is found by a fixed name, so one tree serves all users.
QDomDocument TDocFolders::Public(bool createRow)
{
    const std::shared_ptr<ISessionServices> session = SessionServices();
    TClientDataSet ds =
        OpenDataSet(*session->DbExec(), QStringLiteral("select XmlStm from s_sysconfig where Name = :Name"),
                    {{QStringLiteral(":Name"), QStringLiteral("PublicDocDir")}});
    if (ds.IsEmpty()) {
        if (createRow)
            exec(QStringLiteral("insert into s_sysconfig (ID, Name) values (:ID, :Name)"),
                 {{QStringLiteral(":ID"), QUuid::createUuid().toString().toUpper()},
                  {QStringLiteral(":Name"), QStringLiteral("PublicDocDir")}});
        return QDomDocument();
    }
    return unscrambled(ds.AsString(QStringLiteral("XmlStm")));
}

// Searches depth first and returns the first match in document order; parent itself is not
// compared. If A holds B and B has the wanted DirID, the inner call returns "B" and the outer one
// "A\B". An element without the attribute reads as an empty DirID.
QString TDocFolders::FindFolderPath(const QDomElement &parent, const QString &dirId)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("DirID")) == dirId)
            return e.tagName();
        const QString below = FindFolderPath(e, dirId);
        // A found folder has a non-empty tag name, so an empty result can stand for "not below
        // this element".
        if (!below.isEmpty())
            return e.tagName() + QStringLiteral("\\") + below;
    }
    return QString();
}
