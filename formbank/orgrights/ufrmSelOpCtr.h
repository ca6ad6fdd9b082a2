#pragma once

#include "mhExport.h"
#include "uDllfrmDlgBase.h"

#include <QString>

class TmhCkTreeList;
struct TRuleNode;

// "模块操作授权": the operations of one module to grant. Set the root caption, the available operation list
// (the module's OpCtr) and the preselected list before showing; after OK read the chosen ids and names.
class MH_EXPORT TfrmSelOpCtr : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    explicit TfrmSelOpCtr(QWidget *owner);

    QString RootCaption = QStringLiteral("全部");
    QString AvailableIds;
    QString SelectedIds;
    QString ChosenIds;
    QString ChosenNames;

    TmhCkTreeList *lstOpCtr = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void btnOkBaseClick() override;

private:
    void LoadOperations();
    bool m_loaded = false;
};

// The operations of the node's module chosen in the dialog into its cells; true on OK. A module without
// operations is told so.
MH_EXPORT bool ChooseOperations(QWidget *owner, TRuleNode &node);
