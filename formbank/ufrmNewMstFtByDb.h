#pragma once

#include "mhExport.h"

#include "uDllfrmDlgBase.h"

class QListWidget;
class TMdSheet;

// The columns of a sheet's table, to add one of them to the sheet as a main-table field.
class MH_EXPORT TfrmNewMstFtByDb : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    TfrmNewMstFtByDb(QWidget *owner, TMdSheet &sheet);

    QListWidget *lstColumns;

protected:
    void btnOkBaseClick() override;

private:
    TMdSheet &m_sheet;
};
