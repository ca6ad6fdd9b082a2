#pragma once

#include "mhDataSet.h"
#include "mhExport.h"

#include <QStringList>

class IDBExec;

// The storage tree of one goods for a bill line: ID, ParentID, Name, Unitage (the line's unit name),
// BookCount and StorageCount (in the line's unit, Root base units each) and Allowed (1 for a place of
// Allowed), parents before children.
MH_EXPORT TClientDataSet StorageTreeOf(IDBExec &exec, const QString &goodsID, const QString &unitName, qint64 root,
                                       const QStringList &allowed);
// The first place of StorageIDs that exists, where new lines start; both texts empty when none does.
MH_EXPORT void DefaultStorageOf(IDBExec &exec, const QStringList &storageIDs, QString &id, QString &name);
