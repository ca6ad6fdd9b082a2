/*
 * Moves files and byte streams to and from an FTP server, compressing them through mhstored on the
 * way, and shows the progress. File transfers go through a temporary file on the calling thread.
 * Stream transfers put their input in the m_ fields, let RunWorker run the matching Stream
 * function on a second thread inside a modal exec(), and read the result from the same fields
 * afterwards. These fields need no lock, because the form sets them before the thread starts and
 * reads them after wait(). Progress events from either thread reach the controls through
 * OnFormThread.
 */
#include "ufrmFtpProgress.h"
#include "ferryLog.h"
#include "mhStoredFile.h"
#include "umhInfo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>
#include <QVBoxLayout>

#include <limits>

namespace
{

// Progress counts are 64-bit and QProgressBar takes int, so a 3 GiB transfer gets a maximum of
// 2147483647 and the bar is full once the count passes that.
int barValue(qint64 value)
{
    return int(qBound(qint64(0), value, qint64(std::numeric_limits<int>::max())));
}

[[noreturn]] void fileFailed(const QFileDevice &file)
{
    throw TMhRegError(1, 2, QStringLiteral("文件读写失败[%1]：%2").arg(file.fileName(), file.errorString()));
}

} // namespace

TfrmFtpProgress::TfrmFtpProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("文档操作"));
    setFixedSize(404, 92);
    lbl1 = new QLabel(this);
    QFont bold = lbl1->font();
    bold.setBold(true);
    lbl1->setFont(bold);
    lbl2 = new QLabel(this);
    Pb1 = new QProgressBar(this);
    Pb1->setTextVisible(true);
    Pb1->setRange(0, 100);
    Pb1->setValue(0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbl1);
    layout->addWidget(lbl2);
    layout->addWidget(Pb1);

    idftpCtr.OnWorkBegin = [this](qint64 total) { idftpCtrWorkBegin(total); };
    idftpCtr.OnWork = [this](qint64 done) { idftpCtrWork(done); };
    idftpCtr.OnWorkEnd = [this] { idftpCtrWorkEnd(); };
}

TfrmFtpProgress::~TfrmFtpProgress()
{
    // The thread object exists only while RunWorker waits for it. The worker uses this form, so it
    // has to end before the members go. It only queues calls to the form, so waiting here can't
    // deadlock on them.
    if (idthrdMain) {
        idftpCtr.Abort();
        idthrdMain->wait();
    }
}

void TfrmFtpProgress::Connect(const QString &host, int port, const QString &userName, const QString &password)
{
    idftpCtr.Connect(host, port, userName, password);
}

bool TfrmFtpProgress::PutFile(const QString &localFile, QString &name, const QString &folder, int &size)
{
    // The operation kind stays as the last download or stream operation left it.
    QFile source(localFile);
    if (!source.open(QIODevice::ReadOnly))
        fileFailed(source);
    QTemporaryFile temp;
    if (!temp.open())
        fileFailed(temp);
    lbl1->setText(QStringLiteral("正在加密压缩文件"));
    lbl2->setText(localFile);
    Repaint();

    const qint64 length = source.size();
    size = int(qMin<qint64>(length, std::numeric_limits<int>::max()));
    if (length > mhstored::ChunkSize)
        show();
    SetBarMax(length);
    mhstored::encode(source, length, temp, [this](qint64 done, qint64) {
        if (done > 0)
            SetBarPosition(done);
        Repaint();
    });

    if (name.isEmpty())
        name = mhstored::newName();
    lbl1->setText(QStringLiteral("正在传输文件"));
    Repaint();
    // Writing left the position at the end; the upload has to start from the first byte.
    temp.seek(0);
    idftpCtr.Put(temp, mhstored::storedPath(folder, name));
    return true;
}

bool TfrmFtpProgress::GetFile(const QString &name, const QString &localFile, const QString &folder)
{
    // This kind keeps idftpCtrWorkBegin from resizing the bar, which is sized below from the
    // stored length.
    m_opKind = okFileDownload;
    const QString path = mhstored::storedPath(folder, name);
    const qint64 stored = idftpCtr.Size(path);
    if (stored == -1)
        return false;
    if (stored > mhstored::ChunkSize)
        show();
    QTemporaryFile temp;
    if (!temp.open())
        fileFailed(temp);
    lbl1->setText(QStringLiteral("正在传输文件"));
    lbl2->setText(localFile);
    SetBarMax(stored);
    Repaint();

    idftpCtr.Get(path, temp);
    lbl1->setText(QStringLiteral("正在解密文件"));
    Repaint();

    temp.seek(0);
    // The local file is replaced only by a complete, verified content.
    QSaveFile target(localFile);
    if (!target.open(QIODevice::WriteOnly))
        fileFailed(target);
    // The bar changes units here: the transfer counted stored bytes, decoding counts content
    // bytes. The first report, with done 0, brings the content length as the new maximum.
    mhstored::decode(temp, target, [this](qint64 done, qint64 total) {
        if (done == 0)
            SetBarMax(total);
        else
            SetBarPosition(done);
        Repaint();
    });
    if (!target.commit())
        fileFailed(target);
    return true;
}

std::optional<QByteArray> TfrmFtpProgress::GetStream(const QString &name, const QString &folder)
{
    // A failed query counts as a missing file: stored stays -1 and the caller gets nullopt without
    // a window.
    qint64 stored = -1;
    try {
        stored = idftpCtr.Size(mhstored::storedPath(folder, name));
    } catch (const std::exception &e) {
        qCDebug(lcFerry) << "get stream failed:" << e.what();
    }
    if (stored == -1)
        return std::nullopt;
    m_opKind = okStreamDownload;
    m_name = name;
    m_folder = folder;
    m_stream.clear();
    m_hasStream = false;
    SetBarMax(stored);
    RunWorker();
    std::optional<QByteArray> result;
    // m_hasStream tells an empty content, which is a valid result, from a failed or cancelled
    // transfer, which gives nullopt.
    if (m_hasStream)
        result = m_stream;
    m_stream.clear();
    return result;
}

