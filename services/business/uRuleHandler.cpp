/*
 * Works out which modules, operations, departments, users and storages a user has rights to, and
 * answers queries from the result. A load clears the old state, reads the departments and parses
 * the module tree; a super user then gets an item for each module id, while for others the rule
 * groups are merged into items, unmarked modules pruned and the id lists reduced. The order
 * matters, as each step reads members filled by earlier ones. The loaded flag is set last, so a
 * load that throws leaves Loaded() false.
 */
#include "uRuleHandler.h"

#include "ISessionServices.h"
#include "mhDataSet.h"
#include "mhGbk.h"
#include "mhOpenDataSet.h"
#include "umhFilter.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <functional>

namespace
{

// Guards only the pointer below, not the members of the handler it points to.
QMutex instanceMutex;
std::shared_ptr<TRuleHandler> instance;

bool containsId(const QStringList &ids, const QString &id)
{
    return ids.contains(id, Qt::CaseInsensitive);
}

// Ids differing only in letter case count as one; the spelling added first stays, and so does the
// order.
void appendDistinct(QStringList &ids, const QString &id)
{
    if (!containsId(ids, id))
        ids << id;
}

std::shared_ptr<IDBExec> requireExec()
{
    const std::shared_ptr<ISessionServices> session = SessionServicesOrNull();
    if (!session)
        throw TMhRegError(1, 2, QStringLiteral("没有数据库会话，无法读取用户权限"));
    return session->DbExec();
}

// A negative field index reads as an empty string, so an absent column behaves like an empty one.
QString cell(const TClientDataSet &ds, int row, int field)
{
    return field < 0 ? QString() : ds.RowValue(row, field).toString();
}

// Binds each id as its own parameter and gives the placeholders joined by commas.
QString bindIds(TSqlInfo &sql, const QString &prefix, const QStringList &ids)
{
    QStringList names;
    // Prefix "G" with two ids gives ":G0,:G1". An empty list gives an empty text, so the caller
    // leaves out the whole "in" condition then.
    for (int i = 0; i < ids.size(); ++i) {
        const QString name = ":" + prefix + QString::number(i);
        sql.GetParams()->Add(name, ids.at(i));
        names << name;
    }
    return names.join(',');
}

// Keeps only numbers that fit the 256 bits of OpCtr and drops the rest without an error: "3,
// x,300,7" gives 3 and 7.
QSet<int> operationNumbers(const QString &text)
{
    QSet<int> ops;
    for (const QString &part : text.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok && n >= 0 && n <= 255)
            ops.insert(n);
    }
    return ops;
}

// A missing or non-numeric MdID becomes -1, so all such nodes share that one key.
int mdIdOf(const QDomElement &e)
{
    bool ok = false;
    const int id = e.attribute("MdID").trimmed().toInt(&ok);
    return ok ? id : -1;
}

} // namespace

std::shared_ptr<TRuleHandler> TRuleHandler::Instance()
{
    QMutexLocker lock(&instanceMutex);
    if (!instance)
        instance.reset(new TRuleHandler);
    return instance;
}

// Drops only the shared reference: whoever still holds the old handler keeps it alive, and the
// next Instance() call creates a new, unloaded one.
void TRuleHandler::ResetInstance()
{
    QMutexLocker lock(&instanceMutex);
    instance.reset();
}

// Quotes inside an id are doubled, so O'N becomes 'O''N'. An empty list gives an empty text, not a
// pair of quotes.
QString TRuleHandler::QuotedIds(const QStringList &ids)
{
    QStringList quoted;
    for (const QString &id : ids)
        quoted << "'" + QString(id).replace('\'', "''") + "'";
    return quoted.join(',');
}

