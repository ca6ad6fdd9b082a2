/*
 * Loads a department, checks changes to it, and prepares the writes that save it together with its
 * default right group. PrepareSave fills values for the s_org row itself and posts for everything
 * that must change with it: subtree paths, the right group, and the department name kept with its
 * users. It compares the editable fields with the stored copies taken by the constructor to find a
 * move or a rename. Save wraps this, restoring the object on failure and reading it anew on
 * success.
 */
#include "uOrgRecord.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "mhOpenDataSet.h"
#include "uGrantLimit.h"
#include "uOpRuleGroup.h"
#include "uRuleHandler.h"
#include "umhGlobalRoutines.h"
#include "uEdRecordPost.h"
#include "uRecordWrites.h"
#include "umhInfo.h"
#include "umhNudInfo.h"
#include "umhScramble.h"
#include "umhUtils.h"

#include "mhGbk.h"

const QString TOrgRecord::TopOrgId = QStringLiteral("{54A70B24-FEB2-4BDA-BB19-62D30D7634D4}");
// KeepMainStorage puts this storage into the list of the top department when it is not there.
const QString TOrgRecord::MainStorageId = QStringLiteral("{35AD2E17-6976-4882-9768-FD580881DF00}");
const QString TOrgRecord::OrgSheetId = QStringLiteral("{E2C050C3-F3BB-41C7-9A37-481E9B275D4C}");

namespace
{

IDBExec &exec()
{
    return *SessionServices()->DbExec();
}

// An update of Table where Field equals Value.
TUpdateInfoBase *updateOf(const QString &table, const QString &field, const QString &value)
{
    // The caller adds the values to change and then hands the object to the post list.
    auto *update = new TUpdateInfoBase(table);
    update->Where().Filters().AddStrItem(field, FilterOp::StrEqual, value, FilterRel::And);
    return update;
}

} // namespace

TOrgRecord::TOrgRecord(const QString &id) : ID(id.trimmed())
{
    m_new = ID.isEmpty();
    if (m_new)
        return;
    TClientDataSet ds = OpenDataSet(exec(), QStringLiteral("select * from s_org where ID = :ID"),
                                    {{QStringLiteral(":ID"), ID}});
    if (ds.IsEmpty())
        throw TMhRegError(1, 1, QStringLiteral("部门不存在或已被删除"));
    Code = ds.AsString("Code");
    // Caption, ParentID, path and level are also kept as read. PrepareSave needs these copies to
    // recognise a rename or a move and to know where the subtree stood.
    Caption = m_storedCaption = ds.AsString("Caption");
    Comment = ds.AsString("Comment");
    DepMgrIDs = ds.AsString("DepMgrIDs");
    DepMgrIDsValues = ds.AsString("DepMgrIDsValues");
    StorageIDs = ds.AsString("StorageIDs");
    StorageIDValues = ds.AsString("StorageIDValues");
    ParentID = m_storedParentID = ds.AsString("ParentID");
    m_storedParentNo = ds.AsString("ParentNo");
    m_storedLevel = int(ds.AsInteger("TreeLevel"));
    DefGroupId = ds.AsString("OrgDefRuleGroupID").trimmed();
    // The default group's rights become the baseline for the limit check. If there is no such
    // group, GroupRule stays null and nothing counts as already held.
    if (!DefGroupId.isEmpty()) {
        const TClientDataSet group =
            OpenDataSet(exec(), QStringLiteral("select RuleXml from s_md_rule_group where id = :ID"),
                        {{QStringLiteral(":ID"), DefGroupId}});
        if (!group.IsEmpty())
            LoadXmlFromScrambled(group.AsString("RuleXml"), GroupRule);
    }
}

// Queried anew at each call, so it follows a ParentID the user has just changed. No parent or an
// unknown one gives an empty string.
QString TOrgRecord::ParentCaption() const
{
    if (ParentID.isEmpty())
        return QString();
    const TClientDataSet ds = OpenDataSet(exec(), QStringLiteral("select Caption from s_org where ID = :ID"),
                                          {{QStringLiteral(":ID"), ParentID}});
    return ds.IsEmpty() ? QString() : ds.AsString("Caption");
}

// Refuses the department itself and everything below it, as such a parent would close the tree
// into a loop. A new record has nothing below it and refuses nothing.
bool TOrgRecord::ParentRefused(const QString &parentId) const
{
    if (m_new)
        return false;
    if (parentId.compare(ID, Qt::CaseInsensitive) == 0)
        return true;
    // The candidate's own path shows whether it lies below this department. With ID B, a candidate
    // with path "A,B,C," contains "B," and is refused, while "A,D," is accepted.
    const TClientDataSet ds = OpenDataSet(exec(), QStringLiteral("select ParentNo from s_org where ID = :ID"),
                                          {{QStringLiteral(":ID"), parentId}});
    // Paths list every id from the top down, each followed by a comma.
    return !ds.IsEmpty() && ds.AsString("ParentNo").contains(ID + QLatin1Char(','), Qt::CaseInsensitive);
}

