#pragma once

#include "mhExport.h"

#include "uDepChoice.h"
#include "uDllfrmDlgBase.h"

#include <QVariant>

class QCheckBox;
class QLabel;
class QTreeWidgetItem;
class TmhCkTreeList;

// "请选择部门": one department or several, among those the current user may query and those below them.
// Set Ids before showing to preselect; after OK read Ids, Names, ExtraValue (and for one department
// ChosenParentNo and ChosenTreeLevel).
class MH_EXPORT TfrmSelDep : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    TfrmSelDep(QWidget *owner, const QString &extraFieldName, bool multi);

    TmhCkTreeList *lstDep = nullptr;
    QLabel *lblNote = nullptr;
    QCheckBox *chkBxRecOrg = nullptr;

    QString Ids;
    QString Names;
    QString ChosenParentNo;
    int ChosenTreeLevel = 0;
    const QString ExtraFieldName;
    QVariant ExtraValue;

protected:
    void showEvent(QShowEvent *event) override;
    void btnOkBaseClick() override;

private:
    void LoadDeps();
    void checkedChange(QTreeWidgetItem *node);

    const bool m_multi;
    TDepChoice m_choice;
    QList<QTreeWidgetItem *> m_items;
    bool m_loaded = false;
    bool m_checking = false;
};

// Fills Tree with the nodes of Choice (name in column 0, then the hidden ID, ParentNo and TreeLevel) and
// returns the items in node order: in multiple mode the image index is the node's state, in single mode
// 1 for a selectable node and 0 for a locked one. Locked nodes are greyed.
MH_EXPORT QList<QTreeWidgetItem *> FillRightTree(TmhCkTreeList *tree, const TRightTree &choice, bool multi);
