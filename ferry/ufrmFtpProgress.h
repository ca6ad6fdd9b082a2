#pragma once

#include "TFtpConnection.h"
#include "mhExport.h"

#include <QByteArray>
#include <QDialog>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QThread;

// The transfer window of a file handle with progress display: a stage text, the file path and a bar.
// File transfers run on the calling thread and show the window (modeless) when they move more than
// mhstored::ChunkSize bytes; once shown it stays until the form is destroyed. Stream transfers run on a
// worker thread while the window is shown modally; closing it then cancels the transfer, and the window
// closes when the worker has stopped. Only the form's thread touches its controls.
class MH_EXPORT TfrmFtpProgress : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmFtpProgress(QWidget *parent = nullptr);
    ~TfrmFtpProgress() override;

    // A failed log-in is not reported; the operations fail then.
    void Connect(const QString &host, int port, const QString &userName, const QString &password);

    bool PutFile(const QString &localFile, QString &name, const QString &folder, int &size);
    bool PutStream(const QByteArray &stream, QString &name, const QString &folder);
    bool GetFile(const QString &name, const QString &localFile, const QString &folder);
    std::optional<QByteArray> GetStream(const QString &name, const QString &folder);
    // False on any error, a missing file included.
    bool Delete(const QString &name, const QString &folder);
    bool Exists(const QString &name, const QString &folder);

    QLabel *lbl1;
    QLabel *lbl2;
    QProgressBar *Pb1;

public slots:
    void reject() override;

private:
    // Operation kinds; the transfer-begin event sizes the bar only for file uploads.
    enum : quint8 { okFileUpload = 0, okStreamUpload = 1, okFileDownload = 2, okStreamDownload = 3 };

    void idftpCtrWorkBegin(qint64 total);
    void idftpCtrWork(qint64 done);
    void idftpCtrWorkEnd();
    void idthrdMainRun();
    void RunWorker();
    void StreamDownload();
    void StreamUpload();

    // Runs F on the form's thread: at once (and lets the window repaint) on that thread, queued from
    // the worker.
    void OnFormThread(std::function<void()> f);
    void Repaint();
    void SetStage(const QString &text, bool indeterminate);
    void SetBarMax(qint64 max);
    void SetBarPosition(qint64 position);

    TFtpConnection idftpCtr;
    std::unique_ptr<QThread> idthrdMain;
    bool m_workerRunning = false;
    quint8 m_opKind = okFileUpload;
    QString m_name;
    QString m_folder;
    QByteArray m_stream;
    bool m_hasStream = false;
    bool m_success = false;
};
