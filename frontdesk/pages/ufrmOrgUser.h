#pragma once

#include "mhDataSet.h"
#include "ufrmRegMainPage.h"

#include <QString>

class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TDataSetModel;

// "部门人员": the department tree and the users of the clicked department and of all below it. New, edit and
// delete act on the control last entered; users are dragged onto a department to move them.
class TfrmOrgUser : public TfrmRegMainPage
{
    Q_OBJECT
public:
    explicit TfrmOrgUser(QWidget *owner = nullptr);

    static const QString OrgSheetId;
    static const QString UserSheetId;

    // Columns of lstOrg.
    enum { colID = 0, colParentID, colParentNo, colCaption, colActived, colComment, colStorageIDs,
           colStorageIDValues, colTreeLevel };

    QTreeWidget *lstOrg = nullptr;
    QTableView *gridTvUser = nullptr;

    void ApplyRights() override;
    void InitPage(const QDomElement &moduleNode, QObject *mainHandle) override;
    void RefreshPage() override;

    void BuildOrgTree(bool refresh, const QString &focusId);
    void lstOrgClick();
    void UpdateActions();
    // Dropping the grid's focused user on a department moves him there.
    void DropUserOn(QTreeWidgetItem *target);
    bool TreeIsLastEntered() const { return m_treeLast; }

    void actNewOrgExecute();
    void actEditOrgExecute();
    void actDelOrgExecute();
    void actNewUserExecute();
    void actEditUserExecute();
    void actDelUserExecute();
    void actRefashRcExecute();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString focusedUser(const char *field) const;
    void reloadUsers(bool all);

    TClientDataSet m_orgs;
    TClientDataSet m_users;
    TDataSetModel *m_model = nullptr;
    QString m_queryDeptIds;
    bool m_treeLast = true;
};
