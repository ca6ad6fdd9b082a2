/*
 * Lists the columns of the sheet's database table and adds the chosen one to the sheet's
 * definition. The column's name, type and size travel from the table's XML through the list item
 * to AddMstField, and the sheet's document is then stored. The dialog closes only if storing
 * succeeds.
 */
#include "ufrmNewMstFtByDb.h"

#include "TMdSheet.h"
#include "mhMsgBox.h"
#include "synclib.h"
#include "umhGlobalRoutines.h"
#include "umhUtils.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace
{
// Size and type ride on each list item under these roles, so OK needs no second look at the table.
constexpr int SizeRole = Qt::UserRole;
constexpr int TypeRole = Qt::UserRole + 1;
} // namespace

TfrmNewMstFtByDb::TfrmNewMstFtByDb(QWidget *owner, TMdSheet &sheet)
    : TDllfrmDlgBase(owner), lstColumns(new QListWidget(pnlCtrBase)), m_sheet(sheet)
{
    setObjectName(QStringLiteral("frmNewMstFtByDb"));
    lstColumns->setObjectName(QStringLiteral("lstColumns"));
    auto *layout = new QVBoxLayout(pnlCtrBase);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("请选择字段"), pnlCtrBase));
    layout->addWidget(lstColumns);

    // An error while reading the table is shown here, and the dialog still gets built with the
    // columns listed so far.
    RunShowingErrors(this, [this] {
        QDomDocument table;
        cf_CreateDBTBxml(table, m_sheet.GetDtName());
        // If there is no Columns element this is a null node, and the loop below runs zero times.
        const QDomElement columns = table.documentElement().firstChildElement(QStringLiteral("Columns"));
        for (QDomElement c = columns.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            // The element's tag name is the column name, used later for both name arguments of
            // AddMstField.
            auto *item = new QListWidgetItem(c.tagName(), lstColumns);
            item->setData(SizeRole, c.attribute(QStringLiteral("Size")));
            item->setData(TypeRole, c.attribute(QStringLiteral("DataType")));
        }
    });
}

void TfrmNewMstFtByDb::btnOkBaseClick()
{
    // With nothing selected OK does nothing and the dialog stays open.
    const QListWidgetItem *item = lstColumns->currentItem();
    if (!item)
        return;
    if (ShowMsgBox(this, QStringLiteral("您确定要加入选中的字段吗"), mkInfo,
                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // The column exists already: only the sheet learns of it.
    m_sheet.AddMstField(item->text(), item->text(), 0, VarToIntDef(item->data(TypeRole), 0),
                        VarToIntDef(item->data(SizeRole), 0), QString());
    if (UpdateMdSheetFrameXml(m_sheet.ID, m_sheet.XmlDoc)) {
        accept();
        return;
    }
    ShowMsgBox(this, QStringLiteral("新建字段失败"), mkWarning);
}
