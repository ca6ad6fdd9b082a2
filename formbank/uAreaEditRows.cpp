/*
 * Keeps an editable list of one level of the region tables, areas, provinces or the cities of one
 * province, chosen by the kind 0, 1 or 2. Load fills the rows and the possible parents; Add,
 * Rename, SetParent and the moves change only memory and mark each touched row with a state. Save
 * turns the marked rows into statements and runs them as one transaction, whereas Delete writes to
 * the database at once.
 */
#include "uAreaEditRows.h"

#include "IDBExec.h"
#include "TMhRegError.h"
#include "mhDataSet.h"
#include "mhOpenDataSet.h"
#include "umhInfo.h"

#include <QUuid>

TAreaEditRows::TAreaEditRows(std::shared_ptr<IDBExec> exec, int kind, const QString &provinceId,
                             const QString &provinceName)
    : m_exec(std::move(exec)), m_kind(kind), m_provinceId(provinceId), m_provinceName(provinceName)
{
    // The rest of the class treats a kind that is neither 0 nor 1 as a city, so other values have
    // to be stopped here.
    if (kind < 0 || kind > 2)
        throw TMhRegError(904, 2, QStringLiteral("区域类型[%1]无效").arg(kind));
}

QString TAreaEditRows::table() const
{
    return m_kind == 0   ? QStringLiteral("s_rm_Area")
           : m_kind == 1 ? QStringLiteral("s_rm_Province")
                         : QStringLiteral("s_rm_City");
}

QString TAreaEditRows::nameField() const
{
    return m_kind == 0   ? QStringLiteral("Area")
           : m_kind == 1 ? QStringLiteral("Province")
                         : QStringLiteral("City");
}

// Areas have no parent, yet kind 0 would get ProvinceID here, so callers ask only when m_kind is
// above 0.
QString TAreaEditRows::parentField() const
{
    return m_kind == 1 ? QStringLiteral("AreaID") : QStringLiteral("ProvinceID");
}

// Reads everything anew and drops edits not yet saved.
void TAreaEditRows::Load()
{
    m_rows.clear();
    m_parents.clear();
    m_changed = false;
    if (m_kind > 0) {
        // For cities the choices are all provinces, not just the one being shown, so a city can be
        // moved to another.
        TSqlInfo parents(m_kind == 1 ? QStringLiteral("Select * from s_rm_area")
                                     : QStringLiteral("Select * from s_rm_Province"));
        TClientDataSet ds = OpenDataSet(*m_exec, parents);
        const QString name = m_kind == 1 ? QStringLiteral("Area") : QStringLiteral("Province");
        for (ds.First(); !ds.Eof(); ds.Next())
            m_parents.append({ds.AsString(QStringLiteral("ID")), ds.AsString(name)});
    }
    std::unique_ptr<TSqlInfo> sql;
    if (m_kind == 0) {
        sql = std::make_unique<TSqlInfo>(QStringLiteral("Select * from s_rm_area"));
    } else if (m_kind == 1) {
        // The left join keeps a province whose area is missing; it appears with an empty parent
        // name.
        sql = std::make_unique<TSqlInfo>(QStringLiteral(
            "Select s_rm_province.ID,s_rm_province.Province,s_rm_province.AreaId,s_rm_area.Area from "
            "s_rm_province left join s_rm_area on s_rm_area.id = s_rm_province.AreaId "));
    } else {
        sql = std::make_unique<TSqlInfo>(QStringLiteral(
            "Select s_rm_City.ID,s_rm_City.City, s_rm_City.ProvinceID,s_rm_Province.Province from s_rm_City "
            "left join s_rm_Province on s_rm_Province.Id = s_rm_City.ProvinceId where s_rm_City.ProvinceId = "
            ":ProvinceID"));
        sql->GetParams()->Add(QStringLiteral(":ProvinceID"), m_provinceId);
    }
    TClientDataSet ds = OpenDataSet(*m_exec, *sql);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TRow r;
        r.ID = ds.AsString(QStringLiteral("ID"));
        r.Name = ds.AsString(nameField());
        if (m_kind > 0) {
            r.ParentID = ds.AsString(parentField());
            r.ParentName = ds.AsString(m_kind == 1 ? QStringLiteral("Area") : QStringLiteral("Province"));
        }
        m_rows << r;
    }
}

// Returns the index of the new row. Its ID stays empty until Save. A city starts in the current
// province, while a new province has no area until SetParent is called.
int TAreaEditRows::Add(const QString &name)
{
    TRow r;
    r.Name = name;
    r.State = rsInserted;
    if (m_kind == 2) {
        r.ParentID = m_provinceId;
        r.ParentName = m_provinceName;
    }
    m_rows << r;
    m_changed = true;
    return int(m_rows.size()) - 1;
}

