#include "uOrgRecord.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "mhOpenDataSet.h"
#include "uGrantLimit.h"
#include "uOpRuleGroup.h"
#include "uRuleHandler.h"
#include "umhGlobalRoutines.h"
#include "umhInfo.h"
#include "umhScramble.h"
#include "umhUtils.h"

#include "mhGbk.h"

#include <QDateTime>

const QString TOrgRecord::TopOrgId = QStringLiteral("{54A70B24-FEB2-4BDA-BB19-62D30D7634D4}");
const QString TOrgRecord::MainStorageId = QStringLiteral("{35AD2E17-6976-4882-9768-FD580881DF00}");
const QString TOrgRecord::OrgSheetId = QStringLiteral("{E2C050C3-F3BB-41C7-9A37-481E9B275D4C}");

namespace
{

IDBExec &exec()
{
    return *SessionServices()->DbExec();
}

TSqlInfo *statement(const QString &sql, const QList<QPair<QString, QVariant>> &params, int minRows = 0)
{
    auto *s = new TSqlInfo(sql);
    for (const auto &[name, value] : params)
        s->GetParams()->Add(name, value);
    s->SetMinRowsAffected(minRows);
    return s;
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
    if (!DefGroupId.isEmpty()) {
        const TClientDataSet group =
            OpenDataSet(exec(), QStringLiteral("select RuleXml from s_md_rule_group where id = :ID"),
                        {{QStringLiteral(":ID"), DefGroupId}});
        if (!group.IsEmpty())
            LoadXmlFromScrambled(group.AsString("RuleXml"), GroupRule);
    }
}

QString TOrgRecord::ParentCaption() const
{
    if (ParentID.isEmpty())
        return QString();
    const TClientDataSet ds = OpenDataSet(exec(), QStringLiteral("select Caption from s_org where ID = :ID"),
                                          {{QStringLiteral(":ID"), ParentID}});
    return ds.IsEmpty() ? QString() : ds.AsString("Caption");
}

bool TOrgRecord::ParentRefused(const QString &parentId) const
{
    if (m_new)
        return false;
    if (parentId.compare(ID, Qt::CaseInsensitive) == 0)
        return true;
    const TClientDataSet ds = OpenDataSet(exec(), QStringLiteral("select ParentNo from s_org where ID = :ID"),
                                          {{QStringLiteral(":ID"), parentId}});
    // Paths list every id from the top down, each followed by a comma.
    return !ds.IsEmpty() && ds.AsString("ParentNo").contains(ID + QLatin1Char(','), Qt::CaseInsensitive);
}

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
    if (IdListItems(ids).contains(MainStorageId, Qt::CaseInsensitive))
        return;
    const QString mainId = QLatin1Char('\'') + MainStorageId + QLatin1Char('\'');
    const QString mainName = QStringLiteral("[总仓库]");
    ids = ids.isEmpty() ? mainId : mainId + QLatin1Char(',') + ids;
    names = names.isEmpty() ? mainName : mainName + QLatin1Char(',') + names;
}

void TOrgRecord::readParent(const QString &parentId, QString &path, int &level) const
{
    const TClientDataSet ds =
        OpenDataSet(exec(), QStringLiteral("select ParentNo,TreeLevel from s_org where ID = :ID"),
                    {{QStringLiteral(":ID"), parentId}});
    path = ds.IsEmpty() ? QString() : ds.AsString("ParentNo");
    level = ds.IsEmpty() ? 0 : int(ds.AsInteger("TreeLevel")) + 1;
}

