/*
 * Declares a form with an information tab, a configuration tab and a checkable rule tree, built on
 * the loading, validating and saving hooks of TfrmCustomEdBase. It holds one TOrgRecord beside a
 * rule tree and an operations list, and a map that ties tree rows to rule nodes. Through the two
 * accessors callers can read the record and the modified flag but change neither.
 */
#pragma once

#include "mhExport.h"
#include "uOrgRecord.h"
#include "uRuleTree.h"
#include "ufrmCustomEdBase.h"

#include <QHash>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QTreeWidgetItem;
class TmhCkTreeList;

// The department editor: the row, its parent, managers and warehouses, and the rights of its default group
// ("部门配置"), all saved with the row in one transaction.
class MH_EXPORT TfrmEdOrg : public TfrmCustomEdBase
{
    Q_OBJECT
public:
    explicit TfrmEdOrg(QWidget *owner = nullptr);

    // Columns of cklstOpRule; the check images are drawn in the caption column.
    enum { colCaption = 0, colOpNames, colOpIds };

    QWidget *tabInfo = nullptr;
    QWidget *tabConfig = nullptr;
    TCustomEdCtrItemPnl *edtCode = nullptr;
    QLineEdit *edtCaption = nullptr;
    QLineEdit *btnEdtParentOrg = nullptr;
    QToolButton *btnParentOrg = nullptr;
    QLineEdit *btnEdtDepMgr = nullptr;
    QToolButton *btnDepMgr = nullptr;
    QLineEdit *btnEdtStorage = nullptr;
    QToolButton *btnStorage = nullptr;
    QPlainTextEdit *cxm1 = nullptr;
    QCheckBox *chkbxActived = nullptr;
    TmhCkTreeList *cklstOpRule = nullptr;

    // The reference belongs to the form and must not outlive it. m_org has to be set before the
    // call, because the pointer is dereferenced without a test.
    const TOrgRecord &Org() const { return *m_org; }
    bool RulesModified() const { return m_rulesModified; }

    void UpdateCaption() override;
    void AfterInit() override;
    void InitNewRecord() override;
    void ShowRecord() override;
    bool ValidateRecord() override;
    void BeforeNewPost() override;
    void BeforeUpdatePost() override;
    void AfterSave() override;

    void btnParentOrgPropertiesButtonClick();
    void btnDepMgrPropertiesButtonClick();
    void btnEdtStoragePropertiesButtonClick();
    void LstColOpNamesPropertiesButtonClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildRuleTree();
    void OnRuleChange(QTreeWidgetItem *item);
    void showNode(QTreeWidgetItem *item);
    void takeValues();
    void prepareSave();

    std::unique_ptr<TOrgRecord> m_org;
    TRuleTree m_tree;
    TOperations m_ops;
    // Keys and values are plain pointers that the map does not own: an entry is usable only while
    // both its row and its node still exist.
    QHash<QTreeWidgetItem *, TRuleNode *> m_nodes;
    bool m_rulesModified = false;
    bool m_treeBuilt = false;
};
