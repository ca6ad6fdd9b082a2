/*
 * Collects the old password and the new one twice, then passes them to a function looked up in
 * corehub.dll. The dialog closes only when that function reports success; a mismatch or a refusal
 * shows a message and leaves the fields as they are.
 */
#include "ufrmChangPwd.h"

#include "corehub.h"
#include "mhLoader.h"
#include "mhMsgBox.h"

#include <QFormLayout>
#include <QLineEdit>

namespace
{

QLineEdit *secret(QWidget *owner, const char *name)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

TfrmChangePwd::TfrmChangePwd(QWidget *owner)
    : TDllfrmDlgBase(owner), edtOld(secret(pnlCtrBase, "edtOld")), edtNew(secret(pnlCtrBase, "edtNew")),
      edtRep(secret(pnlCtrBase, "edtRep"))
{
    setObjectName(QStringLiteral("frmChangePwd"));
    setWindowTitle(QStringLiteral("更改密码"));
    auto *form = new QFormLayout(pnlCtrBase);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("原密码："), edtOld);
    form->addRow(QStringLiteral("新密码："), edtNew);
    form->addRow(QStringLiteral("重复确认："), edtRep);
}

void TfrmChangePwd::btnOkBaseClick()
{
    // Both sides are trimmed, as is the value sent below, so "abc " and "abc" count as the same
    // entry.
    if (edtNew->text().trimmed() != edtRep->text().trimmed()) {
        ShowMsgBox(this, QStringLiteral("重复输入密码不同，请重新输入"), mkInfo);
        return;
    }
    void *handle = nullptr;
    const auto change = RequireDllProcAs<TAgChangePweProc>("corehub.dll", "ag_ChangePwe", handle);
    // Declared before the call so that the handle is held until the method returns.
    const TDllHandleGuard guard(handle);
    if (change(edtOld->text().trimmed(), edtNew->text().trimmed()) != 0) {
        ShowMsgBox(this, QStringLiteral("密码更新成功"), mkInfo);
        accept();
        return;
    }
    ShowMsgBox(this, QStringLiteral("密码更新失败"), mkInfo);
}
