/*
 * Sends the mail of one task to its addresses over SMTP with libcurl and writes the result to the
 * task row. The constructor loads addresses, servers, files and mail text, and raises when
 * something the run needs is missing. StartMailSend then runs SendMailTaskBody on a worker thread,
 * one message per address element, and FinishMailTask follows in the application object's thread.
 * Pausing works through one lock and condition shared with the worker; the current node name has a
 * lock of its own. After an early stop that name stays in the row, and a new sender for the task
 * goes on from it.
 */
#include "TmhMailBatchSend.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "THPublicOp.h"
#include "mhAppHome.h"
#include "mhDataSet.h"
#include "mhFormat.h"
#include "mhGbk.h"
#include "mhOpenDataSet.h"
#include "umhDocRoutines.h"
#include "umhInfo.h"
#include "umhMailSecret.h"
#include "umhScramble.h"
#include "umhUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QUuid>
#include <curl/curl.h>

Q_LOGGING_CATEGORY(lcMail, "mh.shared.mail", QtWarningMsg)

namespace
{

const QString NoMailText = QStringLiteral("没有指定邮件");
const QString NoAddressText = QStringLiteral("没有指定邮件列表");
const QString NoServerText = QStringLiteral("没有有效的邮件发送服务器");
const QString StoreFolder = QStringLiteral("MailAtt\\");

// Text that goes into a mail header line must not be able to start another header.
bool safeHeaderText(const QString &text)
{
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}

bool safeAddress(const QString &addr)
{
    // The address is placed between angle brackets in the envelope and in the To line, so
    // characters that would end or divide it there are refused. Whether it looks like a mail
    // address is not checked.
    static const QString bad = QStringLiteral("\r\n<>\",; ");
    if (addr.isEmpty())
        return false;
    for (const QChar c : addr)
        if (bad.contains(c) || c.unicode() < 0x20)
            return false;
    return true;
}

QByteArray encodedWord(const QString &text)
{
    // Base64 turns a line break in the text into ordinary letters, which is why the subject needs
    // no separate check for one.
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

QByteArray smtpUrl(const TMailSvcAccount &a)
{
    return QStringLiteral("smtp://%1:%2").arg(a.Host).arg(a.Port).toUtf8();
}

// Options shared by the login test and the real send, so both reach the server in the same way.
// libcurl copies these strings.
void setAccount(CURL *c, const TMailSvcAccount &a, const QByteArray &url, const QByteArray &user,
                const QByteArray &pwd)
{
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    // A server that stops answering must not hold the task for ever.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    // Together with the next option: less than 1 byte a second over 60 seconds ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    // Keeps libcurl from using signals for its timeouts, which a program with several threads must
    // avoid.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Use TLS when the server offers it; accounts without it still work on the local network.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    // An account without a password is a relay that takes mail without logging in.
    if (!a.Pwd.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, pwd.constData());
    }
}

// Greeting, EHLO and authentication only.
bool connectAndLogin(const TMailSvcAccount &a)
{
    CURL *c = curl_easy_init();
    if (!c)
        return false;
    const QByteArray url = smtpUrl(a), user = a.UserName.toUtf8(), pwd = a.Pwd.toUtf8();
    setAccount(c, a, url, user, pwd);
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    const CURLcode rc = curl_easy_perform(c);
    // The tested connection ends with its handle; sendOne opens a new one and logs in again for
    // its message.
    curl_easy_cleanup(c);
    if (rc != CURLE_OK)
        qCInfo(lcMail) << "mail server" << a.Host << a.Port << "refused:" << curl_easy_strerror(rc);
    return rc == CURLE_OK;
}

// Both flags false means the address was refused here or the attempt failed without an error
// reply. replyError is what makes the caller test the server again.
struct TSendOutcome {
    bool ok = false;
    bool replyError = false;
};

// What stays the same for all messages of a run; the recipient's name and address are passed
// separately.
struct TMailContent {
    QString subject;
    QString html;
    QStringList attachments;                // full paths of files that exist
    QList<QPair<QString, QString>> inlines; // ID, full path
};

TSendOutcome sendOne(const TMailSvcAccount &a, const TMailContent &m, const QString &name,
                     const QString &addr)
{
    TSendOutcome out;
    // Leaves before any connection is made, so a bad address counts as one failure and does not
    // cast doubt on the server.
    if (!safeAddress(addr) || !safeHeaderText(name))
        return out;
    CURL *c = curl_easy_init();
    if (!c)
        return out;
    const QByteArray url = smtpUrl(a), user = a.UserName.toUtf8(), pwd = a.Pwd.toUtf8();
    setAccount(c, a, url, user, pwd);
    // The account's user name doubles as the sender's address.
    const QByteArray from = "<" + user + ">";
    const QByteArray rcpt = "<" + addr.toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_slist *rcpts = curl_slist_append(nullptr, rcpt.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpts);

    const QByteArray host = a.Host.toUtf8().isEmpty() ? QByteArray("localhost") : a.Host.toUtf8();
    // The display name is left out when it is empty, giving "To: <a@b>". A new GUID in each
    // Message-ID keeps the copies sent to different people apart.
    const QByteArray headerLines[] = {
        "Subject: " + encodedWord(m.subject),
        "From: " + encodedWord(a.UserName) + " " + from,
        "To: " + (name.isEmpty() ? QByteArray() : encodedWord(name) + " ") + rcpt,
        "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" + host + ">",
        "X-Priority: 3",
    };
    curl_slist *headers = nullptr;
    // The list copies each string, so the header array is not needed after this loop.
    for (const QByteArray &h : headerLines)
        headers = curl_slist_append(headers, h.constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    curl_mime *mime = curl_mime_init(c);
    // The body goes out as base64 GBK: 8-bit text labelled 7bit gets mangled by relays.
    const QByteArray body = mhgbk::encode(m.html);
    curl_mimepart *part = curl_mime_addpart(mime);
    curl_mime_data(part, body.constData(), size_t(body.size()));
    curl_mime_type(part, "text/html; charset=GBK");
    curl_mime_encoder(part, "base64");
    std::vector<QByteArray> keep;
    for (const QString &path : m.attachments) {
        keep.push_back(QFile::encodeName(path));
        part = curl_mime_addpart(mime);
        curl_mime_filedata(part, keep.back().constData());
        curl_mime_encoder(part, "base64");
    }
    static const QMimeDatabase mimeDb;
    std::vector<curl_slist *> partHeaders;
    for (const auto &img : m.inlines) {
        keep.push_back(QFile::encodeName(img.second));
        part = curl_mime_addpart(mime);
        curl_mime_filedata(part, keep.back().constData());
        // Naming a local file also sets the part's file name; null removes it, so an inline image
        // is not announced under its local name.
        curl_mime_filename(part, nullptr);
        // The local copy is named after the ID, which need not have an extension, so the type is
        // read from the content. Anything not recognised as an image is labelled JPEG.
        const QString type = mimeDb.mimeTypeForFile(img.second, QMimeDatabase::MatchContent).name();
        keep.push_back(type.startsWith(QLatin1String("image/")) ? type.toLatin1() : QByteArray("image/jpeg"));
        curl_mime_type(part, keep.back().constData());
        curl_mime_encoder(part, "base64");
        // This must be the same ID that the body names after "cid:", or the mail program cannot
        // match image and text.
        curl_slist *ph = curl_slist_append(nullptr, ("Content-ID: <" + img.first.toUtf8() + ">").constData());
        ph = curl_slist_append(ph, "Content-Disposition: inline");
        // The 1 passes ownership of the list to the part, so it is released with the mime
        // structure and must not be freed here.
        curl_mime_headers(part, ph, 1);
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);

    const CURLcode rc = curl_easy_perform(c);
    out.ok = rc == CURLE_OK;
    if (!out.ok) {
        long code = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
        // A last reply below 400, or none at all as when no connection came about, leaves this
        // false.
        out.replyError = code >= 400;
        qCInfo(lcMail) << "mail to" << addr << "failed:" << curl_easy_strerror(rc) << code;
    }
    // The handle refers to the mime structure and both lists without copying them, so they can be
    // released only after the transfer is over.
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_slist_free_all(rcpts);
    curl_easy_cleanup(c);
    return out;
}

} // namespace

QString MailTempDir()
{
    QString dir = mhhome::homePath(QStringLiteral("TempDoc"));
    QDir().mkpath(dir);
    return dir + QLatin1Char('/');
}

namespace
{

// The last path component of a stored name, or nothing for a name that names no file.
QString localFileName(const QString &stored)
{
    // Backslashes are turned first so that both path styles are cut alike: "a\b.txt" gives
    // "b.txt", and "a\.." gives nothing.
    const QString name = QFileInfo(QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    return name == QLatin1String(".") || name == QLatin1String("..") ? QString() : name;
}

std::shared_ptr<IFileHandle> mailStore(bool showProgress)
{
    std::shared_ptr<IFileHandle> store;
    GetFileHandler(showProgress, store);
    if (!store)
        throw TMhRegError(1, 0, QStringLiteral("无法连接文件服务器，邮件附件不能取得"));
    return store;
}

// Fetched afresh: a mail must not go out without one of its files, nor with an older file of that name.
void fetchMailFile(IFileHandle &store, const QString &id, const QString &localPath, const QString &shownName)
{
    // A stored name without a usable last part makes a path ending in "/". It is refused here,
    // before the removal below could be pointed at the folder.
    if (QFileInfo(localPath).fileName().isEmpty())
        throw TMhRegError(1, 0, QStringLiteral("邮件附件[%1]的文件名无效").arg(shownName));
    QFile::remove(localPath);
    if (!store.GetFile(id, localPath, StoreFolder))
        throw TMhRegError(1, 0, QStringLiteral("邮件附件[%1]无法取得").arg(shownName));
}

} // namespace

// A folder for each task keeps files of the same name from different tasks apart. The name "task"
// stands in when the ID yields no folder name.
QString TmhMailBatchSend::taskTempDir() const
{
    QString folder = localFileName(m_taskId);
    if (folder.isEmpty())
        folder = QStringLiteral("task");
    const QString dir = MailTempDir() + folder;
    QDir().mkpath(dir);
    return dir + QLatin1Char('/');
}

// Points images at the attached parts: <IMG src="A1"> becomes <IMG src="cid:A1" alt="A1" name =
// "A1" >. The match is case-sensitive, and the tag is built anew, so its other attributes are not
// carried over. Text already written to the result is not scanned again.
QString RewriteInlineImages(const QString &html)
{
    static const QString tag = QStringLiteral("<IMG");
    static const QString src = QStringLiteral("src=\"");
    QString rest = html;
    QString result;
    int at;
    while ((at = rest.indexOf(tag)) >= 0) {
        result += rest.left(at);
        rest = rest.mid(at);
        const int end = rest.indexOf(QLatin1Char('>'));
        // A tag that is not closed takes in the rest of the text, which also ends the loop.
        const QString old = end < 0 ? rest : rest.left(end + 1);
        QString value;
        const int s = old.indexOf(src);
        if (s >= 0) {
            const int e = old.indexOf(QLatin1Char('"'), s + src.size());
            value = e < 0 ? old.mid(s + src.size()) : old.mid(s + src.size(), e - s - src.size());
        }
        const QString fileName =
            QFileInfo(QString(value).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        // Both values go in with one arg call, so a percent sign in the first is not mistaken for
        // a placeholder of the second.
        result += QStringLiteral("<IMG src=\"cid:%1\" alt=\"%2\" name = \"%2\" >").arg(value, fileName);
        rest = rest.mid(old.size());
    }
    return result + rest;
}

// Loads all the run needs and raises 601 without a mail, 602 without addresses and 603 without a
// server that accepts a login. Files are fetched after these checks, so a task that cannot be sent
// transfers none.
TmhMailBatchSend::TmhMailBatchSend(TMailSenderList *ownerList, const QString &taskId)
    : m_taskId(taskId), m_ownerList(ownerList)
{
    const QString idParam = QStringLiteral(":ID");
    TClientDataSet task =
        OpenDataSet(*SessionServices()->DbExec(), QStringLiteral("Select * from s_mailtask where ID = :ID"),
                    {{idParam, taskId}});
    m_taskName = task.AsString(QStringLiteral("Name"));
    m_taskRemark = task.AsString(QStringLiteral("Remark"));
    const QString mailId = task.AsString(QStringLiteral("MailID"));
    m_currNodeName = task.AsString(QStringLiteral("AddCurrNdName")).trimmed();
    // Only a row with a resume point hands on its counts; any other row is a fresh run.
    if (!m_currNodeName.isEmpty()) {
        m_sent = int(task.AsInteger(QStringLiteral("SentsuccessfulCount")));
        m_failed = int(task.AsInteger(QStringLiteral("SendFailureCount")));
        m_processed = m_sent + m_failed;
    }
    if (mailId.isEmpty())
        throw TMhRegError(601, 0, NoMailText);

    TClientDataSet adds =
        OpenDataSet(*SessionServices()->DbExec(),
                    QStringLiteral("select * from s_mailtask_adds where id = :ID"), {{idParam, taskId}});
    // An empty address text ends in 602 here, while a damaged one raises 904 from inside the
    // loader.
    if (adds.IsEmpty() || !LoadXmlFromScrambled(adds.AsString(QStringLiteral("AddsStream")), m_addresses))
        throw TMhRegError(602, 0, NoAddressText);

    m_svcListIds = task.AsString(QStringLiteral("SvcListIds"));
    if (m_svcListIds.trimmed().isEmpty())
        throw TMhRegError(603, 0, NoServerText);
    loadServers(m_svcListIds);
    // Leaves m_serverIndex on the first listed server that let the login through.
    if (!ConnectSmtpAccount())
        throw TMhRegError(603, 0, NoServerText);

    fetchFiles(mailId);

    TClientDataSet mail =
        OpenDataSet(*SessionServices()->DbExec(), QStringLiteral("Select * from s_mail where id = :ID"),
                    {{idParam, mailId}});
    m_htmlBody = RewriteInlineImages(mail.AsString(QStringLiteral("HtmlSteam")));
    m_subject = mail.AsString(QStringLiteral("Subject"));
}

TmhMailBatchSend::~TmhMailBatchSend() = default;

// Only a request: the worker looks at the flag between two addresses, so a mail being sent is
// completed first.
void TmhMailBatchSend::Pause()
{
    QMutexLocker lock(&m_pauseLock);
    m_paused = true;
}

void TmhMailBatchSend::Resume()
{
    QMutexLocker lock(&m_pauseLock);
    m_paused = false;
    m_pauseChanged.wakeAll();
}

// True once the worker really stands still, not as soon as Pause was called.
bool TmhMailBatchSend::Suspended() const
{
    QMutexLocker lock(&m_pauseLock);
    return m_waiting;
}

bool TmhMailBatchSend::WaitSuspended(int ms)
{
    QMutexLocker lock(&m_pauseLock);
    // One deadline covers the whole wait and does not start again at each wake-up. The loop ends
    // early when the worker has stopped or when Resume withdraws the pause. A worker that is not
    // running cannot report, so the time then runs out.
    QDeadlineTimer deadline(ms);
    while (m_paused && !m_waiting)
        if (!m_pauseChanged.wait(&m_pauseLock, deadline))
            break;
    return m_waiting;
}

void TmhMailBatchSend::waitWhilePaused()
{
    QMutexLocker lock(&m_pauseLock);
    if (!m_paused)
        return;
    m_waiting = true;
    // Tells WaitSuspended that the worker has stopped. Both sides use the same condition, so each
    // checks its own flag again after waking.
    m_pauseChanged.wakeAll();
    while (m_paused)
        m_pauseChanged.wait(&m_pauseLock);
    m_waiting = false;
}

// The ID list is bound item by item, never pasted into the statement; the listed order is the order tried.
void TmhMailBatchSend::loadServers(const QString &svcListIds)
{
    const QStringList ids = IdListItems(svcListIds);
    // An empty list would produce "in ()", which is not valid SQL. With no servers loaded, the
    // constructor raises 603.
    if (ids.isEmpty())
        return;
    QStringList marks;
    QList<QPair<QString, QVariant>> params;
    for (int i = 0; i < ids.size(); ++i) {
        // Two ids give "in (:Svc0,:Svc1)", with one bound value for each mark.
        marks << QStringLiteral(":Svc%1").arg(i);
        params.append({marks.last(), ids.at(i)});
    }
    TClientDataSet ds = OpenDataSet(
        *SessionServices()->DbExec(),
        QStringLiteral("Select * from s_mailsvc where ID in (%1)").arg(marks.join(QLatin1Char(','))), params);
    std::vector<TMailSvcAccount> found;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TMailSvcAccount a;
        a.ID = ds.AsString(QStringLiteral("ID"));
        a.Host = ds.AsString(QStringLiteral("SvcHost"));
        a.Port = int(ds.AsInteger(QStringLiteral("SvcPort")));
        a.UserName = ds.AsString(QStringLiteral("UserName"));
        a.Pwd = OpenMailSvcPwd(a.ID, ds.AsString(QStringLiteral("Pwd")));
        found.push_back(a);
    }
    // The query returns rows in no promised order, so they are put back in the order of the list.
    // Case is ignored in the comparison, and an id without a row is passed over.
    for (const QString &id : ids)
        for (const TMailSvcAccount &a : found)
            if (a.ID.compare(id, Qt::CaseInsensitive) == 0)
                m_servers.push_back(a);
}

void TmhMailBatchSend::fetchFiles(const QString &mailId)
{
    TClientDataSet atts = OpenDataSet(*SessionServices()->DbExec(),
                                      QStringLiteral("select * from s_mailatt where MailId = :MailId"),
                                      {{QStringLiteral(":MailId"), mailId}});
    // Without this a mail that has no files would still need the file server.
    if (atts.IsEmpty())
        return;
    const std::shared_ptr<IFileHandle> store = mailStore(false);
    const QString temp = taskTempDir();
    for (atts.First(); !atts.Eof(); atts.Next()) {
        const QString id = atts.AsString(QStringLiteral("ID"));
        // Only the last path component: a stored name must not place a file outside the folder.
        const QString fileName = localFileName(atts.AsString(QStringLiteral("FileName")));
        // A nonzero type is an image the body refers to, kept under its ID because the body names
        // it that way. The others keep their file name, which is what the recipient sees.
        if (atts.AsInteger(QStringLiteral("AttType")) != 0) {
            fetchMailFile(*store, id, temp + localFileName(id), id);
            m_inlineImages << id;
        } else {
            fetchMailFile(*store, id, temp + fileName, atts.AsString(QStringLiteral("FileName")));
            m_attachments << fileName;
        }
    }
}

// Returns a copy made under the lock, because the worker may be changing the name while another
// thread asks for it.
QString TmhMailBatchSend::CurrNodeName() const
{
    QMutexLocker lock(&m_nodeLock);
    return m_currNodeName;
}

void TmhMailBatchSend::setCurrNodeName(const QString &name)
{
    QMutexLocker lock(&m_nodeLock);
    m_currNodeName = name;
}

// Null once the index has passed the last server. The pointer leads into m_servers and holds as
// long as that vector is not changed.
const TMailSvcAccount *TmhMailBatchSend::CurrentAccount() const
{
    return m_serverIndex < int(m_servers.size()) ? &m_servers[size_t(m_serverIndex)] : nullptr;
}

// Tests the current server first and then moves forward only. If server 0 refuses and 1 accepts,
// the index stays at 1 and later calls start there, so 0 is not tried again by this sender.
bool TmhMailBatchSend::ConnectSmtpAccount()
{
    for (; m_serverIndex < int(m_servers.size()); ++m_serverIndex)
        if (connectAndLogin(m_servers[size_t(m_serverIndex)]))
            return true;
    return false;
}

void TmhMailBatchSend::SendMailTaskBody()
{
    // Tested again because the server may have gone away between construction and start.
    if (!ConnectSmtpAccount())
        throw TMhRegError(603, 0, NoServerText);
    TMailContent content;
    content.subject = m_subject;
    content.html = m_htmlBody;
    const QString temp = taskTempDir();
    for (const QString &name : m_attachments)
        if (!name.isEmpty() && QFileInfo(temp + name).isFile())
            content.attachments << temp + name;
    for (const QString &id : m_inlineImages) {
        const QString local = localFileName(id);
        // The ID becomes part of a Content-ID header line, hence the check for line breaks.
        if (!local.isEmpty() && safeHeaderText(id) && QFileInfo(temp + local).isFile())
            content.inlines << qMakePair(id, temp + local);
    }

    // Each child element is one address, with attributes Add and Name. Its tag name serves as the
    // resume point, so tag names must be unique: the search below takes the first element of that
    // name.
    const QDomElement root = m_addresses.documentElement();
    QDomElement node;
    const QString resume = CurrNodeName();
    if (!resume.isEmpty())
        node = root.firstChildElement(resume);
    if (node.isNull())
        node = root.firstChildElement();
    for (; !node.isNull(); node = node.nextSiblingElement()) {
        // Before the name is moved on, so during a pause CurrNodeName still tells the address
        // handled last.
        waitWhilePaused();
        setCurrNodeName(node.tagName());
        // The account is not null here: the test above found one, and a later test that finds none
        // raises.
        const TSendOutcome out = sendOne(*CurrentAccount(), content, node.attribute(QStringLiteral("Name")),
                                         node.attribute(QStringLiteral("Add")).trimmed());
        if (out.ok) {
            ++m_sent;
        } else {
            // The address the run stopped at is its resume point: it is tried again, so not counted yet.
            if (out.replyError && !ConnectSmtpAccount())
                throw TMhRegError(603, 0, NoServerText);
            // Reached when the server still accepts a login, as after a single rejected mailbox,
            // when another server has taken over, or when there was no error reply. The address is
            // not sent again in any of these cases.
            ++m_failed;
        }
        // Keeps processed equal to sent plus failed, the same sum the constructor restores.
        ++m_processed;
    }
}

void TmhMailBatchSend::FinishMailTask()
{
    // The worker's error text decides between the two updates: an early stop keeps the node name
    // and does not touch State, while a complete run clears the name and marks the row as done.
    const bool aborted = !m_abortText.isEmpty();
    TSqlInfo sql;
    TParameList *p = sql.GetParams();
    p->Add(QStringLiteral(":Total"), GetMailRecipientCount(this));
    p->Add(QStringLiteral(":Sent"), SentCount());
    p->Add(QStringLiteral(":Failed"), FailedCount());
    p->Add(QStringLiteral(":ID"), m_taskId);
    if (aborted) {
        // A run that stopped early is not finished: keep the resume point so the task can go on.
        sql.SetSql(
            QStringLiteral("Update s_mailtask set TotalEmailCount = :Total,SentsuccessfulCount = :Sent,"
                           "SendFailureCount = :Failed,AddCurrNdName = :Node where id = :ID"));
        p->Add(QStringLiteral(":Node"), CurrNodeName());
    } else {
        setCurrNodeName(QString());
        sql.SetSql(QStringLiteral("Update s_mailtask set State = 3,TotalEmailCount = :Total,"
                                  "SentsuccessfulCount = :Sent,SendFailureCount = :Failed,Process = 100,"
                                  "AddCurrNdName = :Node,ComplateTime = :Time where id = :ID"));
        p->Add(QStringLiteral(":Node"), QStringLiteral(""));
        p->Add(QStringLiteral(":Time"),
               FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), QDateTime::currentDateTime()));
    }
    try {
        // A failed update is only logged, so the notice and the release of the sender below still
        // take place.
        SessionServices()->DbExec()->ExecSql(sql);
    } catch (const TMhRegError &e) {
        qCWarning(lcMail) << "mail task row not written:" << e.Message();
    }

