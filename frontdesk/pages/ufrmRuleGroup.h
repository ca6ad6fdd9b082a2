/*
 * Declares the right-group page, which keeps its loaded groups and department scope as members so
 * that the grid, the actions and the handlers all work on the same data.
 */
#pragma once

#include "mhDataSet.h"
#include "ufrmRegMainPage.h"

#include <QString>

class QFrame;
class QRadioButton;
class QSplitter;
class QTableView;
class QTreeWidget;
class TDataSetModel;

// "权限组": the right groups of every department within the user's scope, or of one chosen department;
// opened in formbank's right-group editor.
class TfrmRuleGroup : public TfrmRegMainPage
{
    Q_OBJECT
public:
    explicit TfrmRuleGroup(QWidget *owner = nullptr);

    QFrame *pnlShowType = nullptr;
    QRadioButton *rbAll = nullptr;
    QRadioButton *rbDep = nullptr;
    QTreeWidget *lstDep = nullptr;
    QTableView *gridTvGroup = nullptr;

    void ApplyRights() override;
    void InitPage(const QDomElement &moduleNode, QObject *mainHandle) override;
    void RefreshPage() override;

    void rbClick();
    void lstDepClick();
    void UpdateActions();
    void actNewExecute();
    void actEditExecute();
    void actDeleteExecute();
    void actRefashRcExecute();

    // Refers to the page's own data set, so the contents change with the next load.
    const TClientDataSet &Groups() const { return m_groups; }

private:
    QString focusedGroup(const char *field) const;
    void bindGroups(TClientDataSet groups);

    // m_model holds a pointer to this member; replace its contents only through bindGroups.
    TClientDataSet m_groups;
    TClientDataSet m_orgs;
    TDataSetModel *m_model = nullptr;
    QSplitter *m_splitter = nullptr;
    QString m_queryDeptIds;
    // Set once the department tree has been filled, so that later view switches do not fill it
    // again.
    bool m_treeBuilt = false;
};