bool TRuleHandler::IsGuid(const QString &id)
{
    static const QRegularExpression guid(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return guid.match(id).hasMatch();
}

QStringList TRuleHandler::ParseIdList(const QString &text, const QString &what)
{
    QStringList ids;
    if (text.trimmed().isEmpty())
        return ids;
    // Empty parts are kept, so a doubled or trailing comma raises the error instead of being
    // skipped. An item without its quotes becomes an empty id and fails the same check.
    for (const QString &part : text.split(',')) {
        const QString item = part.trimmed();
        const QString id = item.size() >= 2 && item.startsWith('\'') && item.endsWith('\'')
                               ? item.mid(1, item.size() - 2)
                               : QString();
        if (!IsGuid(id))
            throw TMhRegError(904, 2, what + QStringLiteral("中的编号[") + item + QStringLiteral("]无效"));
        appendDistinct(ids, id);
    }
    return ids;
}

// m_moduleNodes holds handles into m_modules and m_itemIndex holds positions in m_items, so each
// pair has to be emptied together.
void TRuleHandler::clear()
{
    m_loaded = false;
    m_superUser = false;
    m_userOrgId.clear();
    m_orgs.clear();
    m_mgrDeptIds.clear();
    m_modules.clear();
    m_moduleNodes.clear();
    m_items.clear();
    m_itemIndex.clear();
    m_queryDeptIds.clear();
    m_queryUserIds.clear();
    m_queryStorageIds.clear();
}

void TRuleHandler::readOrgs()
{
    // Parents before children, so a reduced list keeps the upper department.
    const TClientDataSet ds =
        OpenDataSet(*requireExec(), "select ID,ParentNo,TreeLevel,StorageIDs,"
                                    "OrgDefRuleGroupID from s_org Order By TreeLevel,Serial");
    const int id = ds.FieldIndex("ID"), no = ds.FieldIndex("ParentNo"), level = ds.FieldIndex("TreeLevel");
    const int st = ds.FieldIndex("StorageIDs"), grp = ds.FieldIndex("OrgDefRuleGroupID");
    for (int r = 0; r < ds.RecordCount(); ++r) {
        TOrg org;
        org.ID = cell(ds, r, id);
        org.ParentNo = cell(ds, r, no);
        org.TreeLevel = ds.RowValue(r, level).toInt();
        org.StorageIDs = cell(ds, r, st);
        org.OrgDefRuleGroupID = cell(ds, r, grp).trimmed();
        m_orgs.push_back(org);
    }
}

// The Serial order read here becomes the order of the reduced user lists.
QList<TRuleHandler::TUser> TRuleHandler::readUsers() const
{
    const TClientDataSet ds = OpenDataSet(*requireExec(), "select ID,OwnerOrgID from s_user Order By Serial");
    const int id = ds.FieldIndex("ID"), org = ds.FieldIndex("OwnerOrgID");
    QList<TUser> users;
    for (int r = 0; r < ds.RecordCount(); ++r)
        users << TUser{cell(ds, r, id), cell(ds, r, org)};
    return users;
}

QStringList TRuleHandler::readStorages() const
{
    const TClientDataSet ds = OpenDataSet(*requireExec(), "select ID from s_storage Order By Serial");
    const int id = ds.FieldIndex("ID");
    QStringList ids;
    for (int r = 0; r < ds.RecordCount(); ++r)
        ids << cell(ds, r, id);
    return ids;
}

// The size before the append is the new item's position. Callers check that the id is not indexed
// yet, or the earlier item would become unreachable by id. The returned reference holds only until
// the next addItem, which may move the vector's storage.
TModuleRuleItem &TRuleHandler::addItem(int mdId)
{
    m_itemIndex.insert(mdId, m_items.size());
    m_items.emplace_back();
    m_items.back().MdID = mdId;
    return m_items.back();
}

const TModuleRuleItem *TRuleHandler::RuleItem(int mdId) const
{
    const auto it = m_itemIndex.constFind(mdId);
    return it == m_itemIndex.cend() ? nullptr : &m_items.at(*it);
}

// Without a session both pointers are null, and loadRules turns that into the error for a missing
// user.
int TRuleHandler::LoadRules()
{
    const std::shared_ptr<ISessionServices> session = SessionServicesOrNull();
    return loadRules(session ? &session->CurrUser() : nullptr, session ? &session->SystemModules() : nullptr);
}

std::shared_ptr<TRuleHandler> TRuleHandler::ForUser(const TUserInfo &user, const QByteArray &systemModules)
{
    std::shared_ptr<TRuleHandler> handler(new TRuleHandler);
    handler->loadRules(&user, &systemModules);
    return handler;
}

int TRuleHandler::loadRules(const TUserInfo *user, const QByteArray *sysModules)
{
    clear();
    if (!user || user->ID.isEmpty())
        throw TMhRegError(1, 2, QStringLiteral("没有登录用户，无法读取用户权限"));
    m_userOrgId = user->OrgID;
    m_superUser = user->SuperUser;
    readOrgs();

    // Managed departments are those whose depmgrids text contains the user's id anywhere. They
    // must be known before the groups are read, because they decide both the default groups and
    // the managed test below.
    const TClientDataSet mgrDs =
        OpenDataSet(*requireExec(), "Select Id from s_org where (depmgrids like :UserLike)",
                    {{":UserLike", "%" + user->ID + "%"}});
    for (int r = 0; r < mgrDs.RecordCount(); ++r)
        appendDistinct(m_mgrDeptIds, mgrDs.RowValue(r, 0).toString());

    QString error;
    if (!sysModules || !mhgbk::readXml(*sysModules, m_modules, &error))
        throw TMhRegError(1, 2, QStringLiteral("系统模块定义不是有效的XML：%1").arg(error));
    const QDomElement first = m_modules.documentElement().firstChildElement();

    // No groups are read for a super user, and the return comes before indexing and pruning, so
    // the module tree stays whole.
    if (m_superUser) {
        loadSuperUser();
        m_loaded = true;
        return 1;
    }

    indexModules(first);

    QStringList groups;
    for (const TOrg &org : m_orgs) {
        // Default groups come from the user's own department and from each department the user
        // manages. A malformed group id stops the load.
        if ((org.ID.compare(m_userOrgId, Qt::CaseInsensitive) == 0 || containsId(m_mgrDeptIds, org.ID)) &&
            !org.OrgDefRuleGroupID.isEmpty()) {
            if (!IsGuid(org.OrgDefRuleGroupID))
                throw TMhRegError(904, 2,
                                  QStringLiteral("部门默认权限组编号[%1]无效").arg(org.OrgDefRuleGroupID));
            appendDistinct(groups, org.OrgDefRuleGroupID);
        }
    }
    // The bracket opened here is closed in the last piece, so "Actived = 1" binds default groups
    // and memberships alike. Without default groups only the membership test remains.
    TSqlInfo sql("select RuleXml,GroupType,ApplyDepIds from s_md_rule_group where (");
    if (!groups.isEmpty())
        sql.AddSql("(ID in (" + bindIds(sql, "G", groups) + ")) or ");
    sql.AddSql("(id in (select Distinct(MdGroupID) FROM s_mdgroup_user where Userid = :UserID))) and "
               "(Actived = 1)");
    sql.GetParams()->Add(":UserID", user->ID);
    const TClientDataSet rows = OpenDataSet(*requireExec(), sql);
    const int xmlField = rows.FieldIndex("RuleXml"), typeField = rows.FieldIndex("GroupType");
    const int applyField = rows.FieldIndex("ApplyDepIds");
    for (int r = 0; r < rows.RecordCount(); ++r) {
        const QString xml = cell(rows, r, xmlField);
        if (xml.trimmed().isEmpty())
            continue;
        QDomDocument doc;
        try {
            LoadXmlFromScrambled(xml, doc);
        } catch (const TMhRegError &e) {
            throw TMhRegError(1, 2, QStringLiteral("权限组定义不是有效的XML：%1").arg(e.Message()));
        }
        const QStringList apply = ParseIdList(cell(rows, r, applyField), QStringLiteral("权限组适用部门"));
        // A group of type 0 whose apply list is wholly managed by the user grants that list in
        // place of each module's own departments. If the list is A,B and the user manages only A,
        // managed turns false and the modules' own QryDeptIDs count.
        bool managed = !apply.isEmpty() && rows.RowValue(r, typeField).toInt() == 0;
        for (const QString &id : apply)
            managed = managed && containsId(m_mgrDeptIds, id);
        mergeGroup(doc.documentElement().firstChildElement(), managed ? &apply : nullptr);
    }
    // Both steps wait until the last group is merged: any group may still mark a module as kept or
    // add ids to an item.
    prune(m_modules.documentElement());
    computeIdLists();
    m_loaded = true;
    return 1;
}

// Only the first department at TreeLevel 0 is taken, with its storages; the loop then stops. Lower
// departments need no entry of their own, since the subselect in TLedger matches them through
// ParentNo.
void TRuleHandler::loadSuperUser()
{
    for (const TOrg &org : m_orgs) {
        if (org.TreeLevel == 0) {
            m_queryDeptIds << org.ID;
            m_queryStorageIds = ParseIdList(org.StorageIDs, QStringLiteral("部门仓库"));
            break;
        }
    }
    std::function<void(const QDomElement &)> walk = [&](const QDomElement &first) {
        for (QDomElement e = first; !e.isNull(); e = e.nextSiblingElement()) {
            const int mdId = mdIdOf(e);
            // The first node with a given id supplies the item. Later ones with that id are passed
            // over, but their children are still walked.
            if (!m_itemIndex.contains(mdId)) {
                TModuleRuleItem &item = addItem(mdId);
                for (int op : operationNumbers(e.attribute("OpCtr")))
                    item.OpCtr.set(size_t(op));
                item.QryDeptIDs = m_queryDeptIds;
                item.MDSheetID = e.attribute("MDSheetID");
            }
            walk(e.firstChildElement());
        }
    };
    walk(m_modules.documentElement().firstChildElement());
}

void TRuleHandler::indexModules(const QDomElement &first)
{
    for (QDomElement e = first; !e.isNull(); e = e.nextSiblingElement()) {
        const int mdId = mdIdOf(e);
        // QDomElement is a handle to a shared node, so marking it through this map changes
        // m_modules itself. If an id occurs twice, the later node replaces the earlier one here.
        m_moduleNodes.insert(mdId, e);
        // Such a module is marked and gets an item without any group naming it. It still
        // disappears in prune if a node above it is unmarked.
        if (e.attribute("DefMD").trimmed() == "1") {
            e.setAttribute("TempActived", 1);
            if (!m_itemIndex.contains(mdId))
                addItem(mdId).MDSheetID = e.attribute("MDSheetID");
        }
        indexModules(e.firstChildElement());
    }
}

// Rights add up over groups: operations, departments and users are united per module and nothing
// is taken away. A non-null applyDeptIds is handed down to all nested modules and replaces their
// own department lists.
void TRuleHandler::mergeGroup(const QDomElement &first, const QStringList *applyDeptIds)
{
    for (QDomElement e = first; !e.isNull(); e = e.nextSiblingElement()) {
        const int mdId = mdIdOf(e);
        // The test keeps the [] operator from inserting an empty element for a module the system
        // tree lacks.
        if (m_moduleNodes.contains(mdId))
            m_moduleNodes[mdId].setAttribute("TempActived", 1);
        const QStringList depts =
            applyDeptIds ? *applyDeptIds
                         : ParseIdList(e.attribute("QryDeptIDs"), QStringLiteral("权限组查询部门"));
        const QStringList users = ParseIdList(e.attribute("QryUserIDs"), QStringLiteral("权限组查询人员"));
        const bool isNew = !m_itemIndex.contains(mdId);
        TModuleRuleItem &item = isNew ? addItem(mdId) : m_items[m_itemIndex.value(mdId)];
        if (isNew)
            item.MDSheetID = e.attribute("MDSheetID");
        for (int op : operationNumbers(e.attribute("OPCtrIDs")))
            item.OpCtr.set(size_t(op));
        for (const QString &id : depts)
            appendDistinct(item.QryDeptIDs, id);
        for (const QString &id : users)
            appendDistinct(item.QryUserIDs, id);
        // The recursion may add items and move the vector, so the item reference must not be used
        // after this call.
        mergeGroup(e.firstChildElement(), applyDeptIds);
    }
}

void TRuleHandler::prune(QDomElement parent)
{
    // The element itself is removed, not the first sibling of its name.
    QDomElement e = parent.firstChildElement();
    while (!e.isNull()) {
        // Fetched before the removal, because a node taken out of the tree no longer has a next
        // sibling. Removing an unmarked element takes its whole subtree along, marked children
        // included.
        const QDomElement next = e.nextSiblingElement();
        if (e.attribute("TempActived") == "1")
            prune(e);
        else
            parent.removeChild(e);
        e = next;
    }
}

// Drops departments lying below another one in the list. With ParentNo values "A", "AB" and "C",
// the first keeps "A" and removes "AB", then "C" is kept. Ids not found in m_orgs vanish. Each
// kept id is also added to m_queryDeptIds, the total over all modules.
QStringList TRuleHandler::reduceDepts(const QStringList &list)
{
    std::vector<const TOrg *> left;
    for (const TOrg &org : m_orgs) {
        if (containsId(list, org.ID))
            left.push_back(&org);
    }
    QStringList result;
    while (!left.empty()) {
        const TOrg *kept = left.front();
        appendDistinct(m_queryDeptIds, kept->ID);
        result << kept->ID;
        std::erase_if(left, [kept](const TOrg *o) {
            return o->ParentNo.startsWith(kept->ParentNo, Qt::CaseInsensitive);
        });
        // Takes the kept entry out regardless of the prefix test, so every round shortens the list
        // and the loop ends.
        std::erase(left, kept);
    }
    return result;
}

void TRuleHandler::computeIdLists()
{
    const QList<TUser> users = readUsers();
    for (TModuleRuleItem &item : m_items) {
        // Departments are reduced before the users, because the user test below compares against
        // the reduced list.
        if (!item.QryDeptIDs.isEmpty())
            item.QryDeptIDs = reduceDepts(item.QryDeptIDs);
        if (!item.QryUserIDs.isEmpty()) {
            QStringList kept;
            for (const TUser &u : users) {
                // A user whose own department is already listed needs no separate entry. Only that
                // exact department counts, so a user of a lower one stays in the list.
                if (containsId(item.QryUserIDs, u.ID) && !containsId(item.QryDeptIDs, u.OwnerOrgID))
                    appendDistinct(kept, u.ID);
            }
            item.QryUserIDs = kept;
            m_queryUserIds << kept;
        }
    }
    // The joined list may hold a user twice, or one whose department another module covers. If U
    // of department D is listed in module 1 and D is in module 2, U leaves this total but stays in
    // module 1's item.
    if (!m_queryUserIds.isEmpty()) {
        QStringList kept;
        for (const TUser &u : users) {
            if (containsId(m_queryUserIds, u.ID) && !containsId(m_queryDeptIds, u.OwnerOrgID))
                appendDistinct(kept, u.ID);
        }
        m_queryUserIds = kept;
    }

    QStringList storages;
    for (const TOrg &org : m_orgs) {
        if (containsId(m_queryDeptIds, org.ID) || org.ID.compare(m_userOrgId, Qt::CaseInsensitive) == 0) {
            for (const QString &id : ParseIdList(org.StorageIDs, QStringLiteral("部门仓库")))
                appendDistinct(storages, id);
        }
    }
    if (!storages.isEmpty()) {
        // Going through the stored storages puts the ids in Serial order and drops those that no
        // longer exist there.
        for (const QString &id : readStorages()) {
            if (containsId(storages, id))
                appendDistinct(m_queryStorageIds, id);
        }
    }
}

// Writes the tree as the load left it, pruned for ordinary users and with the TempActived marks
// still in it. Before a load the result is empty.
void TRuleHandler::SaveUserModules(QByteArray &stream)
{
    stream = m_modules.isNull() ? QByteArray() : mhgbk::writeXml(m_modules);
}

bool TRuleHandler::VerifyOpCtr(int mdId, int opCtrId) const
{
    const TModuleRuleItem *item = RuleItem(mdId);
    // The range test comes before the bit test because bitset::test throws for a position past the
    // end. An unknown module gives false.
    return item && opCtrId >= 0 && opCtrId <= 255 && item->OpCtr.test(size_t(opCtrId));
}

void TRuleHandler::QryDepUserIds(const QString &mdSheetId, QStringList &deptIds, QStringList &userIds) const
{
    deptIds.clear();
    userIds.clear();
    if (m_superUser) {
        deptIds = m_queryDeptIds;
        return;
    }
    for (const TModuleRuleItem &item : m_items) {
        // The sheet id is compared with letter case. Default modules come first in m_items, as
        // they are indexed before the groups are merged. An unknown sheet leaves both lists empty.
        if (item.MDSheetID == mdSheetId) {
            deptIds = item.QryDeptIDs;
            userIds = item.QryUserIDs;
            return;
        }
    }
}
