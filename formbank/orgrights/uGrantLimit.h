#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

// What the current user may hand out: his own operations per module and his own query scope. An
// administrator has no limit. Rights a stored group already held may stay, so saving a group someone else
// filled does not fail on what the editor did not add.
class MH_EXPORT TGrantLimit
{
public:
    static TGrantLimit OfCurrentUser();
    // A limit with the given answers, for a user other than the session's.
    TGrantLimit(std::function<bool(int mdId, int op)> hasOp, std::function<bool(int mdId)> hasModule,
                QStringList queryDeptIds, QStringList queryUserIds);

    bool Unlimited() const { return m_unlimited; }
    // The first right of Rule (right-group XML) beyond the limit and not in Stored, as the message that
    // refuses it; empty when Rule stays within.
    QString Excess(const QDomDocument &rule, const QDomDocument &stored = QDomDocument()) const;

private:
    TGrantLimit() = default;
    bool deptWithin(const QString &deptId) const;
    bool userWithin(const QString &userId) const;

    bool m_unlimited = false;
    std::function<bool(int, int)> m_hasOp;
    std::function<bool(int)> m_hasModule;
    QStringList m_queryDeptIds;
    QStringList m_queryUserIds;
    // ParentNo of every department and OwnerOrgID of every user, by lower-case id.
    QHash<QString, QString> m_paths;
    QHash<QString, QString> m_userOrgs;
};
