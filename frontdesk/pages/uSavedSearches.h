#pragma once

#include "umhFilter.h"

#include <QList>
#include <QString>
#include <memory>

// The saved searches (s_customsearch) and saved classifications (s_customsort) of a record page, free of
// widgets. A user may use those of the sheet that he owns, that his department shares (RcRule 4) and the
// public ones (RcRule 8). A saved search other users run is data only: its FilterInfo is read with the
// reader's checks (plain names, "in list" values as quoted literals that are bound one by one, nothing
// of it written into SQL), and only its conditions are used, on the page's own table.

enum class ESavedQueryKind { Search, Sort };

struct TSavedQuery {
    QString ID;
    QString Name;
    QString Remark;
    int RcRule = 1;
    // Classifications: the group field names joined by ",".
    QString FtSortSpStr;
};

// The saved searches or classifications of the sheet the current user may use, in the order made.
QList<TSavedQuery> VisibleSavedQueries(ESavedQueryKind kind, const QString &mdSheetId);

// The filter of a saved search for the sheet (rule off, no paging): one "and" group holding a deep copy of
// the saved conditions; the saved joins, order and select fields are not used. Raises TMhRegError when the
// search is not one the user may use on this sheet, and as the FilterInfo reader does for a stored value
// that must not reach SQL.
std::unique_ptr<TRcFilter> SavedSearchFilter(const QString &searchId, const QString &mdSheetId,
                                             const QString &rcIdentifier, const QString &tableName);

// Deletes one saved search or classification; true when a row went.
bool DeleteSavedQuery(ESavedQueryKind kind, const QString &id);

// A desk shortcut (item type 1) that opens the module MdID and runs the saved search there.
void AddSavedSearchToDesk(int mdId, const QString &mdSheetId, const QString &caption, const QString &searchId);

class TRcGroupItem;
// The text of a classification node: the group's value + "【" + its count + "】".
QString SortNodeText(const TRcGroupItem &item);
