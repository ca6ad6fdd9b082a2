/*
 * Gathers column assignments in three lists and writes them into the update only in Release, which
 * fixes their order. After sees only the moves listed so far, so Move has to come first. Release
 * gives ownership to the caller and leaves m_update empty, so it must be the last call.
 */
#include "uCounterUpdate.h"

#include "mhSqlNames.h"

TCounterUpdate::TCounterUpdate(const QString &table)
    : m_update(std::make_unique<TUpdateInfoBase>(RequireSqlName(table)))
{
}

void TCounterUpdate::Move(const QString &column, const TCurrency &amount)
{
    m_moves.append({RequireSqlName(column), amount});
}

QString TCounterUpdate::After(const QString &column) const
{
    for (const auto &move : m_moves)
        if (move.first.compare(column, Qt::CaseInsensitive) == 0)
            return Moved(move.first, move.second);
    return QStringLiteral("COALESCE(%1, 0)").arg(RequireSqlName(column));
}

void TCounterUpdate::Derive(const QString &column, const QString &sql)
{
    m_derived.append({RequireSqlName(column), sql});
}

void TCounterUpdate::Set(const QString &column, const QVariant &value)
{
    m_values.append({RequireSqlName(column), value});
}

TUpdateInfoBase *TCounterUpdate::Release()
{
    TParameList &set = m_update->UpdateValues();
    for (const auto &d : m_derived)
        set.Add(d.first, d.second, 1);
    for (const auto &m : m_moves)
        set.Add(m.first, Moved(m.first, m.second), 1);
    for (const auto &v : m_values)
        set.Add(v.first, v.second);
    return m_update.release();
}

QString TCounterUpdate::Moved(const QString &column, const TCurrency &amount)
{
    // The sign moves into the operator and the amount is written without one: -12.5 gives " -
    // 12.5", not " + -12.5".
    const QString sign = amount < 0 ? QStringLiteral(" - ") : QStringLiteral(" + ");
    const TCurrency size = amount < 0 ? -amount : amount;
    return QStringLiteral("ROUND(COALESCE(%1, 0)%2%3, 4)").arg(RequireSqlName(column), sign, size.ToString());
}

QString TCounterUpdate::NotPositive(const QString &sql)
{
    return QStringLiteral("CASE WHEN ROUND(%1, 4) <= 0 THEN 1 ELSE 0 END").arg(sql);
}
