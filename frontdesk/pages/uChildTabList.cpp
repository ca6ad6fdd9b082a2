/*
 * Works out which child tabs a master sheet gets, in which order and with what link data.
 * ChildTabsOf collects the relation rows, the user's setting and two callbacks from the session;
 * ChildTabsFrom selects from them without touching the session itself. A candidate id must pass
 * the rights check and have a relation row to become a tab.
 */
#include "uChildTabList.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "mhDataSet.h"

namespace
{

// The setting names a tab by the sheet id without its enclosing braces.
QString settingElementName(const QString &childMdId)
{
    // Cuts the first and last character unchecked: {AB-12} becomes P_AB-12, but an id without
    // braces would lose real characters.
    return QStringLiteral("P_") + childMdId.mid(1, childMdId.size() - 2);
}

} // namespace

QList<TChildTabInfo> ChildTabsFrom(const TClientDataSet &relations, const QDomDocument &setting,
                                   const TChildSheetAllowed &allowed,
                                   const std::function<QString(const QString &)> &captionOf)
{
    // First, Next and Locate move the cursor, which the const parameter does not allow.
    TClientDataSet rows(relations);
    const QDomElement root = setting.documentElement();
    QStringList ids;
    if (!root.isNull()) {
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            ids.append(e.attribute(QStringLiteral("MdSheetID")));
    } else {
        for (rows.First(); !rows.Eof(); rows.Next())
            ids.append(rows.AsString(QStringLiteral("ChildMdId")));
    }

    QList<TChildTabInfo> tabs;
    for (const QString &id : ids) {
        if (id.isEmpty() || !allowed(id))
            continue;
        // Also places the cursor on the relation row that the reads below depend on.
        if (!rows.Locate(QStringLiteral("ChildMdId"), id, loCaseInsensitive))
            continue;
        // Tag names are compared with case, unlike the Locate above, so the element must spell the
        // id exactly as its MdSheetID attribute does.
        if (!root.isNull() && root.firstChildElement(settingElementName(id)).isNull())
            continue;
        TChildTabInfo tab;
        tab.ChildMdId = rows.AsString(QStringLiteral("ChildMdId"));
        tab.MstMdId = rows.AsString(QStringLiteral("MstMdId"));
        tab.Caption = rows.AsString(QStringLiteral("ChildCaption"));
        if (tab.Caption.isEmpty())
            tab.Caption = captionOf(tab.ChildMdId);
        tab.DBFieldName = rows.AsString(QStringLiteral("DBFieldName"));
        tab.RltDtMappingFtName = rows.AsString(QStringLiteral("RltDtMappingFtName"));
        tab.RltDtMappingValuesFtName = rows.AsString(QStringLiteral("RltDtMappingValuesFtName"));
        tab.RltType = quint8(rows.AsInteger(QStringLiteral("RltType")));
        tabs.append(tab);
    }
    return tabs;
}

QList<TChildTabInfo> ChildTabsOf(const QString &mdSheetId)
{
    const std::shared_ptr<ISessionServices> session = SessionServices();
    const std::shared_ptr<IAppCache> cache = session->AppCache();
    QDomDocument setting;
    cache->GetUserChildPg(mdSheetId, false, setting);
    // Both lambdas capture locals by reference, which holds because ChildTabsFrom uses them only
    // until it returns.
    const auto allowed = [&](const QString &childId) {
        if (!session->ModuleXmlNd(childId).isNull())
            return true;
        const TMdSheet *child = cache->GetMdSheet(childId, false);
        return child && child->GetIsDetialObj() && !session->ModuleXmlNd(child->GetMstMsID()).isNull();
    };
    const auto captionOf = [&](const QString &childId) {
        const TMdSheet *child = cache->GetMdSheet(childId, false);
        return child ? child->GetCaption() : QString();
    };
    return ChildTabsFrom(cache->GetMdSheetRltsOf(mdSheetId, false), setting, allowed, captionOf);
}
