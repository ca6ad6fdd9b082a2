#pragma once

#include "mhExport.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class TMdSheet;

// The columns of a sheet's table, to add one of them to the sheet as a main-table field.
class MH_EXPORT TfrmNewMstFtByDb : public QDialog
{
    Q_OBJECT
public:
    TfrmNewMstFtByDb(QWidget *owner, TMdSheet &sheet);

    QListWidget *lstColumns;
    QPushButton *btnOkBase;

private:
    void btnOkBaseClick();

    TMdSheet &m_sheet;
};
