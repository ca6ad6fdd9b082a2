/*
 * Builds a dialog with one group for money and one for decimals, and carries the chosen format out
 * through the schema library. Both buttons lead to apply, told apart by the data type number: 7
 * for money, 6 for decimals. After a confirmation, apply gathers a TNumberFormat from that group's
 * controls, fetches a database handler from schemakit.dll and passes both to ApplyNumberFormat,
 * whose hooks report into the one label and progress bar the groups share. The constructor reads
 * no stored format, so the controls open at fixed defaults.
 */
#include "ufrmSysCondition.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "mhLoader.h"
#include "mhMsgBox.h"
#include "schemakit.h"
#include "uNumberFormat.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

// Each entry's text equals its index, so index 2 preselects two places and apply can convert the
// text directly.
QComboBox *placesBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems({"0", "1", "2", "3", "4"});
    box->setCurrentIndex(2);
    return box;
}

} // namespace

TfrmSysCondition::TfrmSysCondition(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSysCondition"));
    setWindowTitle(QStringLiteral("信息格式设置"));
    auto *pages = new QTabWidget(this);
    auto *page = new QWidget;
    pages->addTab(page, QStringLiteral("信息格式"));
    auto *layout = new QVBoxLayout(page);

    auto *money = new QGroupBox(QStringLiteral("全局货币设置"), page);
    auto *moneyForm = new QFormLayout(money);
    cbbPlaces = placesBox(money, "cbbPlaces");
    cbbPrefix = new QComboBox(money);
    cbbPrefix->setObjectName(QStringLiteral("cbbPrefix"));
    // A symbol outside the three offered can be typed; apply takes the text as it stands, even
    // when empty.
    cbbPrefix->setEditable(true);
    cbbPrefix->addItems({QStringLiteral("￥"), QStringLiteral("$"), QStringLiteral("€")});
    cxchckbxKilobitSp = new QCheckBox(QStringLiteral("千位分隔符"), money);
    cxchckbxKilobitSp->setObjectName(QStringLiteral("cxchckbxKilobitSp"));
    cxchckbxKilobitSp->setChecked(true);
    btnApply = new QPushButton(QStringLiteral("应用"), money);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    moneyForm->addRow(QStringLiteral("小数位数"), cbbPlaces);
    moneyForm->addRow(QStringLiteral("货币符号"), cbbPrefix);
    moneyForm->addRow(cxchckbxKilobitSp, btnApply);
    layout->addWidget(money);

    auto *decimal = new QGroupBox(QStringLiteral("全局小数设置"), page);
    auto *decimalForm = new QFormLayout(decimal);
    cbbDoublePlaces = placesBox(decimal, "cbbDoublePlaces");
    cxchckbxDouKilobitSp = new QCheckBox(QStringLiteral("千位分隔符"), decimal);
    cxchckbxDouKilobitSp->setObjectName(QStringLiteral("cxchckbxDouKilobitSp"));
    cxchckbxDouKilobitSp->setChecked(true);
    btnDouApply = new QPushButton(QStringLiteral("应用"), decimal);
    btnDouApply->setObjectName(QStringLiteral("btnDouApply"));
    decimalForm->addRow(QStringLiteral("小数位数"), cbbDoublePlaces);
    decimalForm->addRow(cxchckbxDouKilobitSp, btnDouApply);
    layout->addWidget(decimal);

    lblTxt = new QLabel(QStringLiteral("设置进度显示"), page);
    lblTxt->setObjectName(QStringLiteral("lblTxt"));
    cxprgrsbr1 = new QProgressBar(page);
    cxprgrsbr1->setObjectName(QStringLiteral("cxprgrsbr1"));
    cxprgrsbr1->setValue(0);
    layout->addWidget(lblTxt);
    layout->addWidget(cxprgrsbr1);
    (new QVBoxLayout(this))->addWidget(pages);

    // apply can throw, and Qt does not support exceptions leaving a slot, so the call goes through
    // RunShowingErrors.
    connect(btnApply, &QPushButton::clicked, this, [this] { RunShowingErrors(this, [this] { apply(7); }); });
    connect(btnDouApply, &QPushButton::clicked, this,
            [this] { RunShowingErrors(this, [this] { apply(6); }); });
}

void TfrmSysCondition::apply(int dataType)
{
    const bool money = dataType == 7;
    const QString question = money ? QStringLiteral("您确认要改变全局货币设置吗？")
                                   : QStringLiteral("您确认要改变全局小数设置吗？");
    if (ShowMsgBox(this, question, mkInfo, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    TNumberFormat format;
    format.DataType = dataType;
    // The list is not editable, so the text is one of 0 to 4 and the conversion cannot fail.
    format.Places = (money ? cbbPlaces : cbbDoublePlaces)->currentText().toInt();
    format.KilobitSp = (money ? cxchckbxKilobitSp : cxchckbxDouKilobitSp)->isChecked();
    // The decimal group has no symbol box, so its prefix stays empty.
    format.Prefix = money ? cbbPrefix->currentText() : QString();

    void *handle = nullptr;
    // Locals are destroyed in reverse order: hd, declared after the guard, lets go of the handler
    // before the guard ends, while the library holding its code is still needed.
    const TDllHandleGuard guard(handle);
    const auto getHd = RequireDllProcAs<decltype(&mdh_GetDbHd)>("schemakit.dll", "mdh_GetDbHd", handle);
    std::shared_ptr<IDbHd> hd;
    getHd(hd, quint8(SessionServices()->LoginType()));
    if (!hd)
        throw TMhRegError(1, 2, QStringLiteral("数据库结构库没有提供处理器"));
    cxprgrsbr1->setValue(0);
    TNumberFormatHooks hooks;
    hooks.Step = [this](const QString &text) { lblTxt->setText(text); };
    // Only OK returns true; Cancel or closing the box returns false.
    hooks.ContinueAfterFailure = [this](const QString &fieldName) {
        return ShowMsgBox(this, fieldName + QStringLiteral("属性更新失败，要继续更新吗？"), mkWarning,
                          QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    // The update runs on the GUI thread, so the bar repaints only because events are processed
    // here. With done 3 and total 12 it stands at a quarter.
    hooks.Progress = [this](int done, int total) {
        cxprgrsbr1->setMaximum(total);
        cxprgrsbr1->setValue(done);
        QApplication::processEvents();
    };
    const bool finished = ApplyNumberFormat(*hd, format, hooks);
    cxprgrsbr1->setValue(0);
    ShowMsgBox(this, finished ? QStringLiteral("设置应用成功") : QStringLiteral("设置应用失败"), mkInfo);
}
