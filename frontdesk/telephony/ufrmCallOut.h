#pragma once

#include "CallOutThreadClasses.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

// "拨号": dials one of the current record's numbers through the telephony bridge. Each dial writes a
// "去电" call log row and starts a call-out; the dialog stays open until "退出".
class TfrmCallOut : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCallOut(QWidget *owner);
    ~TfrmCallOut() override;

    // One row of the number list: the telephone field's caption and the record's value; the first number
    // also goes into the dial box.
    void AddNumber(const QString &caption, const QString &number);

    // The record's module sheet caption and the record's caption text, as logged with each call.
    QString CustomerType;
    QLabel *lblCustomer;
    QLineEdit *TelNo;
    QTreeWidget *LstCustomer;
    QToolButton *SpeedButton1;
    QPushButton *btnExit;
    // Where the bridge takes call-outs.
    quint16 BridgePort = TCallOutThread::CallOutPort;

private:
    void Dial();
};
