#pragma once

#include "mhExport.h"

#include "uRightTree.h"

// The warehouse tree of the storage picker without widgets: which warehouse is under which, which the
// current user may choose, and the picker's answer.
class MH_EXPORT TStorageChoice : public TRightTree
{
public:
    // Rows of s_Storage in the cache's order (ID, ParentID, Name, ParentNo, TreeLevel); QueryIds the user's
    // query warehouses ('a','b'); Selected the preselection (quoted or bare ids).
    void Load(const TClientDataSet &storages, const QString &queryIds, const QString &selected)
    {
        TRightTree::Load(storages, QStringLiteral("Name"), queryIds, selected);
    }
};
