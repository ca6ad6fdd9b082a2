#pragma once

#include "mhExport.h"

#include <QString>

class TNUDInfoList;
class TParameList;

// The place of one warehouse in the storage tree (s_storage) as its editor saves it: ParentID, its path
// ParentNo (the parent's path, its own id and a comma) and TreeLevel (the parent's level + 1; a top warehouse
// has level 0). A move takes every warehouse below along, in the record's own transaction.
class MH_EXPORT TStorageRecord
{
public:
    static const QString MainStorageId;

    // A blank id is a new warehouse under ParentId (none for a top one); another id is read (TMhRegError when
    // it does not exist).
    TStorageRecord(const QString &id, const QString &parentId = QString());

    bool IsNew() const { return m_new; }
    bool IsMain() const { return ID.compare(MainStorageId, Qt::CaseInsensitive) == 0; }
    bool Moved() const;

    QString ID;
    QString ParentID;
    const QString &StoredParentNo() const { return m_storedParentNo; }
    int StoredLevel() const { return m_storedLevel; }
    // The name of the warehouse ParentID names, empty when there is none.
    QString ParentName() const;

    // True when the warehouse may not go below ParentId: it is the warehouse itself or below it.
    bool ParentRefused(const QString &parentId) const;
    // Chooses the parent; false, and nothing changes, when ParentRefused.
    bool SetParent(const QString &parentId);

    // The row's tree values into Values and, after a move, the rewrite of its subtree into Posts, each row
    // only where it still is as it was read. A new warehouse gets its id here.
    void PrepareSave(TParameList &values, TNUDInfoList &posts);

private:
    void readParent(QString &path, int &level) const;

    bool m_new = true;
    QString m_storedParentID;
    QString m_storedParentNo;
    int m_storedLevel = 0;
};

// A notice may be changed by its owner only once it is marked read-only.
MH_EXPORT bool NoticeIsReadOnly(bool storedReadOnly, const QString &ownerId, const QString &userId);
