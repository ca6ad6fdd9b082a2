/*
 * Puts a short text under an editor in a tool-tip window and takes it away again after a pause.
 * ShowHint fills, sizes, places and shows the label and then starts the timer; its timeout runs
 * HideHint, which hides the label and stops the timer, so the repeating QTimer fires once per
 * hint.
 */
#include "THintControl.h"

#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace
{

// The hint-hide pause of the original's application object.
constexpr int HintHidePause = 2500;

} // namespace

// The label has no parent widget, so m_window must own it; the timer is a child of this object.
THintControl::THintControl(QObject *owner)
    : QObject(owner), m_window(std::make_unique<QLabel>(nullptr, Qt::ToolTip)), m_timer(new QTimer(this))
{
    m_window->setPalette(QToolTip::palette());
    m_window->setFont(QToolTip::font());
    m_window->setBackgroundRole(QPalette::ToolTipBase);
    m_window->setForegroundRole(QPalette::ToolTipText);
    m_window->setAutoFillBackground(true);
    m_window->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_window->setMargin(2);
    m_timer->setInterval(HintHidePause);
    connect(m_timer, &QTimer::timeout, this, &THintControl::HideHint);
}

THintControl::~THintControl() = default;

void THintControl::ShowHint(const QString &text, QWidget *editor)
{
    if (text.isEmpty()) {
        m_window->hide();
        return;
    }
    if (m_window->isVisible() && m_window->text() == text)
        return;
    if (!editor)
        return;
    m_window->setText(text);
    if (const QScreen *screen = editor->screen())
        m_window->setMaximumWidth(screen->geometry().width());
    m_window->adjustSize();
    m_window->move(editor->mapToGlobal(QPoint(0, editor->height())));
    m_window->show();
    m_timer->start();
}

void THintControl::HideHint()
{
    m_timer->stop();
    m_window->hide();
}
