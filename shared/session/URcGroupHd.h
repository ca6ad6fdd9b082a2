#pragma once

#include "mhExport.h"

#include <QString>

class TFilters;
class TRcGroupItem;
class TRcGroups;

// Record groups: how many records a sheet has per value of a group field (a tree of TRcGroups), the
// conditions that select one group, and which user-made group a record belongs to (s_rcgrouprlt). The
// field's data type comes from the sheet (DBDataType), so groups and their conditions are the same on
// every database. Database errors reach the caller. Main thread only.
class MH_EXPORT TRcGroupHd
{
public:
    // GroupID := the group of the record in the sheet, the current user's own unless Public; unchanged
    // when it has none.
    static void GetRcGroupIds(const QString &mdSheetID, const QString &rcID, bool isPublic, QString &groupID);
    // Fills Groups with one item per value of its first group field, counted through business under the
    // user's rights when Rule, within the conditions of the items above it. Null and blank texts (and
    // nulls of other types) make one item "未定义" with value "$null". Grouping by a field the user may not
    // see (TMaskedFields::Ungroupable), at any level, raises TMhRegError and counts nothing.
    static void LoadRcGroupCounts(TRcGroups &groups, bool rule);
    // Appends one condition per level, from Item up through its parents, selecting the records counted
    // for it. A field type without conditions raises TMhRegError 902.
    static void LoadFilters(TFilters &filters, const TRcGroupItem &item);
    // In one transaction: the records (QuotedRcIDs, a list of quoted IDs) leave their groups in the sheet,
    // the current user's only unless Public, then join GroupID unless it is empty. The executor's result;
    // a list that is not quoted IDs raises TMhRegError 904 before anything runs.
    static int SaveRcGroups(const QString &mdSheetID, const QString &quotedRcIDs, bool isPublic,
                            const QString &groupID);
};
