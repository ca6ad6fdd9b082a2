#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

// The notice popup: an always-on-top box that slides up at the bottom right of the screen and shows one
// notice (root "UdpMsg"). It frees itself when closed.
class MH_EXPORT TfrmMsgUnt : public QWidget
{
public:
    TfrmMsgUnt();

    // Shows the notice's text; a stored system message (MsgCommandType other than 0 and 16) is marked read.
    void SetUp(const QDomDocument &msg, QObject *owner);

    // One step of the slide; stops the timer once the form rests 30 pixels above the bottom edge.
    void tmr1Timer();
    // A click on an incoming-call notice asks the owner to open the caller's record.
    void lblMsgMouseDown();

    QLabel *lblMsg = nullptr;
    QTimer *tmr1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDomDocument m_msg;
    QPointer<QObject> m_owner;
};

// A new popup showing the notice.
MH_EXPORT void ShowMsgUnt(const QDomDocument &msg, QObject *owner);
