#pragma once

#include "THPublicOp.h"
#include "mhExport.h"

#include <QDomDocument>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TmhMailBatchSend;

// The running senders keyed by mail task ID, in the order they were made.
using TMailSenderList = QList<QPair<QString, std::shared_ptr<TmhMailBatchSend>>>;

// One SMTP account of s_mailsvc; the password is already opened.
struct TMailSvcAccount {
    QString ID;
    QString Host;
    int Port = 25;
    QString UserName;
    QString Pwd;
};

// One mail task being sent: the stored HTML mail with its attachments and inline pictures, to every address
// of the task, over the task's mail servers in turn. Made by corehub's registry, shared with the form that
// starts it; the counters are read by the main thread while the worker sends.
class MH_EXPORT TmhMailBatchSend
{
public:
    using TFinishedEvent = std::function<void(TmhMailBatchSend *sender)>;

    // Reads the task, its addresses, servers and mail and fetches the files; raises 601, 602 or 603.
    TmhMailBatchSend(TMailSenderList *ownerList, const QString &taskId);
    ~TmhMailBatchSend();

    TmhMailBatchSend(const TmhMailBatchSend &) = delete;
    TmhMailBatchSend &operator=(const TmhMailBatchSend &) = delete;

    const QString &HtmlBody() const { return m_htmlBody; }
    const QDomDocument &Addresses() const { return m_addresses; }
    QString CurrNodeName() const;
    const QStringList &Attachments() const { return m_attachments; }
    const QStringList &InlineImages() const { return m_inlineImages; }
    const QString &Subject() const { return m_subject; }
    const QString &TaskID() const { return m_taskId; }
    const QString &TaskName() const { return m_taskName; }
    const QString &TaskRemark() const { return m_taskRemark; }
    int ProcessedCount() const { return m_processed.load(); }
    int FailedCount() const { return m_failed.load(); }
    int SentCount() const { return m_sent.load(); }
    THPublicOp *Worker() const { return m_worker; }

    void SetOnFinished(TFinishedEvent event) { m_onFinished = std::move(event); }

    // Pausing is cooperative, as a thread cannot be suspended from outside: the worker stops before its
    // next address and waits there until Resume. WaitSuspended waits up to Ms for it to get there.
    void Pause();
    void Resume();
    bool Suspended() const;
    bool WaitSuspended(int ms);

    // Walks the servers from the current one on and keeps the first that connects and authenticates.
    bool ConnectSmtpAccount();
    // The account ConnectSmtpAccount settled on.
    const TMailSvcAccount *CurrentAccount() const;

    // The worker's body and the main thread's end handler.
    void SendMailTaskBody();
    void FinishMailTask();

private:
    friend MH_EXPORT void StartMailSend(TmhMailBatchSend *sender);

    void setCurrNodeName(const QString &name);
    void waitWhilePaused();
    void loadServers(const QString &svcListIds);
    void fetchFiles(const QString &mailId);
    // This task's own folder under the temporary folder, so tasks never send each other's files.
    QString taskTempDir() const;

    QString m_htmlBody;
    QDomDocument m_addresses;
    mutable QMutex m_nodeLock;
    QString m_currNodeName;
    QStringList m_attachments;
    QStringList m_inlineImages;
    QString m_svcListIds;
    QString m_subject;
    TFinishedEvent m_onFinished;
    QPointer<THPublicOp> m_worker;
    // A sender runs once; the task goes on with a new sender, which reads the resume point.
    bool m_started = false;
    std::atomic<int> m_processed{0};
    std::atomic<int> m_failed{0};
    std::atomic<int> m_sent{0};
    QString m_taskId;
    QString m_taskName;
    QString m_taskRemark;
    TMailSenderList *m_ownerList = nullptr;
    std::vector<TMailSvcAccount> m_servers;
    int m_serverIndex = 0;
    mutable QMutex m_pauseLock;
    QWaitCondition m_pauseChanged;
    bool m_paused = false;
    bool m_waiting = false;
    // Why the body stopped; empty when it ran to the end.
    QString m_abortText;
};

// Starts the sending on a new worker thread; FinishMailTask runs on the main thread when it ends.
MH_EXPORT void StartMailSend(TmhMailBatchSend *sender);

// The number of recipients of the task.
MH_EXPORT int GetMailRecipientCount(TmhMailBatchSend *sender);

// Fetches every stored file of the mail into the temporary folder under its ID; raises TMhRegError naming
// the file when the store cannot be reached or a file cannot be fetched.
MH_EXPORT void LoadMailAttachments(const QString &mailId);

// The HTML with every "<IMG" tag pointing at its inline part ("cid:" + source).
MH_EXPORT QString RewriteInlineImages(const QString &html);

// The temporary folder the files of a mail are fetched into.
MH_EXPORT QString MailTempDir();

