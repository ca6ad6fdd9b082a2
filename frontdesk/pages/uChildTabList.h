#pragma once

#include <QDomDocument>
#include <QList>
#include <QString>
#include <functional>

class TClientDataSet;

// One child tab of a record page: the records of another sheet that relate to the focused record.
struct TChildTabInfo {
    QString Caption;
    QString MstMdId;
    QString ChildMdId;
    QString DBFieldName;
    QString RltDtMappingFtName;
    QString RltDtMappingValuesFtName;
    quint8 RltType = 0;
};

// Whether the user may see a child sheet's records under a master: through a module of his own, or for a
// detail sheet through its master's module.
using TChildSheetAllowed = std::function<bool(const QString &childMdId)>;

// The tabs of a master sheet from its relation rows (s_mdsheet_rlt, in their order) and the user's
// child-page setting (root ChildPgCfg, one "P_" + id-without-braces child per tab, in his order; a null
// document shows every relation). A tab without a caption of its own takes CaptionOf(child id).
QList<TChildTabInfo> ChildTabsFrom(const TClientDataSet &relations, const QDomDocument &setting,
                                   const TChildSheetAllowed &allowed,
                                   const std::function<QString(const QString &)> &captionOf);

// The same for the session's cache, the current user's modules and setting.
QList<TChildTabInfo> ChildTabsOf(const QString &mdSheetId);
