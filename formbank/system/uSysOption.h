#pragma once

#include "uDllfrmDlgBase.h"
#include "uSysOptions.h"

#include <QMap>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

// "系统选项": the administrator's switches, company information, customer strategies, automatic audit and
// the client's close choice. OK saves the groups that changed; a failed group keeps the dialog open.
class MH_EXPORT TfrmSysOption : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    explicit TfrmSysOption(QWidget *owner);

    QTabWidget *pgcOption;
    QWidget *pgTabSysGloble, *pgTabAuditSet, *pgTabCusSet, *pgTabWCusSet, *cxTabSheet1;
    QRadioButton *rbHide, *rbClose;
    QMap<QString, QCheckBox *> Switches; // by element name
    QMap<QString, QLineEdit *> Company;  // by element name
    QTreeWidget *lstAudit;
    // Per strategy, in the stored order: "启用", "停用" and the number.
    QList<QRadioButton *> StrategyOn, StrategyOff;
    QList<QSpinBox *> StrategyNumber;

    bool AuditChanged = false, SysChanged = false, StrategyChanged = false, AuditLoaded = false;

    void LoadOptions();
    void LoadAuditObjects();

protected:
    void btnOkBaseClick() override;

private:
    QWidget *strategyPage(int first, const QString &pageName);

    QList<TCustomerStrategy> m_strategies;
};
