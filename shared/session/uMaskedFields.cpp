/*
 * Rewrites the filters of one sheet's lists so that hidden fields come back as NULL and cannot be
 * searched or sorted by. Apply first looks for a condition on a hidden field and throws through
 * refuse when there is one, then replaces the selected columns and drops order keys.
 * RequireGroupable tests the group fields and then runs the same condition search. The hidden list
 * is taken at construction; the table's columns and the customer fields masked in the grid are
 * kept from their first use in Apply.
 */
#include "uMaskedFields.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "mhDataSet.h"
#include "mhLoader.h"
#include "uGridHd.h"
#include "umhFilter.h"

#include <utility>

TMaskedFields::TMaskedFields(const QString &mdSheetId)
    : m_mdSheetId(mdSheetId), m_hidden(TGridHd::HiddenPurchaseFields(mdSheetId))
{
}

bool TMaskedFields::Hides(const QString &fieldName) const
{
    return m_hidden.contains(fieldName, Qt::CaseInsensitive);
}

QString TMaskedFields::conditionOnHidden(const TFilters &filters) const
{
    // Searches depth first: an item's own field is tested before its nested group, and the first
    // match ends the search. An empty result means no match at this level or below.
    for (int i = 0; i < filters.Count(); ++i) {
        const TFilterItemBase *item = filters.GetItem(i);
        if (Hides(item->FieldName()))
            return item->FieldName();
        const QString inner = conditionOnHidden(item->SubFilters());
        if (!inner.isEmpty())
            return inner;
    }
    return QString();
}

QString TMaskedFields::conditionOnHidden(const TRcFilter &filter) const
{
    QString found = conditionOnHidden(filter.Filters());
    const TJoinFilterList &joins = filter.JoinFilters();
    for (int i = 0; found.isEmpty() && i < joins.Count(); ++i) {
        const TJoinFilterItem *join = joins.GetItem(i);
        // M_Key is tested whatever table is joined, the join's other key and its conditions only
        // when the table is joined to itself.
        if (Hides(join->M_Key())) {
            found = join->M_Key();
        } else if (join->JoinTableName().compare(filter.DBTableName(), Qt::CaseInsensitive) == 0) {
            // The table joined to itself: its conditions are on the hidden columns as well.
            if (Hides(join->FS_Key()))
                found = join->FS_Key();
            else
                found = conditionOnHidden(join->Filters());
            for (int e = 0; found.isEmpty() && e < join->JoinOnExpressList().Count(); ++e) {
                if (Hides(join->JoinOnExpressList().GetItem(e)->FieldName()))
                    found = join->JoinOnExpressList().GetItem(e)->FieldName();
            }
        }
    }
    return found;
}

void TMaskedFields::Apply(TRcFilter &filter)
{
    if (m_hidden.isEmpty()) {
        dropOrders(filter);
        return;
    }
    // The search comes before the first change to the filter, so a refusal leaves it untouched.
    const QString refused = conditionOnHidden(filter);
    if (!refused.isEmpty())
        refuse(refused);
    if (m_columns.isEmpty()) {
        TRcFilter probe(filter.MdSheetID(), filter.RcIdentifier(), filter.DBTableName(), 1, false);
        probe.Filters().AddStrItem(QStringLiteral("id"), FilterOp::StrInList, QStringLiteral("'-1'"),
                                   FilterRel::And);
        // Declared outside the block so that the result is still there once the guard has ended.
        QVariant data;
        {
            void *handle = nullptr;
            const TDllHandleGuard guard(handle);
            RequireDllProcAs<void (*)(QVariant &, const TRcFilter &, bool)>("business.dll", "bs_GetCDS",
                                                                            handle)(data, probe, false);
        }
        TClientDataSet shape;
        shape.SetData(data);
        for (int i = 0; i < shape.FieldCount(); ++i)
            m_columns << shape.FieldDef(i).Name;
    }
    filter.SelectFields().Clear();
    // With columns id and Price and Price hidden, the list becomes id and NULL named Price, so the
    // result keeps its columns.
    for (const QString &column : std::as_const(m_columns)) {
        if (Hides(column))
            filter.SelectFields().Add(QStringLiteral("NULL"), column, 6);
        else
            filter.SelectFields().Add(column, QString(), 0);
    }
    dropOrders(filter);
}

QStringList TMaskedFields::Ungroupable() const
{
    return m_hidden + TGridHd::MaskedCustomerFields(m_mdSheetId);
}

void TMaskedFields::RequireGroupable(const TRcGroupFilter &filter) const
{
    const QStringList ungroupable = Ungroupable();
    for (const QString &field : filter.GroupFields()) {
        if (ungroupable.contains(field, Qt::CaseInsensitive))
            refuse(field);
    }
    // Conditions are tested against the hidden fields alone; a customer field masked in the grid
    // may be searched by but not grouped by.
    const QString refused = conditionOnHidden(filter);
    if (!refused.isEmpty())
        refuse(refused);
}

void TMaskedFields::refuse(const QString &fieldName) const
{
    const TMdSheet *sheet = SessionServices()->AppCache()->GetMdSheet(m_mdSheetId, false);
    // Without a sheet or a caption the message shows the field name itself.
    const QString caption =
        sheet ? sheet->FindFieldNode(fieldName).attribute(QStringLiteral("Caption")) : QString();
    throw TMhRegError(1, 1,
                      QStringLiteral("您无权按字段[%1]查询").arg(caption.isEmpty() ? fieldName : caption));
}

void TMaskedFields::dropOrders(TRcFilter &filter)
{
    TOrderBys &orders = filter.OrderBys();
    if (orders.Count() == 0)
        return;
    // The user's settings are read with the first order, so a list without one needs no session.
    if (!m_unordered)
        m_unordered = TGridHd::MaskedCustomerFields(m_mdSheetId);
    // An empty list in m_unordered still counts as read, so the settings are not fetched again by
    // this object.
    if (m_hidden.isEmpty() && m_unordered->isEmpty())
        return;
    // The keys to keep are copied out before Clear and added back in their old sequence: Name,
    // Price, Date with Price hidden becomes Name, Date.
    QList<std::pair<QString, EOrderType>> kept;
    for (int i = 0; i < orders.Count(); ++i) {
        const TOrderByItem *item = orders.GetItem(i);
        if (!Hides(item->OrderFieldName()) &&
            !m_unordered->contains(item->OrderFieldName(), Qt::CaseInsensitive))
            kept.append({item->OrderFieldName(), item->OrderType()});
    }
    orders.Clear();
    for (const auto &[name, type] : std::as_const(kept))
        orders.Add(name, type);
}
