/*
 * Decides whether a set of rights may be handed out by the user the limit stands for. Construction
 * loads the paths of all departments and the department of every user, so Excess runs on these
 * maps and the callbacks without queries of its own. Excess first gathers what the stored group
 * holds per module, then walks the new rights and stops at the first one that is neither held
 * there nor within the limit. Ids are compared without regard to case throughout.
 */
#include "uGrantLimit.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "mhOpenDataSet.h"
#include "uRuleHandler.h"
#include "umhUtils.h"

#include <QSet>
#include <bitset>

namespace
{

// Returns -1 for a missing or non-numeric MdID, so such elements are all treated as one module
// with that number.
int mdIdOf(const QDomElement &e)
{
    bool ok = false;
    const int id = e.attribute(QStringLiteral("MdID")).trimmed().toInt(&ok);
    return ok ? id : -1;
}

// What a stored group holds per module: operations and scope ids (lower case).
struct THeld {
    // One bit per operation number, 0 to 255; Excess tests the same range.
    std::bitset<256> Ops;
    QSet<QString> Depts;
    QSet<QString> Users;
};

QSet<QString> lowered(const QStringList &ids)
{
    QSet<QString> set;
    for (const QString &id : ids)
        set.insert(id.toLower());
    return set;
}

// Walks siblings and their children at any depth. A module that occurs more than once ends up with
// the union of its operations and scopes.
void collect(const QDomElement &first, QHash<int, THeld> &held)
{
    for (QDomElement e = first; !e.isNull(); e = e.nextSiblingElement()) {
        THeld &h = held[mdIdOf(e)];
        // Parsed into a set of its own and then merged, so operations from an earlier element of
        // the same module are kept.
        std::bitset<256> ops;
        SplitToIntSet(ops, e.attribute(QStringLiteral("OPCtrIDs")), QStringLiteral(","));
        h.Ops |= ops;
        h.Depts.unite(lowered(IdListItems(e.attribute(QStringLiteral("QryDeptIDs")))));
        h.Users.unite(lowered(IdListItems(e.attribute(QStringLiteral("QryUserIDs")))));
        // The recursion inserts into held and may move its entries, so h must not be used after
        // this call.
        collect(e.firstChildElement(), held);
    }
}

} // namespace

// The maps are a snapshot taken here: a department moved or a user added later is not seen by this
// limit.
TGrantLimit::TGrantLimit(std::function<bool(int, int)> hasOp, std::function<bool(int)> hasModule,
                         QStringList queryDeptIds, QStringList queryUserIds)
    : m_hasOp(std::move(hasOp)), m_hasModule(std::move(hasModule)), m_queryDeptIds(std::move(queryDeptIds)),
      m_queryUserIds(std::move(queryUserIds))
{
    IDBExec &exec = *SessionServices()->DbExec();
    TClientDataSet orgs = OpenDataSet(exec, QStringLiteral("select ID,ParentNo from s_org"));
    for (orgs.First(); !orgs.Eof(); orgs.Next())
        m_paths.insert(orgs.AsString("ID").toLower(), orgs.AsString("ParentNo").toLower());
    TClientDataSet users = OpenDataSet(exec, QStringLiteral("select ID,OwnerOrgID from s_user"));
    // The department id keeps its case here, since deptWithin lowers it before the lookup.
    for (users.First(); !users.Eof(); users.Next())
        m_userOrgs.insert(users.AsString("ID").toLower(), users.AsString("OwnerOrgID"));
}

TGrantLimit TGrantLimit::OfCurrentUser()
{
    const TUserInfo &user = SessionServices()->CurrUser();
    if (user.SuperUser) {
        // Uses the private default constructor, so neither table is read and the callbacks stay
        // empty. That works because Excess returns on m_unlimited before it would call them.
        TGrantLimit limit;
        limit.m_unlimited = true;
        return limit;
    }
    const std::shared_ptr<TRuleHandler> rules = TRuleHandler::Instance();
    if (!rules->Loaded())
        throw TMhRegError(1, 2, QStringLiteral("当前用户的权限尚未读取，不能授予权限"));
    // His own id joins the users he may query, so he can grant access to himself even when his
    // rules don't list him.
    QStringList users = rules->QueryUserIds();
    users << user.ID;
    // The lambdas hold the shared pointer, which keeps this rule handler alive as long as the
    // limit or a copy of it exists.
    return TGrantLimit([rules](int mdId, int op) { return rules->VerifyOpCtr(mdId, op); },
                       [rules](int mdId) { return rules->RuleItem(mdId) != nullptr; }, rules->QueryDeptIds(), users);
}

