/*
 * Loads a field's DropDownItems attribute from the cached sheet into the inherited list editor and
 * writes the edited list back on OK. The dialog is accepted only after the write has succeeded.
 */
#include "ufrmDrogOption.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "mhMsgBox.h"
#include "uEdCtrRules.h"
#include "uOptionList.h"

TfrmDrogOption::TfrmDrogOption(QWidget *owner, const QString &fieldName, const QString &mdSheetId)
    : TfrmEdStrItem(owner), m_mdSheetId(mdSheetId), m_fieldName(fieldName)
{
    setWindowTitle(QStringLiteral("选项设置"));
    m_sheet = SessionServices()->AppCache()->GetMdSheet(mdSheetId, false);
    // A missing sheet leaves the list empty here; the error is raised only when the user saves.
    if (!m_sheet)
        return;
    const QDomElement field = m_sheet->MstTbNode.firstChildElement(fieldName);
    if (!field.isNull())
        SetItems(SplitDropDownItems(field.attribute(QStringLiteral("DropDownItems"))));
}

void TfrmDrogOption::btnOkBaseClick()
{
    if (SaveOptions())
        accept();
}

bool TfrmDrogOption::SaveOptions()
{
    if (!m_sheet)
        throw TMhRegError(1, 0, QStringLiteral("模块不存在[%1]").arg(m_mdSheetId));
    const QStringList items = Items();
    if (!optionlist::SaveDropDownItems(*m_sheet, m_fieldName, items)) {
        ShowMsgBox(this, QStringLiteral("选项保存失败"), mkInfo);
        return false;
    }
    // Set only after a successful save, so ResultText stays empty after a cancel or failure.
    m_result = optionlist::Join(items);
    return true;
}