bool TfrmFtpProgress::PutStream(const QByteArray &stream, QString &name, const QString &folder)
{
    m_opKind = okStreamUpload;
    m_name = name;
    m_folder = folder;
    m_stream = stream;
    m_success = false;
    Pb1->setRange(0, 0);
    RunWorker();
    name = m_name;
    m_stream.clear();
    return m_success;
}

bool TfrmFtpProgress::Delete(const QString &name, const QString &folder)
{
    try {
        idftpCtr.Delete(mhstored::storedPath(folder, name));
        return true;
    } catch (const std::exception &e) {
        qCDebug(lcFerry) << "delete failed:" << e.what();
        return false;
    }
}

bool TfrmFtpProgress::Exists(const QString &name, const QString &folder)
{
    return idftpCtr.Size(mhstored::storedPath(folder, name)) != -1;
}

void TfrmFtpProgress::reject()
{
    // Closing during a stream transfer cancels it; the worker closes the window when it has stopped.
    if (m_workerRunning) {
        idftpCtr.Abort();
        return;
    }
    QDialog::reject();
}

// Runs one stream transfer and returns when the worker has ended. m_workerRunning is set before
// the start, so reject() cancels from the first moment. The worker's closing call is queued, so it
// is handled inside exec() even if the transfer ends before exec() begins. wait() must follow, as
// the thread may still be finishing when the dialog closes, and a running QThread must not be
// destroyed.
void TfrmFtpProgress::RunWorker()
{
    idftpCtr.ClearAbort();
    m_workerRunning = true;
    idthrdMain.reset(QThread::create([this] { idthrdMainRun(); }));
    idthrdMain->start();
    exec();
    idthrdMain->wait();
    idthrdMain.reset();
    idftpCtr.ClearAbort();
}

void TfrmFtpProgress::idthrdMainRun()
{
    bool ok = false;
    // An exception leaving the thread function would end the program, so it becomes a log line and
    // a Rejected result.
    try {
        if (m_opKind == okStreamUpload)
            StreamUpload();
        else if (m_opKind == okStreamDownload)
            StreamDownload();
        ok = true;
    } catch (const std::exception &e) {
        qCDebug(lcFerry) << "stream transfer failed:" << e.what();
    }
    QMetaObject::invokeMethod(
        this,
        [this, ok] {
            m_workerRunning = false;
            done(ok ? QDialog::Accepted : QDialog::Rejected);
        },
        Qt::QueuedConnection);
}

void TfrmFtpProgress::StreamDownload()
{
    OnFormThread([this] { lbl1->setText(QStringLiteral("正在传输文件到")); });
    QByteArray stored;
    QBuffer target(&stored);
    target.open(QIODevice::WriteOnly);
    idftpCtr.Get(mhstored::storedPath(m_folder, m_name), target);
    OnFormThread([this] { SetStage(QStringLiteral("正在解密文件"), true); });
    // Both result fields are set only after the whole content was decoded, so a failure leaves no
    // partial result.
    m_stream = mhstored::decode(stored);
    m_hasStream = true;
}

void TfrmFtpProgress::StreamUpload()
{
    OnFormThread([this] { SetStage(QStringLiteral("正在加密压缩文件"), true); });
    QByteArray stored = mhstored::encode(m_stream);
    if (m_name.isEmpty())
        m_name = mhstored::newName();
    const QString path = mhstored::storedPath(m_folder, m_name);
    const qint64 total = stored.size();
    OnFormThread([this, total] {
        SetStage(QStringLiteral("正在传输文件"), false);
        SetBarMax(total);
    });
    QBuffer source(&stored);
    source.open(QIODevice::ReadOnly);
    idftpCtr.Put(source, path);
    m_success = true;
}

void TfrmFtpProgress::idftpCtrWorkBegin(qint64 total)
{
    OnFormThread([this, total] {
        if (m_opKind == okFileUpload)
            SetBarMax(total);
    });
}

void TfrmFtpProgress::idftpCtrWork(qint64 done)
{
    OnFormThread([this, done] { SetBarPosition(done); });
}

void TfrmFtpProgress::idftpCtrWorkEnd()
{
    OnFormThread([this] {
        Pb1->setRange(0, 100);
        Pb1->setValue(0);
    });
}

void TfrmFtpProgress::OnFormThread(std::function<void()> f)
{
    if (QThread::currentThread() == thread()) {
        f();
        Repaint();
    } else {
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    }
}

void TfrmFtpProgress::Repaint()
{
    // Paint and timers only: a click now could start another transfer on this busy connection.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmFtpProgress::SetStage(const QString &text, bool indeterminate)
{
    lbl1->setText(text);
    // A range of 0 to 0 is Qt's busy display. Leaving it needs a non-zero maximum, while a bar
    // that already has one keeps its range.
    if (indeterminate)
        Pb1->setRange(0, 0);
    else if (Pb1->maximum() == 0)
        Pb1->setRange(0, 100);
}

void TfrmFtpProgress::SetBarMax(qint64 max)
{
    Pb1->setRange(0, barValue(max));
    Pb1->setValue(0);
}

void TfrmFtpProgress::SetBarPosition(qint64 position)
{
    Pb1->setValue(barValue(position));
}
