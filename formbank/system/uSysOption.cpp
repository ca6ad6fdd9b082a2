/*
 * Edits the system options in a tabbed dialog and writes back the groups the user touched. The
 * constructor builds the controls, fills them through LoadOptions and only then connects the
 * signals that set SysChanged, StrategyChanged and AuditChanged. The audit list is read when its
 * tab is first shown. On OK the close choice goes to the ini file, then audit, system and strategy
 * settings go to the database in that order, and the first failure ends the sequence. Controls,
 * captions and m_strategies are matched by index, so their orders must agree.
 */
#include "uSysOption.h"

#include "ISessionServices.h"
#include "TIniFile.h"
#include "TMhRegError.h"
#include "mhMsgBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// Parallel to SysOptionSwitches(): the caption at index i labels the switch at index i. A name
// added there needs a caption at the same place here, or the constructor reads past the end of
// this list.
const QStringList SwitchCaptions = {
    QStringLiteral("退出系统时自动清空历史文档"), QStringLiteral("资料分组全局设定（即资料分组设定全局化）"),
    QStringLiteral("商品帐存数量为零不允许销售"), QStringLiteral("商品实存数量为零不允许销售"),
    QStringLiteral("商品实存数量为零不允许出库"), QStringLiteral("潜在客户开销售单后自动转为客户"),
    QStringLiteral("单据审核后才能打印"),         QStringLiteral("列表自动换行")};
// Parallel to CompanyFields() in the same way, so for example index 12 pairs the sender's name
// with JLink.
const QStringList CompanyCaptions = {
    QStringLiteral("单位名称:"),   QStringLiteral("法定地址:"), QStringLiteral("授权代理:"),
    QStringLiteral("法定代表:"),   QStringLiteral("开户银行:"), QStringLiteral("银行帐号:"),
    QStringLiteral("税务登记号:"), QStringLiteral("电话:"),     QStringLiteral("传真:"),
    QStringLiteral("邮政编码:"),   QStringLiteral("电子邮件:"), QStringLiteral("网址:"),
    QStringLiteral("寄件人姓名:"), QStringLiteral("寄件电话:"), QStringLiteral("寄件地址:"),
    QStringLiteral("寄件公司:")};
// Used by both strategy pages, in the order of each group of three in DefaultCustomerStrategies().
const QStringList StrategyCaptions = {QStringLiteral("闲置回收期限"), QStringLiteral("业务注册客户上限"),
                                      QStringLiteral("未成交回收期限")};

// Saves one group; what the database refuses is shown with the group's message and stops the save.
bool saveGroup(QWidget *owner, const QString &failure, const std::function<void()> &save)
{
    // Only TMhRegError is turned into a message and a false result; other exceptions pass on to
    // the caller.
    try {
        save();
        return true;
    } catch (const TMhRegError &e) {
        ShowMsgBox(owner, failure + QStringLiteral("：") + e.Message(), mkInfo);
    }
    return false;
}

} // namespace