void TOrgRecord::AddSaveStatements(TSqlInfoList &list, const QDomDocument *rule, const TGrantLimit &limit)
{
    const QString problem = CheckInput(!IsTop());
    if (!problem.isEmpty())
        throw TMhRegError(1, 0, problem);
    TRuleHandler::ParseIdList(DepMgrIDs, QStringLiteral("部门负责人"));
    TRuleHandler::ParseIdList(StorageIDs, QStringLiteral("部门仓库"));
    if (IsTop())
        KeepMainStorage(StorageIDs, StorageIDValues);
    if (rule) {
        CheckRuleIds(*rule);
        const QString excess = limit.Excess(*rule, GroupRule);
        if (!excess.isEmpty())
            throw TMhRegError(1, 0, excess);
    }
    const QString caption = Caption.trimmed();
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QList<QPair<QString, QVariant>> values = {
        {QStringLiteral(":Code"), Code},
        {QStringLiteral(":Caption"), caption},
        {QStringLiteral(":Comment"), Comment},
        {QStringLiteral(":DepMgrIDs"), DepMgrIDs},
        {QStringLiteral(":DepMgrIDsValues"), DepMgrIDsValues},
        {QStringLiteral(":StorageIDs"), StorageIDs},
        {QStringLiteral(":StorageIDValues"), StorageIDValues},
        {QStringLiteral(":Now"), now}};
    const bool makeGroup = m_new || DefGroupId.isEmpty();
    const QString groupId = makeGroup ? NewRightsId() : DefGroupId;
    const QString ruleText = rule ? SaveXmlToScrambled(*rule) : QString();

    if (m_new) {
        const QString id = NewRightsId();
        QString path;
        int level = 0;
        readParent(ParentID, path, level);
        auto *insert = statement(
            QStringLiteral("insert into s_org (ID, Code, Caption, Comment, Actived, DepMgrIDs, DepMgrIDsValues, "
                           "StorageIDs, StorageIDValues, OrgDefRuleGroupID, ParentID, ParentNo, TreeLevel, RcRule, "
                           "CreateDate, RcLastModifyDate) values (:ID, :Code, :Caption, :Comment, 1, :DepMgrIDs, "
                           ":DepMgrIDsValues, :StorageIDs, :StorageIDValues, :Group, :ParentID, :ParentNo, "
                           ":TreeLevel, 8, :Now, :Now)"),
            values);
        insert->GetParams()->Add(QStringLiteral(":ID"), id);
        insert->GetParams()->Add(QStringLiteral(":Group"), groupId);
        insert->GetParams()->Add(QStringLiteral(":ParentID"), ParentID);
        insert->GetParams()->Add(QStringLiteral(":ParentNo"), path + id + QLatin1Char(','));
        insert->GetParams()->Add(QStringLiteral(":TreeLevel"), level);
        list.Add(insert);
        ID = id;
    } else {
        if (IsTop() && ParentID != m_storedParentID)
            throw TMhRegError(1, 0, QStringLiteral("顶级部门的上级部门不能更改"));
        // The row must still be where it was read: a move by someone else meanwhile stops this save.
        auto *update = statement(
            QStringLiteral("update s_org set Code = :Code, Caption = :Caption, Comment = :Comment, Actived = 1, "
                           "DepMgrIDs = :DepMgrIDs, DepMgrIDsValues = :DepMgrIDsValues, StorageIDs = :StorageIDs, "
                           "StorageIDValues = :StorageIDValues, OrgDefRuleGroupID = :Group, "
                           "RcLastModifyDate = :Now where (ID = :ID) and (ParentNo = :StoredParentNo)"),
            values, 1);
        update->GetParams()->Add(QStringLiteral(":Group"), groupId);
        update->GetParams()->Add(QStringLiteral(":ID"), ID);
        update->GetParams()->Add(QStringLiteral(":StoredParentNo"), m_storedParentNo);
        list.Add(update);
        if (ParentID.compare(m_storedParentID, Qt::CaseInsensitive) != 0) {
            if (ParentRefused(ParentID))
                throw TMhRegError(1, 0, QStringLiteral("上级部门不能为自身及下属子部门"));
            QString path;
            int level = 0;
            readParent(ParentID, path, level);
            if (!AddTreeNodePathUpdates(list, QStringLiteral("s_org"), ID, ParentID, m_storedParentNo,
                                        path + ID + QLatin1Char(','), m_storedLevel, level))
                throw TMhRegError(302, 2, QStringLiteral("更新部门所属关系失败"));
        }
    }

    const QString groupName = caption + QStringLiteral("默认权限组");
    const QString groupRemark = caption + QStringLiteral("默认权限组，不可删除。");
    const QString applyNames = QLatin1Char('[') + caption + QLatin1Char(']');
    if (makeGroup) {
        list.Add(statement(
            QStringLiteral("insert into s_md_rule_group (ID, Name, ApplyDepIds, ApplyDepNames, Remark, Actived, "
                           "CanModify, RuleXml, CreateUserID, CreateUserName, GroupType) values (:ID, :Name, "
                           ":Apply, :ApplyNames, :Remark, 1, 1, :RuleXml, '-1', :Creator, 0)"),
            {{QStringLiteral(":ID"), groupId},
             {QStringLiteral(":Name"), groupName},
             {QStringLiteral(":Apply"), QLatin1Char('\'') + ID + QLatin1Char('\'')},
             {QStringLiteral(":ApplyNames"), applyNames},
             {QStringLiteral(":Remark"), groupRemark},
             {QStringLiteral(":RuleXml"), rule ? ruleText : SaveXmlToScrambled(mhgbk::newXml("MdRule"))},
             {QStringLiteral(":Creator"), QStringLiteral("系统自动生成")}}));
    } else {
        const bool renamed = caption != m_storedCaption.trimmed();
        if (renamed) {
            list.Add(statement(QStringLiteral("update s_md_rule_group set Name = :Name, Remark = :Remark, "
                                              "ApplyDepNames = :ApplyNames where ID = :ID"),
                               {{QStringLiteral(":Name"), groupName},
                                {QStringLiteral(":Remark"), groupRemark},
                                {QStringLiteral(":ApplyNames"), applyNames},
                                {QStringLiteral(":ID"), groupId}}));
        }
        if (rule) {
            list.Add(statement(QStringLiteral("update s_md_rule_group set RuleXml = :RuleXml where ID = :ID"),
                               {{QStringLiteral(":RuleXml"), ruleText}, {QStringLiteral(":ID"), groupId}}));
        }
        if (renamed) {
            list.Add(statement(QStringLiteral("update s_user set OwnerOrgIDValues = :Caption where OwnerOrgID = :ID"),
                               {{QStringLiteral(":Caption"), caption}, {QStringLiteral(":ID"), ID}}));
        }
    }
    DefGroupId = groupId;
}

void TOrgRecord::Save(const QDomDocument *rule, const TGrantLimit &limit)
{
    TSqlInfoList list;
    const QString idBefore = ID;
    const QString groupBefore = DefGroupId;
    try {
        AddSaveStatements(list, rule, limit);
        exec().ExecTransaction(list);
    } catch (...) {
        ID = idBefore;
        DefGroupId = groupBefore;
        throw;
    }
    // The saved state becomes the stored one.
    *this = TOrgRecord(ID);
}
