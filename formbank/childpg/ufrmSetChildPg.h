#pragma once

#include "mhExport.h"
#include "uChildPgChoice.h"
#include "uDllfrmDlgBase.h"

#include <QDomDocument>
#include <QHash>

class QComboBox;
class QPushButton;
class QTreeWidgetItem;
class TMdSheet;
class TmhCkTreeList;

// "从属分页设置": which child pages of a sheet the current user sees, and in which order (user mode), or
// which sheets are the sheet's child pages and how their records are tied to it (design mode). Ticking,
// moving and choosing happen in the tree; TChildPgChoice reads and stores the result.
class MH_EXPORT TfrmSetChildPg : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    // The user's choice of Sheet's child pages; Setting is his stored choice, null for none.
    static TfrmSetChildPg *CreateForUser(QWidget *owner, const QDomDocument &setting, const TMdSheet &sheet);
    // The relations of Sheet in s_mdsheet_rlt.
    static TfrmSetChildPg *CreateForSheet(QWidget *owner, const TMdSheet &sheet);

    TmhCkTreeList *cklstChildPg;
    QPushButton *btnUp;
    QPushButton *btnDown;

    // The child rows in their order with their ticks (and, in design mode, their relation columns).
    QList<TChildPgRow> Rows() const;
    // Design mode: the type and key-field boxes of a child row.
    QComboBox *TypeBox(QTreeWidgetItem *item) const;
    QComboBox *KeyBox(QTreeWidgetItem *item) const;

protected:
    void btnOkBaseClick() override;

private:
    TfrmSetChildPg(QWidget *owner, const TMdSheet &sheet);
    void move(int step);
    QTreeWidgetItem *addRow(const TChildPgRow &row);
    // The choice boxes of a design row, made again after the row moved.
    void makeChoiceBoxes(QTreeWidgetItem *item);

    const TMdSheet &m_sheet;
    QTreeWidgetItem *m_root = nullptr;
    bool m_userMode = true;
    QHash<QTreeWidgetItem *, TChildPgRow> m_relations;
};
