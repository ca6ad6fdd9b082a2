#pragma once

#include "mhExport.h"
#include "umhFilter.h"

#include <QList>
#include <QString>
#include <memory>

// Saved searches (s_customsearch, FtStream = scrambled FilterInfo) and saved classifications
// (s_customsort, FtSortSpStr = group field names joined by ","), as record pages use them and the two
// editors store them. A user may use those of a sheet that he owns, that his department shares (RcRule 4)
// and the public ones (RcRule 8). A saved search other users run is data only: it stores conditions whose
// values are bound when they run ("in list" values as quoted literals, never SQL of its own), its reader
// checks every name, and only its conditions are used, on the page's own table. Every value is bound.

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
MH_EXPORT QList<TSavedQuery> VisibleSavedQueries(ESavedQueryKind kind, const QString &mdSheetId);

// The filter of a saved search for the sheet (rule off, no paging): one "and" group holding a deep copy of
// the saved conditions; the saved joins, order and select fields are not used. Raises TMhRegError when the
// search is not one the user may use on this sheet, and as the FilterInfo reader does for a stored value
// that must not reach SQL.
MH_EXPORT std::unique_ptr<TRcFilter> SavedSearchFilter(const QString &searchId, const QString &mdSheetId,
                                                       const QString &rcIdentifier, const QString &tableName);

// Deletes one saved search or classification; true when a row went.
MH_EXPORT bool DeleteSavedQuery(ESavedQueryKind kind, const QString &id);

// One stored row as its editor shows it; Body is FtStream or FtSortSpStr.
struct TStoredQuery {
    bool Found = false;
    QString Name;
    QString Remark;
    QString OwnerUserID;
    int RcRule = 1;
    bool ReadOnly = false;
    QString Body;
};
MH_EXPORT TStoredQuery ReadStoredQuery(ESavedQueryKind kind, const QString &id);
// A read-only query changes only for its owner.
MH_EXPORT bool MayChangeStoredQuery(const TStoredQuery &query);
// Stores a new query (ID empty: a new GUID text, set into ID) owned by the current user with his name and
// department, or updates the stored one, whose owner becomes the current user (his name and department
// stay the creator's). An update that finds no row it may change raises TMhRegError and changes nothing.
MH_EXPORT void SaveStoredQuery(ESavedQueryKind kind, QString &id, const QString &mdSheetId, const QString &name,
                               const QString &remark, int rcRule, bool readOnly, const QString &body);
// The FtStream of a search's conditions; raises TMhRegError for a condition no reader would take: one
// whose value is SQL of its own, or an "in list" value that is not a list of quoted literals.
MH_EXPORT QString StorableFilterText(const TFilterBase &filter);
