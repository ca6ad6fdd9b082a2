/*
 * Asks what closing the main window should do and remembers the answer in the client ini.
 * CloseChoice decides whether to ask at all; its caller supplies the prompt, which can show
 * TfrmCloseOption and return its Choice.
 */
#include "ufrmCloseOption.h"

#include "TIniFile.h"
#include "mhMsgBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The two radio buttons share the dialog as parent, so checking one clears the other. A stored
// CloseType other than 1 preselects rbHide.
TfrmCloseOption::TfrmCloseOption(TIniFile &ini, QWidget *owner)
    : QDialog(owner), rbHide(new QRadioButton(QStringLiteral("最小化到系统托盘区，不退出程序"), this)),
      rbClose(new QRadioButton(QStringLiteral("退出程序"), this)),
      chkbxCloseQuery(new QCheckBox(QStringLiteral("不再提醒"), this)), m_ini(ini)
{
    setObjectName(QStringLiteral("frmCloseOption"));
    setWindowTitle(QStringLiteral("关闭提示"));
    rbHide->setObjectName(QStringLiteral("rbHide"));
    rbClose->setObjectName(QStringLiteral("rbClose"));
    chkbxCloseQuery->setObjectName(QStringLiteral("chkbxCloseQuery"));
    (m_ini.ReadInteger("AppOption", "CloseType", 0) == 1 ? rbClose : rbHide)->setChecked(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmCloseOption::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("您点击了关闭按钮，您是想："), this));
    layout->addWidget(rbHide);
    layout->addWidget(rbClose);
    layout->addWidget(chkbxCloseQuery);
    layout->addWidget(buttons);
}

void TfrmCloseOption::accept()
{
    // QDialog::accept() comes last: if writing the ini throws, the error is shown and the dialog
    // stays open.
    RunShowingErrors(this, [this] {
        Choice = rbClose->isChecked() ? 1 : 0;
        m_ini.WriteInteger("AppOption", "CloseType", Choice);
        // The flag is written just when the box is ticked, so an unticked box leaves the stored
        // value as it is.
        if (chkbxCloseQuery->isChecked())
            m_ini.WriteBool("AppOption", "CloseQuery", false);
        QDialog::accept();
    });
}

std::optional<int> CloseChoice(const TIniFile &ini, const std::function<std::optional<int>()> &prompt)
{
    if (ini.ReadBool("AppOption", "CloseQuery", true))
        return prompt();
    // The stored number is returned unchecked, so a caller has to cope with values other than 0
    // and 1.
    return ini.ReadInteger("AppOption", "CloseType", 0);
}