// Returns the first problem only, or an empty string when the input will do. PrepareSave waives
// the parent for the top department.
QString TOrgRecord::CheckInput(bool parentRequired) const
{
    if (Caption.trimmed().isEmpty())
        return QStringLiteral("请输入部门名称");
    if (parentRequired && ParentID.trimmed().isEmpty())
        return QStringLiteral("请选择上级部门");
    return QString();
}

void TOrgRecord::KeepMainStorage(QString &ids, QString &names)
{
    // Only the ids decide whether the storage is present; the names are never searched.
    if (IdListItems(ids).contains(MainStorageId, Qt::CaseInsensitive))
        return;
    const QString mainId = QLatin1Char('\'') + MainStorageId + QLatin1Char('\'');
    const QString mainName = QStringLiteral("[总仓库]");
    // Both lists are extended at the front so that ids and names stay in step. Names "[X]" become
    // "[总仓库],[X]", and an empty list gets the entry without a comma.
    ids = ids.isEmpty() ? mainId : mainId + QLatin1Char(',') + ids;
    names = names.isEmpty() ? mainName : mainName + QLatin1Char(',') + names;
}

// Supplies what a child needs from its parent: the path to extend and its own level. A parent on
// level 2 gives level 3; a parent that isn't found gives an empty path and level 0.
void TOrgRecord::readParent(const QString &parentId, QString &path, int &level) const
{
    const TClientDataSet ds =
        OpenDataSet(exec(), QStringLiteral("select ParentNo,TreeLevel from s_org where ID = :ID"),
                    {{QStringLiteral(":ID"), parentId}});
    path = ds.IsEmpty() ? QString() : ds.AsString("ParentNo");
    level = ds.IsEmpty() ? 0 : int(ds.AsInteger("TreeLevel")) + 1;
}

