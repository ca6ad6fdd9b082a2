#pragma once

#include "mhExport.h"
#include "uDllfrmDlgBase.h"
#include "uOpRuleGroup.h"
#include "uRuleTree.h"

#include <QHash>
#include <QString>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TmhCkTreeList;

// "权限组设置": one operation-right group, its rights per module and its members. A blank id makes a new
// group. The rights are stored on OK; members are added and removed at once.
class MH_EXPORT TfrmEdOpRule : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    TfrmEdOpRule(QWidget *owner, const QString &groupId);

    // Columns of lstMdOp; the check images are drawn in the caption column.
    enum { colCaption = 0, colOpNames, colScope, colOpIds, colDeptIds, colUserIds, colSheetId };

    QTabWidget *pgcMain = nullptr;
    QGroupBox *grpInfo = nullptr;
    QLineEdit *cxtxtName = nullptr;
    QLineEdit *btnDep = nullptr;
    QToolButton *btnDepButton = nullptr;
    QCheckBox *cxchckbxActived = nullptr;
    QCheckBox *cxchckbxCanModify = nullptr;
    QPlainTextEdit *cxmRemark = nullptr;
    QTreeWidget *lstUser = nullptr;
    QAction *actAddUser = nullptr;
    QAction *actRemoveUser = nullptr;
    TmhCkTreeList *lstMdOp = nullptr;
    QAction *actSetOpCtr = nullptr;
    QAction *actSetQueryCtr = nullptr;
    QPushButton *btnMaxRule = nullptr;
    QPushButton *btnClearRule = nullptr;

    const TOpRuleGroup &Group() const { return m_group; }
    bool MayEditRights() const { return m_mayEdit; }

    void btnDepPropertiesButtonClick();
    void btnMaxRuleClick();
    void btnClearRuleClick();
    void actSetOpCtrExecute();
    void actSetQueryCtrExecute();
    void actAddUserExecute();
    void actRemoveUserExecute();

protected:
    void showEvent(QShowEvent *event) override;
    void btnOkBaseClick() override;

private:
    void LoadGroup();
    void LockDepartmentGroup();
    void BuildModuleTree();
    void LoadMembers();
    void lstMdOpCheckedChange(QTreeWidgetItem *item);
    void showNode(QTreeWidgetItem *item);
    void showAllNodes();
    // The focused node marked ticked after a dialog set its cells; its ancestors follow.
    void tickFocused(QTreeWidgetItem *item);

    TOpRuleGroup m_group;
    TRuleTree m_tree;
    TOperations m_ops;
    QHash<QTreeWidgetItem *, TRuleNode *> m_nodes;
    bool m_mayEdit = true;
    bool m_shown = false;
};