// The strategies start from their defaults because strategyPage reads them while building the
// pages, before anything is loaded.
TfrmSysOption::TfrmSysOption(QWidget *owner)
    : TDllfrmDlgBase(owner), pgcOption(new QTabWidget(pnlCtrBase)), m_strategies(DefaultCustomerStrategies())
{
    setObjectName(QStringLiteral("frmSysOption"));
    setWindowTitle(QStringLiteral("系统选项"));
    resize(520, 440);
    btnOkBase->setObjectName(QStringLiteral("btnOkBase"));
    btnCancelBase->setObjectName(QStringLiteral("btnCancelBase"));
    auto *layout = new QVBoxLayout(pnlCtrBase);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgcOption);

    // The pages are created without a parent; addTab hands them to pgcOption, which then owns
    // them.
    pgTabSysGloble = new QWidget;
    auto *sys = new QVBoxLayout(pgTabSysGloble);
    sys->addWidget(new QLabel(QStringLiteral("关闭主面板时："), pgTabSysGloble));
    rbHide = new QRadioButton(QStringLiteral("最小化到系统托盘区，不退出程序"), pgTabSysGloble);
    rbHide->setObjectName(QStringLiteral("rbHide"));
    rbClose = new QRadioButton(QStringLiteral("退出程序"), pgTabSysGloble);
    rbClose->setObjectName(QStringLiteral("rbClose"));
    rbHide->setChecked(true);
    sys->addWidget(rbHide);
    sys->addWidget(rbClose);
    for (int i = 0; i < SysOptionSwitches().size(); ++i) {
        auto *box = new QCheckBox(SwitchCaptions.at(i), pgTabSysGloble);
        // The element name is the key for loading and saving; the object name only adds a prefix
        // to it.
        box->setObjectName(QStringLiteral("chkbx") + SysOptionSwitches().at(i));
        Switches.insert(SysOptionSwitches().at(i), box);
        sys->addWidget(box);
    }
    sys->addStretch(1);
    pgcOption->addTab(pgTabSysGloble, QStringLiteral("系统设置"));

    pgTabAuditSet = new QWidget;
    lstAudit = new QTreeWidget(pgTabAuditSet);
    lstAudit->setObjectName(QStringLiteral("lstAudit"));
    lstAudit->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("审核对象"), QStringLiteral("自动审核")});
    // The hidden column carries the sheet ID, which btnOkBaseClick reads back as text(0) of the
    // checked rows.
    lstAudit->setColumnHidden(0, true);
    lstAudit->setRootIsDecorated(false);
    (new QVBoxLayout(pgTabAuditSet))->addWidget(lstAudit);
    pgcOption->addTab(pgTabAuditSet, QStringLiteral("审核设置"));

    pgTabCusSet = strategyPage(0, QStringLiteral("pgTabCusSet"));
    pgcOption->addTab(pgTabCusSet, QStringLiteral("客户策略"));
    // Index 3 is where the strategies with the W prefix begin.
    pgTabWCusSet = strategyPage(3, QStringLiteral("pgTabWCusSet"));
    pgcOption->addTab(pgTabWCusSet, QStringLiteral("潜在客户策略"));

    cxTabSheet1 = new QWidget;
    auto *company = new QFormLayout(cxTabSheet1);
    for (int i = 0; i < CompanyFields().size(); ++i) {
        auto *edit = new QLineEdit(cxTabSheet1);
        edit->setObjectName(QStringLiteral("edt") + CompanyFields().at(i));
        Company.insert(CompanyFields().at(i), edit);
        company->addRow(CompanyCaptions.at(i), edit);
    }
    pgcOption->addTab(cxTabSheet1, QStringLiteral("本单位信息"));
    pgcOption->setCurrentIndex(0);

    LoadOptions();

    // Marks are set only by the user's changes, after the stored values are in the controls.
    for (QCheckBox *box : Switches)
        connect(box, &QCheckBox::toggled, this, [this] { SysChanged = true; });
    // textEdited reports typing only, unlike the toggled and valueChanged signals used for the
    // other controls, which also fire on changes made by code.
    for (QLineEdit *edit : Company)
        connect(edit, &QLineEdit::textEdited, this, [this] { SysChanged = true; });
    for (QRadioButton *rb : StrategyOn + StrategyOff)
        connect(rb, &QRadioButton::toggled, this, [this] { StrategyChanged = true; });
    for (QSpinBox *spin : StrategyNumber)
        connect(spin, &QSpinBox::valueChanged, this, [this] { StrategyChanged = true; });
    connect(lstAudit, &QTreeWidget::itemChanged, this, [this] { AuditChanged = true; });
    // Connected after the first tab was selected, so the audit query does not run while the dialog
    // opens.
    connect(pgcOption, &QTabWidget::currentChanged, this, [this](int) {
        if (pgcOption->currentWidget() == pgTabAuditSet)
            RunShowingErrors(this, [this] { LoadAuditObjects(); });
    });
}

// Builds three strategies starting at index first and appends their controls to the shared lists.
// The page for index 0 must be built before the one for index 3, or the lists would no longer line
// up with m_strategies.
QWidget *TfrmSysOption::strategyPage(int first, const QString &pageName)
{
    auto *page = new QWidget;
    page->setObjectName(pageName);
    auto *layout = new QVBoxLayout(page);
    for (int i = 0; i < 3; ++i) {
        const QString suffix = (first ? QStringLiteral("WCus") : QStringLiteral("Cus"));
        auto *group = new QGroupBox(QStringLiteral("策略%1").arg(i + 1), page);
        auto *form = new QFormLayout(group);
        auto *on = new QRadioButton(QStringLiteral("启用"), group);
        // Numbers run in pairs: on the page starting at 3, i = 1 gives rbWCus3 and rbWCus4, the
        // spin box cxEdtWCus2 and the strategy at index 4.
        on->setObjectName(QStringLiteral("rb%1%2").arg(suffix).arg(2 * i + 1));
        auto *off = new QRadioButton(QStringLiteral("停用"), group);
        off->setObjectName(QStringLiteral("rb%1%2").arg(suffix).arg(2 * i + 2));
        off->setChecked(true);
        // Keeps the two buttons of this strategy exclusive.
        auto *exclusive = new QButtonGroup(group);
        exclusive->addButton(on);
        exclusive->addButton(off);
        auto *spin = new QSpinBox(group);
        spin->setObjectName(QStringLiteral("cxEdt%1%2").arg(suffix).arg(i + 1));
        // The range is set before any value, since a spin box clamps to its range and the default
        // maximum is 99.
        spin->setRange(0, 99999);
        spin->setValue(m_strategies.at(first + i).DefaultNumber);
        auto *choice = new QHBoxLayout;
        choice->addWidget(on);
        choice->addWidget(off);
        form->addRow(StrategyCaptions.at(i), choice);
        form->addRow(QString(), spin);
        layout->addWidget(group);
        StrategyOn << on;
        StrategyOff << off;
        StrategyNumber << spin;
    }
    layout->addStretch(1);
    return page;
}