// Changes the object as well as the output: ID, the storage lists and DefGroupId may be set here.
// A caller that must survive an exception needs a copy from before, as Save takes.
void TOrgRecord::PrepareSave(TParameList &values, TNUDInfoList &posts, const QDomDocument *rule,
                             const TGrantLimit &limit)
{
    const QString problem = CheckInput(!IsTop());
    if (!problem.isEmpty())
        throw TMhRegError(1, 0, problem);
    // Both lists are checked for form before they are stored; the main storage is added
    // afterwards.
    TRuleHandler::ParseIdList(DepMgrIDs, QStringLiteral("部门负责人"));
    TRuleHandler::ParseIdList(StorageIDs, QStringLiteral("部门仓库"));
    if (IsTop())
        KeepMainStorage(StorageIDs, StorageIDValues);
    // A null rule means that the rights were not edited. They are then neither checked nor written
    // for an existing group.
    if (rule) {
        CheckRuleIds(*rule);
        const QString excess = limit.Excess(*rule, GroupRule);
        if (!excess.isEmpty())
            throw TMhRegError(1, 0, excess);
    }
    if (!m_new && IsTop() && ParentID != m_storedParentID)
        throw TMhRegError(1, 0, QStringLiteral("顶级部门的上级部门不能更改"));
    // Compared without regard to case, so an id that differs only in case doesn't start a move of
    // the subtree.
    const bool moved = !m_new && ParentID.compare(m_storedParentID, Qt::CaseInsensitive) != 0;
    if (moved && ParentRefused(ParentID))
        throw TMhRegError(1, 0, QStringLiteral("上级部门不能为自身及下属子部门"));

    const QString caption = Caption.trimmed();
    // A department read without a default group gets one on its next save, just like a new one.
    // The id is settled here because both the s_org values and the group row need it.
    const bool makeGroup = m_new || DefGroupId.isEmpty();
    const QString groupId = makeGroup ? NewRightsId() : DefGroupId;
    TEdRecordPost::SetValue(values, QStringLiteral("Code"), Code);
    TEdRecordPost::SetValue(values, QStringLiteral("Caption"), caption);
    TEdRecordPost::SetValue(values, QStringLiteral("Comment"), Comment);
    TEdRecordPost::SetValue(values, QStringLiteral("Actived"), 1);
    TEdRecordPost::SetValue(values, QStringLiteral("DepMgrIDs"), DepMgrIDs);
    TEdRecordPost::SetValue(values, QStringLiteral("DepMgrIDsValues"), DepMgrIDsValues);
    TEdRecordPost::SetValue(values, QStringLiteral("StorageIDs"), StorageIDs);
    TEdRecordPost::SetValue(values, QStringLiteral("StorageIDValues"), StorageIDValues);
    TEdRecordPost::SetValue(values, QStringLiteral("OrgDefRuleGroupID"), groupId);

    if (m_new) {
        // The id is needed before the path, which ends with it: below a parent with path "A,B," a
        // new C gets "A,B,C,".
        ID = TEdRecordPost::NewRecordID();
        QString path;
        int level = 0;
        readParent(ParentID, path, level);
        TEdRecordPost::SetValue(values, QStringLiteral("ParentID"), ParentID);
        TEdRecordPost::SetValue(values, QStringLiteral("ParentNo"), path + ID + QLatin1Char(','));
        TEdRecordPost::SetValue(values, QStringLiteral("TreeLevel"), level);
    } else if (moved) {
        // For a move, the parent, path and level go out through posts and not through values. An
        // edit that doesn't move the department leaves all three alone.
        QString path;
        int level = 0;
        readParent(ParentID, path, level);
        // Old and new path and level describe the move: B going from "A,B," to below D has the new
        // path "A,D,B,", and its level rises from 1 to 2 if A is on level 0.
        const QList<TTreeNodeMove> moves =
            TreeNodePathMoves(QStringLiteral("s_org"), m_storedParentNo, path + ID + QLatin1Char(','), m_storedLevel,
                              level);
        if (moves.isEmpty())
            throw TMhRegError(302, 2, QStringLiteral("更新部门所属关系失败"));
        // Every row of the subtree must still be where it was read.
        AddTreeNodeMoves(posts, QStringLiteral("s_org"), moves, ID, ParentID);
    }

    // Name, remark and department name of the group all derive from the caption, so a rename below
    // has to rewrite all three.
    const QString groupName = caption + QStringLiteral("默认权限组");
    const QString groupRemark = caption + QStringLiteral("默认权限组，不可删除。");
    const QString applyNames = QLatin1Char('[') + caption + QLatin1Char(']');
    if (makeGroup) {
        auto *insert = new TNewInfoBase(QStringLiteral("s_md_rule_group"));
        // The group's id is given here and not among the insert values.
        insert->SetName(groupId);
        TParameList &v = insert->InsertValues();
        v.Add(QStringLiteral("Name"), groupName);
        // Quoted like the other id lists, although it holds a single id. TOpRuleGroup compares it
        // in this form with the manager's departments.
        v.Add(QStringLiteral("ApplyDepIds"), QLatin1Char('\'') + ID + QLatin1Char('\''));
        v.Add(QStringLiteral("ApplyDepNames"), applyNames);
        v.Add(QStringLiteral("Remark"), groupRemark);
        v.Add(QStringLiteral("Actived"), 1);
        v.Add(QStringLiteral("CanModify"), 1);
        // Without edited rights the new group starts from a new MdRule document.
        v.Add(QStringLiteral("RuleXml"), SaveXmlToScrambled(rule ? *rule : mhgbk::newXml(QStringLiteral("MdRule"))));
        v.Add(QStringLiteral("CreateUserID"), QStringLiteral("-1"));
        v.Add(QStringLiteral("CreateUserName"), QStringLiteral("系统自动生成"));
        // Type 0 is what TOpRuleGroup::DepartmentGroup tests for.
        v.Add(QStringLiteral("GroupType"), 0);
        posts.Add(insert);
    } else {
        // Both sides are trimmed, so added blanks are no rename.
        const bool renamed = caption != m_storedCaption.trimmed();
        // With neither a rename nor new rights the group needs no write. Otherwise only the values
        // concerned are sent, so a rename leaves RuleXml as it is.
        if (renamed || rule) {
            TUpdateInfoBase *group = updateOf(QStringLiteral("s_md_rule_group"), QStringLiteral("ID"), groupId);
            if (renamed) {
                group->UpdateValues().Add(QStringLiteral("Name"), groupName);
                group->UpdateValues().Add(QStringLiteral("Remark"), groupRemark);
                group->UpdateValues().Add(QStringLiteral("ApplyDepNames"), applyNames);
            }
            if (rule)
                group->UpdateValues().Add(QStringLiteral("RuleXml"), SaveXmlToScrambled(*rule));
            posts.Add(group);
        }
        if (renamed) {
            // Each user row keeps a copy of its department's name, which would go stale after a
            // rename.
            TUpdateInfoBase *users = updateOf(QStringLiteral("s_user"), QStringLiteral("OwnerOrgID"), ID);
            users->UpdateValues().Add(QStringLiteral("OwnerOrgIDValues"), caption);
            posts.Add(users);
        }
    }
    DefGroupId = groupId;
}

void TOrgRecord::Save(const QDomDocument *rule, const TGrantLimit &limit)
{
    // PrepareSave alters the object before anything is stored. Restoring this copy on an exception
    // gives a new record its blank ID back, so another attempt starts from what the user entered.
    const TOrgRecord before = *this;
    try {
        TRecordWrites writes(QStringLiteral("s_org"));
        // Must run before the lines below, since it assigns the ID of a new record.
        PrepareSave(writes.Values, writes.Posts, rule, limit);
        writes.ID = ID;
        writes.Display = Caption.trimmed();
        PostRecordWrites(OrgSheetId, m_new, writes);
    } catch (...) {
        *this = before;
        throw;
    }
    // The saved state becomes the stored one.
    *this = TOrgRecord(ID);
}
