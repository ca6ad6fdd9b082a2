/*
 * Opens order and follow-up editors by class name, so callers need not know the concrete form
 * types, and looks up module numbers. Both openers fill a new record through InitEdit before
 * showing the form modally.
 */
#include "uOrderForms.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "mhModal.h"
#include "uEdFormRegistry.h"
#include "ufrmEdBillBase.h"
#include "umhInfo.h"

#include <QDomElement>
#include <memory>

namespace
{

std::unique_ptr<TfrmCustomEdBase> newEditor(QWidget *owner, const QString &className)
{
    std::unique_ptr<TfrmCustomEdBase> form(CreateEdForm(className, owner));
    if (!form)
        throw TMhRegError(1, 2, QStringLiteral("记录编辑窗体[%1]不可用：没有这个窗体类").arg(className));
    return form;
}

} // namespace

int SheetModuleNo(const QString &sheetID, int missing)
{
    const QDomElement module = SessionServices()->ModuleXmlNd(sheetID);
    bool ok = false;
    const int number = module.attribute(QStringLiteral("MdID")).toInt(&ok);
    // A missing or non-numeric MdID is treated like a missing node.
    return module.isNull() || !ok ? missing : number;
}

bool OpenFollowUpBill(QWidget *owner, const QString &className, const QString &sheetID,
                      const TParameList &values, const QString &settledBillId)
{
    const std::unique_ptr<TfrmCustomEdBase> form = newEditor(owner, className);
    // Only bill editors have SettledBillId; it is set before InitEdit so that it is already there
    // during initialisation.
    if (auto *bill = dynamic_cast<TfrmEdBillBase *>(form.get()))
        bill->SettledBillId = settledBillId;
    form->InitEdit(sheetID, QString(), &values);
    return ExecModal(form.get()) == QDialog::Accepted;
}

void OpenOrderOfOffer(TfrmCustomEdBase &offer, const QString &className, const QString &sheetID,
                      const TParameList &values)
{
    const std::unique_ptr<TfrmCustomEdBase> order = newEditor(&offer, className);
    order->InitEdit(sheetID, QString(), &values);
    // Hidden only after the editor was created and initialised, so an exception from either leaves
    // the offer visible.
    offer.hide();
    ExecModal(order.get());
    offer.actCloseExecute();
}
