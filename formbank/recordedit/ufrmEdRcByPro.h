#pragma once

#include "ufrmCustomEdBase.h"

#include <QHash>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// The record form with the properties every business record carries: owner, read-only flag, who may see
// it, its record group, creator and last modifier, the related master record, and the history of owner
// changes. A user who may only look at the record gets no save action, and a save is refused again when
// it is attempted anyway.
class MH_EXPORT TfrmEdRcByPro : public TfrmCustomEdBase
{
    Q_OBJECT
public:
    explicit TfrmEdRcByPro(QWidget *owner = nullptr);
    ~TfrmEdRcByPro() override;

    void UpdateCaption() override;
    void AfterInit() override;
    void ShowRecord() override;
    void BeforeNewPost() override;
    void BeforeUpdatePost() override;
    void AfterSave() override;
    void MergeDefaultValues() override;
    void CanSave(bool &allowed) override;

    // --- designed controls ---
    QWidget *pgTabSysPro = nullptr;
    QFrame *pnlRlt = nullptr;
    QGroupBox *cxgrpbxRlt = nullptr;
    QComboBox *cbbRltObjPro = nullptr;
    QLineEdit *btnRltRcPro = nullptr;
    QFrame *pnlPro = nullptr;
    QGroupBox *cxgrpbxRcPro = nullptr;
    QLineEdit *btnEdtOwnerUser = nullptr;
    QCheckBox *cxchckbxReadOnly = nullptr;
    QLineEdit *cxpdtEdtGroup = nullptr;
    QTreeWidget *tvGroup = nullptr;
    QLineEdit *cxedtCreateUser = nullptr;
    QLineEdit *cxdtEdtCreateDate = nullptr;
    QLineEdit *cxedtModifyUser = nullptr;
    QLineEdit *cxdtEdtModifyDate = nullptr;
    QGroupBox *cxgrpbxRcRule = nullptr;
    QRadioButton *rbPrive = nullptr;
    QRadioButton *rbLimit = nullptr;
    QRadioButton *rbDepPublic = nullptr;
    QRadioButton *rbPublic = nullptr;
    QButtonGroup *RcRuleGroup = nullptr;
    QWidget *pgTabUserChange = nullptr;
    QTreeWidget *lstUsChange = nullptr;

    // --- state ---
    QString RltSheetID;
    QString RltRecordID;
    int CurrentRcRule = 2;
    quint8 UseRltPanel = 0;
    QString GroupID;
    QHash<QString, QTreeWidgetItem *> GroupNodes;
    quint8 GroupsLoaded = 0;
    quint8 UserChangesLoaded = 0;
    QString OwnerOrg;
    QString OwnerOrgName;
    QString OwnerUser;
    quint8 ReadOnlyMode = 0;
    quint8 RcRltType = 0;

    // --- handlers ---
    void pgTabUserChangeShow();
    void btnEdtOwnerUserPropertiesButtonClick();
    void btnRltRcPropertiesButtonClick();
    void CbbRltMSPropertiesChange();
    void tvGroupDblClick(QTreeWidgetItem *item);
    void rbRcRuleClick(int rule);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CollectProperties();
    void FillRltSheets();
    void loadGroups();
    void addGroupNodes(const QDomElement &parent, QTreeWidgetItem *into);
    void selectGroup(const QString &id);
    void showGroupPopup();
    bool groupsPublic() const;
    bool readOnlyNow(const TClientDataSet &row) const;
    QString serverTime() const;
    bool isInitValue(const char *name) const;

    QFrame *m_groupPopup = nullptr;
};
