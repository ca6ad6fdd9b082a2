#pragma once

#include "mhExport.h"

#include "uDllfrmDlgBase.h"
#include "uStorageChoice.h"

#include <QString>

class QTreeWidgetItem;
class TmhCkTreeList;

// "选择仓库": one warehouse or several from the warehouse tree, only those the current user may query (and
// those below them). Set SelectedIds before showing to preselect; after OK read the result.
class MH_EXPORT TfrmSelStroage : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    TfrmSelStroage(QWidget *owner, bool multiSelect);

    QString SelectedIds;
    QString SelectedNames;
    // Single choice only.
    QString ParentNo;
    int TreeLevel = 0;

    TmhCkTreeList *lstStorage = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void btnOkBaseClick() override;

private:
    void LoadStorages();
    int nodeOf(QTreeWidgetItem *item) const;

    const bool m_multiSelect;
    TStorageChoice m_choice;
    QList<QTreeWidgetItem *> m_items;
    bool m_loaded = false;
};
