/*
 * Queries one sheet's records page by page and remembers the picked ones by id. Count and Page
 * read the current filter, which NewFilter rebuilds from the sheet, the caller's conditions and
 * the masked fields. The picks live apart from the filter, so a new search or page leaves them as
 * they are.
 */
#include "uRltRcList.h"

#include "TMdSheet.h"
#include "business.h"
#include "umhFilter.h"
#include "umhUtils.h"

TRltRcList::TRltRcList(const TMdSheet &sheet, const QString &returnFieldName, const TFilters *callerFilters)
    : m_sheet(sheet), m_callerFilters(callerFilters),
      m_returnField(returnFieldName.isEmpty() ? sheet.GetMdKeyFtName() : returnFieldName), m_masked(sheet.ID)
{
    NewFilter();
}

// Defined here because TRcFilter is incomplete in the header and unique_ptr needs the whole type
// to delete it.
TRltRcList::~TRltRcList() = default;

TRcFilter &TRltRcList::NewFilter()
{
    // The previous filter is destroyed here, and with it the references handed out earlier.
    m_filter = std::make_unique<TRcFilter>(m_sheet.ID, m_sheet.GetRcIdentifier(), m_sheet.GetDtName(), -1,
                                           m_sheet.GetMdRcQryByRule());
    // Read again on every call, so the caller's object must outlive this list.
    if (m_callerFilters) {
        TFilters &filters = m_filter->Filters();
        const QString table = filters.DbTableName();
        filters.Assign(*m_callerFilters);
        // Conditions the caller built without a table are on the sheet's own table.
        if (filters.DbTableName().isEmpty())
            filters.SetDbTableName(table);
    }
    m_masked.Apply(*m_filter);
    return *m_filter;
}

int TRltRcList::Count() const
{
    return bs_GetRcCount(*m_filter);
}

TClientDataSet TRltRcList::Page(int page)
{
    m_filter->SetPageIndex(page);
    QVariant data;
    bs_GetCDS(data, *m_filter, true);
    TClientDataSet rows;
    rows.SetData(data);
    rows.First();
    return rows;
}

bool TRltRcList::IsPicked(const QString &id) const
{
    for (const TPicked &p : m_picked)
        if (p.ID.compare(id, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TRltRcList::SetPicked(const QString &id, const QString &value, bool picked)
{
    // Skipping a record already in the wanted state keeps the pick order and prevents duplicates.
    if (id.isEmpty() || IsPicked(id) == picked)
        return;
    if (picked)
        m_picked << TPicked{id, value};
    else
        m_picked.removeIf([&](const TPicked &p) { return p.ID.compare(id, Qt::CaseInsensitive) == 0; });
}

void TRltRcList::PickedResult(int count, QString &ids, QString &values) const
{
    QStringList i, v;
    for (int n = 0; n < count && n < m_picked.size(); ++n) {
        i << QLatin1Char('\'') + m_picked.at(n).ID + QLatin1Char('\'');
        v << m_picked.at(n).Value;
    }
    ids = i.join(QLatin1Char(','));
    values = JoinListValues(v);
}
