/*
 * Keeps the list of a sheet's record print templates in step with s_report. Load fills m_items,
 * and the index lookups work on that copy without a query. SetDefault and Delete read the list
 * again after writing, so indexes taken before them may no longer fit, while Rename only patches
 * the one name in memory.
 */
#include "uPrintTemplates.h"

#include "IDBExec.h"
#include "TMhRegError.h"
#include "mhDataSet.h"
#include "mhOpenDataSet.h"
#include "umhInfo.h"

namespace
{

constexpr int RecordTemplates = 1;

std::unique_ptr<TSqlInfo> statement(const QString &sql)
{
    return std::make_unique<TSqlInfo>(sql);
}

void execOrRaise(IDBExec &exec, TSqlInfo &sql)
{
    if (exec.ExecSql(sql) < 0)
        throw TMhRegError(302, 2);
}

} // namespace

TPrintTemplates::TPrintTemplates(std::shared_ptr<IDBExec> exec, const QString &mdSheetID)
    : m_exec(std::move(exec)), m_mdSheetID(mdSheetID)
{
}

void TPrintTemplates::Load()
{
    TSqlInfo sql(QStringLiteral("Select ID,Name,DefRp from s_report where (MdSheetID = :MdSheetID) and "
                                "(RpType = :RpType)"));
    sql.GetParams()->Add(QStringLiteral(":MdSheetID"), m_mdSheetID);
    sql.GetParams()->Add(QStringLiteral(":RpType"), RecordTemplates);
    TClientDataSet rows = OpenDataSet(*m_exec, sql);
    // Collected apart and assigned at the end, so an exception while reading leaves the earlier
    // list in place.
    QList<TItem> items;
    for (rows.First(); !rows.Eof(); rows.Next())
        items.append({rows.AsString(QStringLiteral("ID")), rows.AsString(QStringLiteral("Name")),
                      rows.FieldValue(QStringLiteral("DefRp")).toInt() == 1});
    m_items = items;
}

int TPrintTemplates::DefaultIndex() const
{
    // Searches from the end so that the last flagged row wins: flags at 0 and 2 give 2.
    for (int i = int(m_items.size()) - 1; i >= 0; --i)
        if (m_items.at(i).Default)
            return i;
    return -1;
}

int TPrintTemplates::IndexOf(const QString &id) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).ID == id)
            return i;
    return -1;
}

void TPrintTemplates::SetDefault(const QString &id)
{
    TSqlInfoList list;
    // Clearing has to come first, as it covers the new default as well; in the other order the
    // sheet would end up without one.
    auto clear = statement(QStringLiteral("Update s_report set DefRp = 0 where (MdSheetID = :MdSheetID) and "
                                          "(RpType = :RpType)"));
    clear->GetParams()->Add(QStringLiteral(":MdSheetID"), m_mdSheetID);
    clear->GetParams()->Add(QStringLiteral(":RpType"), RecordTemplates);
    list.Add(clear.release());
    auto set = statement(QStringLiteral("Update s_report set DefRp = 1 where ID = :ID"));
    set->GetParams()->Add(QStringLiteral(":ID"), id);
    list.Add(set.release());
    m_exec->ExecTransaction(list);
    Load();
}

// The statement needs its null test because in SQL a null DefRp does not satisfy DefRp <> 1, and
// such a template could then not be deleted.
void TPrintTemplates::Delete(const QString &id)
{
    // The default is kept in the statement too: another user may have made this one the default since
    // the list was read.
    TSqlInfo sql(
        QStringLiteral("Delete from s_report where (ID = :ID) and ((DefRp is null) or (DefRp <> 1))"));
    sql.GetParams()->Add(QStringLiteral(":ID"), id);
    const int rows = m_exec->ExecSql(sql);
    // Comes before the checks, so the list is fresh even when one of them raises.
    Load();
    if (rows < 0)
        throw TMhRegError(302, 2);
    // No deleted row has two causes. If the template is still listed after the reload, the default
    // condition held it back; if it is gone, someone else deleted it first and the wanted result
    // is already there.
    if (rows == 0 && IndexOf(id) >= 0)
        throw TMhRegError(1, 0, QStringLiteral("默认打印模板不能删除"));
}

void TPrintTemplates::Rename(const QString &id, const QString &name)
{
    TSqlInfo sql(QStringLiteral("Update s_report set Name = :Name where ID = :ID"));
    sql.GetParams()->Add(QStringLiteral(":Name"), name);
    sql.GetParams()->Add(QStringLiteral(":ID"), id);
    execOrRaise(*m_exec, sql);
    // Reached only when the update did not fail, so the name in memory does not run ahead of the
    // database.
    const int index = IndexOf(id);
    if (index >= 0)
        m_items[index].Name = name;
}