bool TGrantLimit::deptWithin(const QString &deptId) const
{
    // An unknown department gives an empty path, so it passes only if it is itself one of his own.
    // For a known one with path "a,b,c,", owning B is enough to reach c, because the path contains
    // "b,".
    const QString path = m_paths.value(deptId.toLower());
    for (const QString &own : m_queryDeptIds) {
        if (own.compare(deptId, Qt::CaseInsensitive) == 0)
            return true;
        // A department below one of his own: its path holds that id.
        if (!path.isEmpty() && path.contains(own.toLower() + QLatin1Char(',')))
            return true;
    }
    return false;
}

// A user passes when listed directly or when his department lies within the department scope. One
// without a known department passes only by the list.
bool TGrantLimit::userWithin(const QString &userId) const
{
    if (m_queryUserIds.contains(userId, Qt::CaseInsensitive))
        return true;
    const QString org = m_userOrgs.value(userId.toLower());
    return !org.isEmpty() && deptWithin(org);
}

// Rights the stored group holds are passed per module and per item. If it has operations 1 and 2
// on module 5 and the new rule has 1, 2 and 3, only operation 3 is put to m_hasOp.
QString TGrantLimit::Excess(const QDomDocument &rule, const QDomDocument &stored) const
{
    if (m_unlimited)
        return QString();
    QHash<int, THeld> held;
    // Without a stored document held stays empty, and every right must come from the limit itself.
    if (!stored.isNull())
        collect(stored.documentElement().firstChildElement(), held);
    QString refusal;
    // A std::function, because the lambda has to call itself. The return statements below leave
    // only the innermost call; the test of refusal in the loop condition is what stops the outer
    // levels.
    std::function<void(const QDomElement &)> walk = [&](const QDomElement &first) {
        for (QDomElement e = first; !e.isNull() && refusal.isEmpty(); e = e.nextSiblingElement()) {
            const int mdId = mdIdOf(e);
            // value() yields an empty THeld for an unknown module without inserting one, so
            // contains() on the next line still tells whether the stored group had it.
            const THeld h = held.value(mdId);
            const bool wasHeld = held.contains(mdId);
            if (!wasHeld && !m_hasModule(mdId)) {
                refusal = QStringLiteral("不能授予您自己没有的模块权限：模块%1").arg(mdId);
                return;
            }
            std::bitset<256> ops;
            SplitToIntSet(ops, e.attribute(QStringLiteral("OPCtrIDs")), QStringLiteral(","));
            for (int op = 0; op < 256; ++op) {
                if (ops.test(size_t(op)) && !h.Ops.test(size_t(op)) && !m_hasOp(mdId, op)) {
                    refusal = QStringLiteral("不能授予您自己没有的操作权限：模块%1的操作%2").arg(mdId).arg(op);
                    return;
                }
            }
            for (const QString &id : IdListItems(e.attribute(QStringLiteral("QryDeptIDs")))) {
                if (!h.Depts.contains(id.toLower()) && !deptWithin(id)) {
                    refusal = QStringLiteral("不能授予超出您查询范围的部门：模块%1").arg(mdId);
                    return;
                }
            }
            for (const QString &id : IdListItems(e.attribute(QStringLiteral("QryUserIDs")))) {
                if (!h.Users.contains(id.toLower()) && !userWithin(id)) {
                    refusal = QStringLiteral("不能授予超出您查询范围的人员：模块%1").arg(mdId);
                    return;
                }
            }
            walk(e.firstChildElement());
        }
    };
    walk(rule.documentElement().firstChildElement());
    return refusal;
}
