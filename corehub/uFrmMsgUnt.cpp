/*
 * Shows one notice in a small window that slides up from below the screen's lower right corner.
 * ShowMsgUnt creates the form, SetUp fills it and marks a stored message as read, and showing it
 * starts the timer that moves it. A click on the text of a call notice posts a message to the
 * owner. The form deletes itself when closed.
 */
#include "uFrmMsgUnt.h"

#include "TCorehub.h"
#include "mhMessage.h"
#include "umhInfo.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

constexpr int WM_OPEN_MODULE = 1148;

// Without a primary screen the rectangle is empty, so the position sums still work.
QRect screenRect()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

} // namespace

TfrmMsgUnt::TfrmMsgUnt()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    // Needs a form created with new, as ShowMsgUnt does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("消息提示"));
    setFixedSize(228, 88);
    setFont(QFont(QStringLiteral("Tahoma")));
    lblMsg = new QLabel(QStringLiteral("系统消息："), this);
    // The text comes from another user's message: shown as sent, never as markup.
    lblMsg->setTextFormat(Qt::PlainText);
    lblMsg->setWordWrap(true);
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // QLabel has no click signal, so its mouse presses are caught in eventFilter.
    lblMsg->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblMsg);
    tmr1 = new QTimer(this);
    tmr1->setInterval(100);
    connect(tmr1, &QTimer::timeout, this, [this] { tmr1Timer(); });
}

void TfrmMsgUnt::SetUp(const QDomDocument &msg, QObject *owner)
{
    m_msg = msg;
    m_owner = owner;
    const QDomElement root = msg.documentElement();
    lblMsg->setText(root.attribute(QStringLiteral("MessagesStr")));
    // An absent type is an ordinary notice.
    const int type = root.attribute(QStringLiteral("MsgCommandType"), QStringLiteral("0")).toInt();
    // Types 0 and 16 leave the database alone; the others need a session.
    if (type != 0 && type != 16) {
        TSqlInfo sql(QStringLiteral("Update s_msg_system set IsRead = 1  where ID = :ID"));
        sql.GetParams()->Add(QStringLiteral(":ID"), root.attribute(QStringLiteral("aGuid")));
        TCorehub::Instance().SessionExec()->ExecSql(sql);
    }
}

void TfrmMsgUnt::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Positions are of the whole window, title bar and border included.
    const QRect screen = screenRect();
    move(screen.x() + screen.width() - frameGeometry().width() - 10, screen.y() + screen.height());
    tmr1->start();
}

void TfrmMsgUnt::tmr1Timer()
{
    const QRect screen = screenRect();
    // On a screen 1080 high with a window of 88 the rest is 962: twelve ticks lead from 1080 to
    // 960, and the thirteenth stops the timer.
    const int rest = screen.y() + screen.height() - frameGeometry().height() - 30;
    if (y() > rest)
        move(x(), y() - 10);
    else
        tmr1->stop();
}

void TfrmMsgUnt::lblMsgMouseDown()
{
    if (lblMsg->text().startsWith(QStringLiteral("来电提醒")) && m_owner)
        mhPostMessage(m_owner, WM_OPEN_MODULE, 23, 23);
}

bool TfrmMsgUnt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblMsg && event->type() == QEvent::MouseButtonPress)
        lblMsgMouseDown();
    // The press is passed on, not swallowed.
    return QWidget::eventFilter(watched, event);
}

void ShowMsgUnt(const QDomDocument &msg, QObject *owner)
{
    auto *form = new TfrmMsgUnt;
    // The form has no parent and is not yet shown, so if the update in SetUp throws, nothing else
    // would free it.
    try {
        form->SetUp(msg, owner);
    } catch (...) {
        delete form;
        throw;
    }
    form->show();
}
