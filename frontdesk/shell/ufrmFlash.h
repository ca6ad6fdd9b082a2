#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class QLabel;
class QTimer;
class TfrmMain;

// The splash dialog: half a second after it shows, its timer runs the start-up stages in order and
// closes it with OK; the main window then exists, hidden until the message loop shows it.
class TfrmFlash : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFlash(QWidget *owner = nullptr);
    ~TfrmFlash() override;

    QLabel *lblInfo;
    QTimer *tmr1;

    // The main window stage 2 made; owned by the caller from then on.
    TfrmMain *MainWindow() const { return m_main; }

    // The network adapter's address as 12 upper-case hexadecimal digits, empty when there is none.
    static QString AdapterAddress();
    void PostMacToNewsPage();

signals:
    void StageStarted(int stage, const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void tmr1Timer();

    TfrmMain *m_main = nullptr;
};
