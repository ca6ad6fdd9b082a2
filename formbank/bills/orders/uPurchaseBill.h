#pragma once

#include "uOrderBill.h"

// A purchase without widgets: an order of goods from a supplier-like object, taking its lines from
// approved inquiries. Its approval books the purchase on the supplier (purchase money, payable amount,
// purchase count, protected, the last purchase at the database server's time) and raises the book stock
// of its lines; an un-audit takes the money, the count and the stock back (the last purchase time and the
// protection stay). It cannot be un-audited while in-storage or payment lines settle it.
class MH_EXPORT TPurchaseBill : public TOrderBill
{
public:
    // The sheets of the purchase, its lines, the inquiries it takes lines from and its follow-up bills.
    static const QString SheetID;
    static const QString LineSheetID;
    static const QString InquirySheetID;
    static const QString InquiryLineSheetID;
    static const QString PaymentSheetID;
    static const QString PaymentPlanSheetID;
    static const QString InStorageSheetID;

    TPurchaseBill(const TMdSheet *sheet, const QString &detailTable,
                  const QDomDocument &detailLayout = QDomDocument());

    static const TOrderKind &PurchaseKind();
};
