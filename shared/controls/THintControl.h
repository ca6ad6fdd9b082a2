#pragma once

#include "mhExport.h"

#include <QObject>
#include <memory>

class QLabel;
class QTimer;
class QWidget;

// Shows a hint window under an editor for a while, to point at a missing input.
class MH_EXPORT THintControl : public QObject
{
    Q_OBJECT
public:
    explicit THintControl(QObject *owner = nullptr);
    ~THintControl() override;

    // An empty text hides the hint; the text already shown leaves it (and its timer) alone.
    void ShowHint(const QString &text, QWidget *editor);
    void HideHint();

    QLabel *HintWindow() const { return m_window.get(); }
    // Runs for the hint-hide pause once a hint is shown.
    QTimer *HideTimer() const { return m_timer; }

private:
    std::unique_ptr<QLabel> m_window;
    QTimer *m_timer;
};
