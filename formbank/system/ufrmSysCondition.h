#pragma once

#include "mhExport.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// "信息格式设置": the number of places and the display of every currency and every decimal field of every
// module sheet, applied to the database columns and the sheets' definitions.
class MH_EXPORT TfrmSysCondition : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSysCondition(QWidget *owner);

    QComboBox *cbbPlaces, *cbbPrefix, *cbbDoublePlaces;
    QCheckBox *cxchckbxKilobitSp, *cxchckbxDouKilobitSp;
    QPushButton *btnApply, *btnDouApply;
    QLabel *lblTxt;
    QProgressBar *cxprgrsbr1;

private:
    void apply(int dataType);
};
