#pragma once

#include "mhExport.h"
#include "uChildPgChoice.h"
#include "uDllfrmDlgBase.h"

#include <QDomDocument>

class QPushButton;
class QTreeWidgetItem;
class TMdSheet;
class TmhCkTreeList;

// "从属分页设置": which child pages of a sheet the current user sees, and in which order. Ticking and
// moving rows happens in the tree; TChildPgChoice reads and stores the choice.
class MH_EXPORT TfrmSetChildPg : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    // The user's choice of Sheet's child pages; Setting is his stored choice, null for none.
    static TfrmSetChildPg *CreateForUser(QWidget *owner, const QDomDocument &setting, const TMdSheet &sheet);

    TmhCkTreeList *cklstChildPg;
    QPushButton *btnUp;
    QPushButton *btnDown;

    // The child rows in their order with their ticks.
    QList<TChildPgRow> Rows() const;

protected:
    void btnOkBaseClick() override;

private:
    TfrmSetChildPg(QWidget *owner, const TMdSheet &sheet);
    void move(int step);

    const TMdSheet &m_sheet;
    QTreeWidgetItem *m_root = nullptr;
};
