/*
 * Gives a write description's value lists and filter one table name, and inserts descriptions into
 * their owning list.
 */
#include "umhNudInfo.h"

TNudInfoBase::TNudInfoBase(const QString &tableName, quint8 nudType)
    : TInfoBase(QString(), 2), m_nudType(nudType), m_insertValues(tableName), m_where(tableName),
      m_updateValues(tableName), m_tableName(tableName)
{
}

TNudInfoBase::~TNudInfoBase() = default;

void TNUDInfoList::Insert(int index, TNudInfoBase *description)
{
    // The index is clamped: with 3 items, 9 appends and -1 goes first.
    m_items.emplace(m_items.begin() + qBound(0, index, Count()), description);
}
