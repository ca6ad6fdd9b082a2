/*
 * Supplies the purchase's settings to the shared order code, which does all the booking and
 * checking. The class adds no behaviour of its own beyond these settings and the sheet IDs.
 */
#include "uPurchaseBill.h"

const QString TPurchaseBill::SheetID = QStringLiteral("{39C20437-11F5-45A4-92E4-1962B3DCE1FF}");
const QString TPurchaseBill::LineSheetID = QStringLiteral("{CC54FD4F-888F-478C-A993-634D24D6AB1F}");
const QString TPurchaseBill::InquirySheetID = QStringLiteral("{CE78C049-0DBD-470F-85CB-9832E2C9E8CC}");
const QString TPurchaseBill::InquiryLineSheetID = QStringLiteral("{5A1049A9-AFFD-4C3F-926A-3A02F1849447}");
const QString TPurchaseBill::PaymentSheetID = QStringLiteral("{2321B941-B13B-4C1E-B28A-81B7C810B9BA}");
const QString TPurchaseBill::PaymentPlanSheetID = QStringLiteral("{60141E3D-1B3E-45C0-B115-49715CA89EFB}");
const QString TPurchaseBill::InStorageSheetID = QStringLiteral("{F1E0E472-2B2B-4AD9-A74A-5B6DB75DF9DB}");

TPurchaseBill::TPurchaseBill(const TMdSheet *sheet, const QString &detailTable,
                             const QDomDocument &detailLayout)
    : TOrderBill(PurchaseKind(), sheet, detailTable, detailLayout)
{
}

// The values are positional and must follow the field order of TOrderKind. The empty string is
// FirstTimeColumn, so no first purchase time is written; the three flags after it take the last
// time from the server, leave FreeCredit alone and book stock in. The last check names ImObjBillID
// because instalment rows do not use the default column.
const TOrderKind &TPurchaseBill::PurchaseKind()
{
    // The payment message names the payment: the sales order's text ("收款") does not fit a purchase.
    static const TOrderKind kind{
        bkPurchase,
        QStringLiteral("s_askrate_detail"),
        QStringLiteral("TotalStockMoney"),
        QStringLiteral("TotalPayable"),
        QStringLiteral("PurchaseCount"),
        QStringLiteral("LastPurTime"),
        QString(),
        true,
        false,
        true,
        {{QStringLiteral("s_InStorage_Detail"), QStringLiteral("采购单已发生入库业务，不能取消审核！")},
         {QStringLiteral("s_Payment_Detail"), QStringLiteral("采购单已发生付款业务，不能取消审核！")},
         {QStringLiteral("s_installmentpayment"), QStringLiteral("采购单已设置分期付款，不能取消审核！"),
          QStringLiteral("ImObjBillID")}}};
    // Approving a purchase of 500 thus adds 500 to TotalStockMoney and TotalPayable and 1 to
    // PurchaseCount.
    return kind;
}