    QDomDocument msg = NewUdpMsgXml(16);
    QString text = QString::number(SentCount()) + QStringLiteral("封邮件成功发送");
    if (aborted)
        text += QStringLiteral("，") + m_abortText;
    msg.documentElement().setAttribute(QStringLiteral("MessagesStr"), text);
    try {
        SessionServices()->ShowNotice(msg, nullptr);
    } catch (const TMhRegError &e) {
        qCWarning(lcMail) << "notice not shown:" << e.Message();
    }

    if (m_onFinished) {
        // The handler may free this sender and with it the member holding the handler, so a copy
        // is called and no member is used afterwards. With a handler set, removing the sender from
        // the list is left to it.
        const TFinishedEvent finished = m_onFinished;
        finished(this);
        return;
    }
    if (m_ownerList)
        for (int i = 0; i < m_ownerList->size(); ++i)
            if (m_ownerList->at(i).second.get() == this) {
                m_ownerList->removeAt(i); // may free this sender
                return;
            }
}

void StartMailSend(TmhMailBatchSend *sender)
{
    // A second run of one sender would mail every remaining address twice.
    if (sender->m_started)
        throw TMhRegError(1, 0, QStringLiteral("邮件任务[%1]已在发送").arg(sender->m_taskName));
    // Not set back after a run. A stopped task continues through a new sender built from its row.
    sender->m_started = true;
    auto *worker = new THPublicOp(true);
    worker->SetSynchronized(0);
    // The sender is held as a bare pointer here and in the finish step, so it must live until
    // FinishMailTask has run.
    worker->SetOnExecute([sender](QObject *) {
        try {
            sender->SendMailTaskBody();
        } catch (const TMhRegError &e) {
            // Stored before the error travels on, because FinishMailTask tells an early stop by
            // this text alone.
            sender->m_abortText = e.Message();
            throw;
        } catch (...) {
            sender->m_abortText = QStringLiteral("邮件发送中断");
            throw;
        }
    });
    // With the application object as context, the call is queued to that object's thread. It comes
    // after the worker's body has ended, so the counts and the abort text are read without a lock.
    QObject::connect(worker, &QThread::finished, QCoreApplication::instance(),
                     [sender]() { sender->FinishMailTask(); });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Must come before start, since the worker may write this text as soon as it runs.
    sender->m_abortText.clear();
    sender->m_worker = worker;
    worker->start();
    // A worker that did not start sends no finished signal, so neither FinishMailTask nor
    // deleteLater would run; it is deleted by hand.
    if (!worker->isRunning() && !worker->isFinished()) {
        delete worker;
        sender->m_worker = nullptr;
    }
}

int GetMailRecipientCount(TmhMailBatchSend *sender)
{
    int n = 0;
    // Counts all address elements, also those handled by an earlier run, and skips comments and
    // text between them.
    for (QDomElement e = sender->Addresses().documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement())
        ++n;
    return n;
}

// Fetches the files of a mail, whatever their type, into the common mail folder instead of a
// task's own. Each is named after its ID, so equal file names do not collide. The first file that
// cannot be fetched raises and leaves the earlier ones in place.
void LoadMailAttachments(const QString &mailId)
{
    TClientDataSet atts = OpenDataSet(*SessionServices()->DbExec(),
                                      QStringLiteral("Select ID from s_mailatt where MailID = :MailId"),
                                      {{QStringLiteral(":MailId"), mailId}});
    if (atts.IsEmpty())
        return;
    const std::shared_ptr<IFileHandle> store = mailStore(true);
    const QString temp = MailTempDir();
    for (atts.First(); !atts.Eof(); atts.Next()) {
        const QString id = atts.AsString(QStringLiteral("ID"));
        fetchMailFile(*store, id, temp + localFileName(id), id);
    }
}