void TfrmSysOption::LoadOptions()
{
    // The close choice comes from the client's ini file, so it is applied even when the database
    // has no options row. A value other than 0 or 1 leaves the current choice.
    const int closeType = SessionServices()->AppIni().ReadInteger("AppOption", "CloseType", 0);
    if (closeType == 0)
        rbHide->setChecked(true);
    else if (closeType == 1)
        rbClose->setChecked(true);
    TSysOption option;
    if (!ReadSysOption(option))
        return;
    for (auto it = Switches.begin(); it != Switches.end(); ++it)
        it.value()->setChecked(option.Switches.value(it.key()));
    // The keys come from CompanyFields(), the same list that filled Company, so each lookup finds
    // its edit.
    for (auto it = option.Company.begin(); it != option.Company.end(); ++it)
        Company.value(it.key())->setText(it.value());
    if (!ReadCustomerOption(m_strategies))
        return;
    for (int i = 0; i < m_strategies.size(); ++i) {
        // Only the enabled case needs action, because strategyPage checked the off button.
        if (m_strategies.at(i).Enabled)
            StrategyOn.at(i)->setChecked(true);
        // Without a stored number the spin box keeps the default it was built with.
        if (m_strategies.at(i).HasNumber)
            StrategyNumber.at(i)->setValue(m_strategies.at(i).Number);
    }
}

void TfrmSysOption::LoadAuditObjects()
{
    // The list is read once, so returning to the tab keeps unsaved check marks.
    if (AuditLoaded)
        return;
    // Filling the list emits itemChanged, which would otherwise set AuditChanged without any
    // action by the user.
    const QSignalBlocker blocker(lstAudit);
    for (const TAuditObject &o : ReadAuditObjects()) {
        auto *item = new QTreeWidgetItem(lstAudit, {o.ID, o.Caption});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(2, o.AutoAudit ? Qt::Checked : Qt::Unchecked);
    }
    // Set only after a complete read; if the query raises, the next visit to the tab tries again.
    AuditLoaded = true;
}

void TfrmSysOption::btnOkBaseClick()
{
    // Taking the focus from a spin box makes it finish interpreting typed text before its value is
    // read.
    pgcOption->setFocus();
    // Written before the database groups, so the close choice stays stored even if one of them
    // fails.
    TIniFile &ini = SessionServices()->AppIni();
    if (rbHide->isChecked())
        ini.WriteInteger("AppOption", "CloseType", 0);
    else if (rbClose->isChecked())
        ini.WriteInteger("AppOption", "CloseType", 1);
    // AuditChanged is set by item changes alone, so the list has been loaded by then. That matters
    // because StoreAutoAudit clears each sheet whose ID is not passed.
    if (AuditChanged && !saveGroup(this, QStringLiteral("审核设置保存失败"), [this] {
            QStringList ids;
            for (int i = 0; i < lstAudit->topLevelItemCount(); ++i)
                if (lstAudit->topLevelItem(i)->checkState(2) == Qt::Checked)
                    ids << lstAudit->topLevelItem(i)->text(0);
            StoreAutoAudit(ids);
        }))
        return;
    // SysOption is stored as a whole document, so all switches and company fields are collected,
    // not just the edited ones.
    if (SysChanged && !saveGroup(this, QStringLiteral("系统设置保存失败"), [this] {
            TSysOption option;
            for (auto it = Switches.begin(); it != Switches.end(); ++it)
                option.Switches[it.key()] = it.value()->isChecked();
            for (auto it = Company.begin(); it != Company.end(); ++it)
                option.Company[it.key()] = it.value()->text();
            StoreSysConfig(QStringLiteral("SysOption"), SysOptionXml(option));
            QDomDocument refreshed;
            // Called after the store and inside saveGroup, so a TMhRegError raised here is also
            // reported as a failed save.
            SessionServices()->AppCache()->GetSysOption(true, refreshed);
        }))
        return;
    // When this group fails, the groups before it are already stored; their marks stay set, so the
    // next OK writes them again.
    if (StrategyChanged && !saveGroup(this, QStringLiteral("系统设置保存失败"), [this] {
            for (int i = 0; i < m_strategies.size(); ++i) {
                // The controls are the source on each attempt, so values left in m_strategies by a
                // failed save are simply overwritten. Numbers of disabled strategies are taken
                // too.
                m_strategies[i].Enabled = StrategyOn.at(i)->isChecked();
                m_strategies[i].Number = StrategyNumber.at(i)->value();
            }
            StoreSysConfig(QStringLiteral("CustomerOption"), CustomerOptionXml(m_strategies));
            QDomDocument refreshed;
            SessionServices()->AppCache()->GetCustomerOption(true, refreshed);
        }))
        return;
    accept();
}
