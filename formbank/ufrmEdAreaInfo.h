#pragma once

#include "uAreaEditRows.h"
#include "uDllfrmDlgBase.h"

class QPushButton;
class QTableWidget;

// "区域省份城市": edits one level of the area lists. Names are edited in place, a province or city takes its
// parent from a list; deletions are done at once (after a question), the rest when "保存修改" is pressed.
class MH_EXPORT TfrmEdAreaInfo : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    TfrmEdAreaInfo(QWidget *owner, std::shared_ptr<IDBExec> exec);

    // Kind 0 areas, 1 provinces, 2 the cities of the province given.
    void Init(int kind, const QString &provinceName, const QString &provinceId);

    QTableWidget *grdInfo = nullptr; // columns: grdColInfo (name), grdColParent (parent)
    QPushButton *btnNew = nullptr;
    QPushButton *btnRename = nullptr;
    QPushButton *btnDel = nullptr;
    QPushButton *btnUP = nullptr;
    QPushButton *btnDown = nullptr;

protected:
    void btnOkBaseClick() override;

private:
    void showRows(int current);
    void btnNewClick();
    void btnRenameClick();
    void btnDelClick();
    void move(bool up);
    void changed();

    std::shared_ptr<IDBExec> m_exec;
    std::unique_ptr<TAreaEditRows> m_rows;
    bool m_showing = false;
};
