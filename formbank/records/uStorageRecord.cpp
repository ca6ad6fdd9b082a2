/*
 * Works out a warehouse's place in the storage tree and prepares the values and moves that save
 * it. The constructor reads the stored place, SetParent changes ParentID alone, and PrepareSave
 * compares the two to decide between a new row, an unchanged place and a move of the subtree. The
 * parent's path and level are read again at save time, not when the parent is chosen.
 * NoticeIsReadOnly shares nothing with the class.
 */
#include "uStorageRecord.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "mhOpenDataSet.h"
#include "uEdRecordPost.h"
#include "umhGlobalRoutines.h"
#include "umhNudInfo.h"

const QString TStorageRecord::MainStorageId = QStringLiteral("{35AD2E17-6976-4882-9768-FD580881DF00}");

namespace
{

const QString Table = QStringLiteral("s_storage");

// The columns go into the SQL text as they stand, so pass fixed column names; the id is bound as a
// parameter.
TClientDataSet storageRow(const QString &id, const char *columns)
{
    return OpenDataSet(*SessionServices()->DbExec(),
                       QStringLiteral("select %1 from s_storage where ID = :ID").arg(QLatin1String(columns)),
                       {{QStringLiteral(":ID"), id}});
}

} // namespace

TStorageRecord::TStorageRecord(const QString &id, const QString &parentId) : ID(id.trimmed())
{
    m_new = ID.isEmpty();
    if (m_new) {
        ParentID = parentId.trimmed();
        return;
    }
    const TClientDataSet ds = storageRow(ID, "ParentID,ParentNo,TreeLevel");
    if (ds.IsEmpty())
        throw TMhRegError(1, 1, QStringLiteral("仓库不存在或已被删除"));
    ParentID = m_storedParentID = ds.AsString(QStringLiteral("ParentID"));
    m_storedParentNo = ds.AsString(QStringLiteral("ParentNo"));
    m_storedLevel = int(ds.AsInteger(QStringLiteral("TreeLevel")));
}

bool TStorageRecord::Moved() const
{
    return !m_new && ParentID.compare(m_storedParentID, Qt::CaseInsensitive) != 0;
}

QString TStorageRecord::ParentName() const
{
    if (ParentID.isEmpty())
        return QString();
    const TClientDataSet ds = storageRow(ParentID, "Name");
    return ds.IsEmpty() ? QString() : ds.AsString(QStringLiteral("Name"));
}

bool TStorageRecord::ParentRefused(const QString &parentId) const
{
    // A new warehouse has nothing below it, so no parent can close a ring.
    if (m_new)
        return false;
    if (parentId.compare(ID, Qt::CaseInsensitive) == 0)
        return true;
    // Paths list every id from the top down, each followed by a comma.
    const TClientDataSet ds = storageRow(parentId, "ParentNo");
    // With C at path "A,B,C,", moving A below C finds "A," in that path and is refused. A parent
    // that does not exist passes here and is reported by readParent when saving.
    return !ds.IsEmpty() && ds.AsString(QStringLiteral("ParentNo")).contains(ID + QLatin1Char(','), Qt::CaseInsensitive);
}

bool TStorageRecord::SetParent(const QString &parentId)
{
    if (ParentRefused(parentId))
        return false;
    ParentID = parentId.trimmed();
    return true;
}

// Gives the path to put in front of the warehouse's own id and the level it will have: a parent at
// level 2 gives 3, no parent an empty path and 0.
void TStorageRecord::readParent(QString &path, int &level) const
{
    path.clear();
    level = 0;
    if (ParentID.isEmpty())
        return;
    const TClientDataSet ds = storageRow(ParentID, "ParentNo,TreeLevel");
    if (ds.IsEmpty())
        throw TMhRegError(1, 0, QStringLiteral("上级仓库不存在或已被删除"));
    path = ds.AsString(QStringLiteral("ParentNo"));
    level = int(ds.AsInteger(QStringLiteral("TreeLevel"))) + 1;
}

void TStorageRecord::PrepareSave(TParameList &values, TNUDInfoList &posts)
{
    if (m_new) {
        // m_new stays true afterwards, so another call draws another id.
        ID = TEdRecordPost::NewRecordID();
        QString path;
        int level = 0;
        readParent(path, level);
        TEdRecordPost::SetValue(values, QStringLiteral("ParentID"), ParentID);
        // Below a parent with path "A," a warehouse B gets "A,B,".
        TEdRecordPost::SetValue(values, QStringLiteral("ParentNo"), path + ID + QLatin1Char(','));
        TEdRecordPost::SetValue(values, QStringLiteral("TreeLevel"), level);
        return;
    }
    if (!Moved()) {
        TEdRecordPost::SetValue(values, QStringLiteral("ParentID"), m_storedParentID);
        TEdRecordPost::SetValue(values, QStringLiteral("ParentNo"), m_storedParentNo);
        TEdRecordPost::SetValue(values, QStringLiteral("TreeLevel"), m_storedLevel);
        return;
    }
    // Asked again because ParentID is public and can be set without SetParent, and the tree may
    // have changed since the choice.
    if (ParentRefused(ParentID))
        throw TMhRegError(1, 0, QStringLiteral("上级仓库不能为自身及下属子仓库"));
    QString path;
    int level = 0;
    readParent(path, level);
    // A warehouse C taken from under A to the top goes from "A,C," at level 1 to "C," at level 0.
    const QList<TTreeNodeMove> moves =
        TreeNodePathMoves(Table, m_storedParentNo, path + ID + QLatin1Char(','), m_storedLevel, level);
    // A move has to include at least the warehouse's own row, so an empty list ends the save
    // before anything is queued.
    if (moves.isEmpty())
        throw TMhRegError(302, 0, QStringLiteral("更新部门所属关系失败"));
    // The warehouse's own place is written by its move, which checks it is still where it was read.
    AddTreeNodeMoves(posts, Table, moves, ID, ParentID);
}

bool NoticeIsReadOnly(bool storedReadOnly, const QString &ownerId, const QString &userId)
{
    // An unmarked notice is open to everyone, whoever owns it.
    return storedReadOnly && ownerId.compare(userId, Qt::CaseInsensitive) != 0;
}
