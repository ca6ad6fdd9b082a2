/*
 * Decides, without touching a widget, whether a record may only be looked at, and fills in the
 * money totals a new record starts with.
 */
#include "uEdRcByProRules.h"

#include "TMdSheet.h"
#include "mhCurrency.h"
#include "uEdRecordPost.h"
#include "umhInfo.h"

const QString BuiltinAdminUserID = QStringLiteral("{A752BE23-913F-4806-A496-F8CA3D5D8AEE}");

bool IsReadOnlyMode(const TReadOnlyFacts &facts)
{
    const bool forced = facts.CustomerSheet && facts.Existing && !facts.Right30;
    // The owner test compares the two IDs case-sensitively, while the administrator's ID matches
    // in any case.
    return (forced || facts.StoredReadOnly) && facts.OwnerID != facts.UserID &&
           facts.UserID.compare(BuiltinAdminUserID, Qt::CaseInsensitive) != 0;
}

QVariant FreeCreditOf(const QVariant &credit, const QVariant &receivables)
{
    // Each side is rounded before the subtraction: a credit of 100.00004 less receivables of 30
    // leaves 70.
    return (TCurrency::FromVariant(credit).Round(4) - TCurrency::FromVariant(receivables).Round(4))
        .ToVariant();
}

void AddNewRecordTotals(TParameList &values, const TMdSheet &sheet)
{
    const auto zero = [&](const char *name) {
        TEdRecordPost::SetValue(values, QString::fromLatin1(name), 0);
    };
    if (sheet.GetIsSellObj()) {
        for (const char *name : {"TotalSellMoney", "TotalGathering", "TotalReceivables", "TotalSalePrepay"})
            zero(name);
        // A Credit already given stays, and a missing or null one becomes 0, so the lookup below
        // is sure to find an item.
        const TParame *credit = values.FindParam(QStringLiteral("Credit"));
        if (!credit || !credit->Value().isValid())
            zero("Credit");
        // Nothing is receivable yet, so the whole credit is free.
        TEdRecordPost::SetValue(values, QStringLiteral("FreeCredit"),
                                FreeCreditOf(values.FindParam(QStringLiteral("Credit"))->Value(), 0));
    } else if (sheet.GetIsPurchaseObj()) {
        for (const char *name : {"TotalStockMoney", "TotalPayment", "TotalPayable", "TotalPurPrepay"})
            zero(name);
    }
}
