#pragma once

#include "mhExport.h"

#include "uDllfrmDlgBase.h"

#include <QStringList>

class QPushButton;
class QTreeWidget;

// An editor of an ordered list of texts, one row each, edited in place. "保存" has no action of its own:
// descendants store the list.
class MH_EXPORT TfrmEdStrItem : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    explicit TfrmEdStrItem(QWidget *owner);

    QStringList Items() const;
    void SetItems(const QStringList &items);

    QTreeWidget *tvOption = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnRename = nullptr;
    QPushButton *btnUP = nullptr;
    QPushButton *btnDown = nullptr;

protected:
    void btnOkBaseClick() override {}
    void btnNewClick();
    void btnRemoveClick();
    void btnRenameClick();
    void btnUPClick();
    void btnDownClick();

private:
    void move(bool up);
};
