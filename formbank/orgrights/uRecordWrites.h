#pragma once

#include "mhExport.h"
#include "umhInfo.h"
#include "umhNudInfo.h"

#include <QString>

// A record of a sheet as a record form posts it: its values, its id and display text, and the writes that
// go with it.
struct MH_EXPORT TRecordWrites {
    explicit TRecordWrites(const QString &table) : Values(table) {}
    QString ID;
    QString Display;
    TParameList Values;
    TNUDInfoList Posts;
};

// Posts the record (insert or update), its history row and its writes in one transaction, as the record
// form does; a failure raises with its reason and nothing of it remains.
MH_EXPORT void PostRecordWrites(const QString &mdSheetId, bool isNew, TRecordWrites &writes);
