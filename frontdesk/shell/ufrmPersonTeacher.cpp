/*
 * Builds a small fixed dialog, a welcome text above a single close button, and registers the class
 * under its name while the program's static objects are set up.
 */
#include "ufrmPersonTeacher.h"

#include "uToolForms.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
const TToolFormRegistration<TfrmPersonTeacher> registration(QStringLiteral("TfrmPersonTeacher"));
}

TfrmPersonTeacher::TfrmPersonTeacher(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPersonTeacher"));
    setWindowTitle(QStringLiteral("新手向导"));
    auto *text = new QLabel(QStringLiteral("欢迎使用客户关系管理软件。\n\n"
                                           "首次登录请使用用户名 Admin；初始密码为空，登录后请及时修改。\n"
                                           "客户、联系人、销售和库存等模块在登录后的导航栏中打开。"),
                            this);
    text->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    // A Close button has the reject role, so its click arrives as rejected; routed to accept, it
    // ends the dialog with Accepted, while Esc still gives Rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
}
