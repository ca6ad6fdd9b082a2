#include "uEdFormParts.h"

#include "TMdSheet.h"
#include "mhModal.h"
#include "uCustomEdCtrItemPnl.h"
#include "ufrmEdRcByPro.h"
#include "ufrmSelDepUser.h"

#include <QFormLayout>
#include <QLineEdit>

TCustomEdCtrItemPnl *AddCodePanel(TfrmCustomEdBase &form, QWidget *page)
{
    QDomElement field =
        form.Sheet->MstTbNode.firstChildElement(QStringLiteral("Code")).cloneNode(true).toElement();
    field.setAttribute(QStringLiteral("Left"), 0);
    field.setAttribute(QStringLiteral("Top"), 0);
    field.setAttribute(QStringLiteral("Width"), 300);
    field.setAttribute(QStringLiteral("Height"), 23);
    field.setAttribute(QStringLiteral("CtrLblWidth"), 80);
    auto *panel = new TCustomEdCtrItemPnl(page, form.IsExisting, field, form.MdSheetID);
    panel->setMinimumHeight(25);
    static_cast<QFormLayout *>(page->layout())->insertRow(0, panel);
    form.PanelList.append({QStringLiteral("Code"), panel});
    form.CodeEditor = panel->GetEditor();
    if (form.IsExisting)
        panel->ShowValue(form.RowData.FieldValue(QStringLiteral("Code")));
    return panel;
}

bool PickProposer(TfrmEdRcByPro &form, QLineEdit *proposer)
{
    TfrmSelDepUser dialog(&form, QStringLiteral("Name"), false, false);
    if (ExecModal(&dialog) != QDialog::Accepted || dialog.Ids.isEmpty())
        return false;
    form.OwnerUser = dialog.Ids;
    form.OwnerOrg = dialog.OrgIds;
    form.OwnerOrgName = dialog.OrgNames;
    proposer->setText(dialog.Names);
    form.btnEdtOwnerUser->setText(dialog.Names);
    return true;
}
