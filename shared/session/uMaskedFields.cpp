#include "uMaskedFields.h"

#include "mhDataSet.h"
#include "mhLoader.h"
#include "uGridHd.h"
#include "umhFilter.h"

#include <utility>

TMaskedFields::TMaskedFields(const QString &mdSheetId) : m_hidden(TGridHd::HiddenPurchaseFields(mdSheetId))
{
}

bool TMaskedFields::Hides(const QString &fieldName) const
{
    return m_hidden.contains(fieldName, Qt::CaseInsensitive);
}

void TMaskedFields::Apply(TRcFilter &filter)
{
    if (m_hidden.isEmpty())
        return;
    if (m_columns.isEmpty()) {
        TRcFilter probe(filter.MdSheetID(), filter.RcIdentifier(), filter.DBTableName(), 1, false);
        probe.Filters().AddStrItem(QStringLiteral("id"), FilterOp::StrInList, QStringLiteral("'-1'"),
                                   FilterRel::And);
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
    for (const QString &column : std::as_const(m_columns)) {
        if (Hides(column))
            filter.SelectFields().Add(QStringLiteral("NULL"), column, 6);
        else
            filter.SelectFields().Add(column, QString(), 0);
    }
    TOrderBys &orders = filter.OrderBys();
    QList<std::pair<QString, EOrderType>> kept;
    for (int i = 0; i < orders.Count(); ++i) {
        const TOrderByItem *item = orders.GetItem(i);
        if (!Hides(item->OrderFieldName()))
            kept.append({item->OrderFieldName(), item->OrderType()});
    }
    orders.Clear();
    for (const auto &[name, type] : std::as_const(kept))
        orders.Add(name, type);
}
