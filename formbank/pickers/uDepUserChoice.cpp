/*
 * Picks users by way of a department tree. Load supplies the departments and users, UsersOf
 * narrows the users to one branch for display, and SetChosen gathers ids in a list that does not
 * depend on the branch shown. The ChooseOne, ChooseChosen and ChooseNone answers all fill the same
 * result fields, each replacing what the one before left there.
 */
#include "uDepUserChoice.h"

#include "TMhRegError.h"
#include "umhUtils.h"

namespace
{

const QString NoUser = QStringLiteral("请选择人员");

QString fieldOrName(const QString &extraFieldName)
{
    return extraFieldName.isEmpty() ? QStringLiteral("Name") : extraFieldName;
}

} // namespace

void TDepUserChoice::Load(const TClientDataSet &orgs, const TClientDataSet &users,
                          const QString &allowedDepIds)
{
    m_orgs = orgs;
    m_users = users;
    // The tree gets no preselection, since it serves for browsing and the choice is kept in
    // m_chosen, which Load does not reset.
    m_tree.Load(m_orgs, QStringLiteral("Caption"), allowedDepIds, QString());
}

TClientDataSet TDepUserChoice::UsersOf(int depNode) const
{
    TClientDataSet users(m_users);
    if (depNode < 0 || depNode >= m_tree.Nodes().size()) {
        // Without a valid node the caller still gets a data set, with a filter that rejects every
        // row.
        users.SetFilter([](const TDataRow &) { return false; });
        users.SetFiltered(true);
        return users;
    }
    // The department and everything below it: every path that begins with its own.
    const TRightTree::TNode &dep = m_tree.Nodes().at(depNode);
    // The department itself is listed first and skipped in the loop. The path test is a plain text
    // prefix: a path of 01 takes in 0102 and 010203.
    QStringList deps{dep.ID};
    // A department without a path has nothing below it that could be told apart.
    if (!dep.ParentNo.isEmpty())
        for (const TRightTree::TNode &n : m_tree.Nodes())
            if (n.ID != dep.ID && n.ParentNo.startsWith(dep.ParentNo, Qt::CaseInsensitive))
                deps << n.ID;
    users.SetFilterCaseInsensitive(true);
    users.SetFilter([deps](const TDataRow &row) { return row.In(QStringLiteral("OwnerOrgID"), deps); });
    users.SetFiltered(true);
    return users;
}

bool TDepUserChoice::IsChosen(const QString &userId) const
{
    return m_chosen.contains(userId, Qt::CaseInsensitive);
}

void TDepUserChoice::SetChosen(const QString &userId, bool chosen)
{
    // Does nothing when the user already has the wanted state, which keeps ids unique regardless
    // of case and leaves a repeated pick at its first position.
    if (userId.isEmpty() || IsChosen(userId) == chosen)
        return;
    if (chosen)
        m_chosen << userId;
    else
        m_chosen.removeIf([&](const QString &id) { return id.compare(userId, Qt::CaseInsensitive) == 0; });
}

void TDepUserChoice::ChooseOne(const QString &userId, const QString &extraFieldName)
{
    // Locate also moves m_users to the row found, and the reads below depend on that position.
    if (userId.isEmpty() || !m_users.Locate(QStringLiteral("ID"), userId, loCaseInsensitive))
        throw TMhRegError(1, 0, NoUser);
    Ids = m_users.AsString(QStringLiteral("ID"));
    Names = m_users.AsString(QStringLiteral("Name"));
    OrgIds = m_users.AsString(QStringLiteral("OwnerOrgID"));
    OrgNames = m_users.AsString(QStringLiteral("OwnerOrgIDValues"));
    ExtraValue = m_users.FieldValue(fieldOrName(extraFieldName));
}

void TDepUserChoice::ChooseChosen(const QString &extraFieldName)
{
    if (m_chosen.isEmpty())
        throw TMhRegError(1, 0, NoUser);
    const QString field = fieldOrName(extraFieldName);
    QStringList ids, names, extras, known;
    for (m_users.First(); !m_users.Eof(); m_users.Next()) {
        const QString id = m_users.AsString(QStringLiteral("ID"));
        if (!IsChosen(id))
            continue;
        known << id;
        // Ids are quoted here, whereas ChooseOne gives a bare id.
        ids << QLatin1Char('\'') + id + QLatin1Char('\'');
        names << m_users.AsString(QStringLiteral("Name"));
        const QVariant v = m_users.FieldValue(field);
        if (v.isValid() && !v.isNull())
            extras << TClientDataSet::ValueText(v);
    }
    // Chosen u3, u9, u1 with users u1, u2, u3 gives 'u1','u3','u9'. Names then has two entries for
    // three ids, so the lists cannot be paired by position.
    for (const QString &id : m_chosen)
        if (!known.contains(id, Qt::CaseInsensitive))
            ids << QLatin1Char('\'') + id + QLatin1Char('\'');
    Ids = ids.join(QLatin1Char(','));
    Names = JoinListValues(names);
    ExtraValue = JoinListValues(extras);
    // Several users have no single department, so values from an earlier ChooseOne must not
    // remain.
    OrgIds.clear();
    OrgNames.clear();
}

void TDepUserChoice::ChooseNone()
{
    Ids.clear();
    Names.clear();
    OrgIds.clear();
    OrgNames.clear();
    ExtraValue = QString();
}
