#pragma once

#include "mhExport.h"

#include <QString>
#include <QStringList>

class TSqlInfo;

// Record ID lists kept in text columns and handed over by pickers: one ID, or quoted IDs separated by
// commas. They reach SQL only as bound values.
namespace idlists
{

// The record IDs of Text (none for an empty text). Anything but braced GUIDs raises TMhRegError 904
// naming What and the item.
MH_EXPORT QStringList ParseStoredIds(const QString &text, const QString &what);
// IDs as a picker gives them, each a braced GUID, else TMhRegError 904 naming What and the ID.
MH_EXPORT const QStringList &RequireIds(const QStringList &ids, const QString &what);
// Adds one parameter per ID to Sql (":" + Prefix + 0, 1 ...) and gives the placeholders separated by
// commas, for an IN list.
MH_EXPORT QString BindIds(TSqlInfo &sql, const QString &prefix, const QStringList &ids);

} // namespace idlists