void TAreaEditRows::markModified(int row)
{
    // A row not yet stored must stay rsInserted; as rsModified, Save would update a record that
    // does not exist.
    if (m_rows[row].State == rsUnchanged)
        m_rows[row].State = rsModified;
    m_changed = true;
}

void TAreaEditRows::Rename(int row, const QString &name)
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].Name == name)
        return;
    m_rows[row].Name = name;
    markModified(row);
}

// An id not among the loaded parents is ignored and leaves the row as it was.
void TAreaEditRows::SetParent(int row, const QString &parentId)
{
    if (m_kind == 0 || row < 0 || row >= m_rows.size())
        return;
    for (const TChoice &p : m_parents)
        if (p.ID == parentId) {
            m_rows[row].ParentID = p.ID;
            m_rows[row].ParentName = p.Name;
            markModified(row);
            return;
        }
}

// A row that was only added is just dropped from the list. For a stored one a negative result
// throws before the row is removed, while 0 means the record was already gone: the row still
// leaves the list, but the result is false.
bool TAreaEditRows::Delete(int row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    bool deleted = true;
    if (m_rows[row].State != rsInserted) {
        TSqlInfo sql(QStringLiteral("Delete from %1  where Id = :ID").arg(table()));
        sql.GetParams()->Add(QStringLiteral(":ID"), m_rows[row].ID);
        const int n = m_exec->ExecSql(sql);
        if (n < 0)
            throw TMhRegError(302, 2, QStringLiteral("删除失败：%1").arg(m_rows[row].Name));
        deleted = n > 0;
    }
    m_rows.removeAt(row);
    m_changed = true;
    return deleted;
}

// Exchanges the contents and leaves the IDs in place: rows (1, A) and (2, B) become (1, B) and (2,
// A). Both are marked, so Save writes the new order into the existing records. Only cities can be
// moved.
bool TAreaEditRows::swap(int row, int other)
{
    if (m_kind != 2 || row < 0 || other < 0 || row >= m_rows.size() || other >= m_rows.size())
        return false;
    TRow &a = m_rows[row];
    TRow &b = m_rows[other];
    std::swap(a.Name, b.Name);
    std::swap(a.ParentID, b.ParentID);
    std::swap(a.ParentName, b.ParentName);
    markModified(row);
    markModified(other);
    return true;
}

bool TAreaEditRows::MoveUp(int row)
{
    // For row 0 the other index is -1, which swap refuses.
    return swap(row, row - 1);
}

bool TAreaEditRows::MoveDown(int row)
{
    return row + 1 < m_rows.size() && swap(row, row + 1);
}

void TAreaEditRows::Save()
{
    // Names are checked before any ID is given or statement built, so an empty one stops the whole
    // save. Unchanged rows are not checked.
    for (const TRow &r : m_rows)
        if (r.State != rsUnchanged && r.Name.trimmed().isEmpty())
            throw TMhRegError(1, 0, QStringLiteral("名称不能为空"));
    TSqlInfoList list;
    for (TRow &r : m_rows) {
        if (r.State == rsUnchanged)
            continue;
        auto sql = std::make_unique<TSqlInfo>();
        if (r.State == rsModified) {
            // For kind 1 the pieces make: Update s_rm_Province set Province = :Name,AreaID =
            // :Parent where Id = :ID.
            sql->AddSql(QStringLiteral("Update %1 set %2 = :Name").arg(table(), nameField()));
            if (m_kind > 0)
                sql->AddSql(QStringLiteral(",%1 = :Parent").arg(parentField()));
            sql->AddSql(QStringLiteral(" where Id = :ID"));
        } else {
            // The ID is kept in the row, so a second Save after a failed transaction inserts the
            // record under the same one.
            if (r.ID.isEmpty())
                r.ID = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
            if (m_kind == 0)
                sql->AddSql(QStringLiteral("insert into s_rm_Area (Id,Area) values (:ID,:Name)"));
            else
                sql->AddSql(QStringLiteral("insert into %1 (Id,%2,%3) values (:ID,:Name,:Parent)")
                                .arg(table(), nameField(), parentField()));
        }
        sql->GetParams()->Add(QStringLiteral(":ID"), r.ID);
        sql->GetParams()->Add(QStringLiteral(":Name"), r.Name);
        if (m_kind > 0)
            sql->GetParams()->Add(QStringLiteral(":Parent"), r.ParentID);
        list.Add(sql.release());
    }
    if (list.Count() == 0)
        return;
    // A result of 0 counts as failure. The throw leaves the row states as they were, so the same
    // changes are still pending for another Save.
    if (m_exec->ExecTransaction(list) == 0)
        throw TMhRegError(302, 2);
    for (TRow &r : m_rows)
        r.State = rsUnchanged;
    m_changed = false;
}
