/*
 * Runs the batch mail sender from end to end: a task and its mail are written to the database, a
 * sender is created for the task, and the mails are read back from the spool of a real SMTP
 * server. The fixture prepares the session, one working mail server row, one mail with an
 * attachment and an inline picture, and a tag that marks the recipients of the current test. A
 * small SMTP peer on the loopback interface plays the server that refuses logins or mails. A run
 * is judged by the spooled mails and by the task's row, which holds its state, counts and resume
 * point. A sender must be obtained before it is started, and the event loop must turn until the
 * list of running senders is empty. The last tests check the rewriting of picture tags alone,
 * without the fixture.
 */
#include "tstSystemSession.h"

#include "TmhMailBatchSend.h"
#include "mhGbk.h"
#include "umhDocRoutines.h"
#include "umhInfo.h"
#include "umhMailSecret.h"
#include "umhScramble.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{

// An SMTP peer that lets the first acceptLogins logins in and then refuses every AUTH; it refuses every
// mail it is given.
class TRefusingSmtp
{
public:
    // Port 0 lets the system pick a free port, which getsockname then reads back for Port(). The
    // thread starts last, when the socket is already listening, so a client may connect as soon as
    // the constructor returns.
    explicit TRefusingSmtp(int acceptLogins) : m_accept(acceptLogins)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_fd, 8);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // Shutting down the listening socket wakes the blocked accept, which then fails and ends
    // serve(). The join must come last, because the thread uses members of this object until it
    // returns. A connection being served is finished first, as only the listening socket is shut
    // down.
    ~TRefusingSmtp()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    int Port() const { return m_port; }
    int Logins() const { return m_logins; }

private:
    // Serves one connection at a time until accept fails. A further client waits in the listen
    // queue until the current one quits or closes.
    void serve()
    {
        for (;;) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            say(c, "220 fake\r\n");
            QByteArray buf;
            char chunk[512];
            bool open = true;
            // True between the 334 answer to AUTH and the line that follows it.
            bool credentials = false;
            while (open) {
                const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
                if (n <= 0)
                    break;
                buf.append(chunk, n);
                int eol;
                // One recv may bring several commands or only part of one. Complete lines are
                // answered here, and an unfinished rest stays in buf for the next recv.
                while (open && (eol = buf.indexOf("\r\n")) >= 0) {
                    const QByteArray line = buf.left(eol).toUpper();
                    buf.remove(0, eol + 2);
                    // The line after a 334 is taken as the credentials and accepted whatever it
                    // holds. It is tested before the commands, so its text is never read as one.
                    if (credentials) {
                        credentials = false;
                        say(c, "235 ok\r\n");
                    } else if (line.startsWith("EHLO"))
                        say(c, "250-fake\r\n250 AUTH PLAIN LOGIN\r\n");
                    else if (line.startsWith("AUTH")) {
                        // Refused logins are counted too. With m_accept 3, logins one to three get
                        // 334 and the fourth makes the count 4 and gets 535; with 0 the first one
                        // is already refused.
                        credentials = ++m_logins <= m_accept;
                        say(c, credentials ? "334 \r\n" : "535 refused\r\n");
                    } else if (line.startsWith("QUIT")) {
                        say(c, "221 bye\r\n");
                        open = false;
                    } else
                        say(c, "554 no mail here\r\n");
                }
            }
            ::close(c);
        }
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an ignored error; otherwise SIGPIPE
    // could end the test process.
    static void say(int c, const char *text) { ::send(c, text, strlen(text), MSG_NOSIGNAL); }

    int m_fd = -1;
    int m_port = 0;
    const int m_accept;
    // Written by the server thread while the test reads it through Logins(), hence atomic.
    std::atomic<int> m_logins{0};
    std::thread m_thread;
};

struct TMimePart {
    QByteArray headers;
    QByteArray body; // decoded
};

// The top-level headers and the decoded parts of a multipart mail.
void splitMail(const QByteArray &eml, QByteArray &headers, QList<TMimePart> &parts)
{
    const int head = eml.indexOf("\r\n\r\n");
    headers = eml.left(head);
    // Takes the boundary with or without quotes and stops at a quote, a semicolon or the end of
    // the line.
    const QRegularExpression re("boundary=\"?([^\"\\r\\n;]+)");
    const QByteArray boundary = "--" + re.match(QString::fromLatin1(headers)).captured(1).toLatin1();
    // The search starts behind the headers, so the boundary parameter itself is not found as a
    // separator.
    const QByteArray all = eml.mid(head);
    int at = all.indexOf(boundary);
    while (at >= 0) {
        // A part lies between two neighbouring boundaries. The closing one has no successor, so
        // the loop ends there and adds no part for it.
        const int next = all.indexOf(boundary, at + boundary.size());
        if (next < 0)
            break;
        // The 2 skips the line break after the boundary, both at the start and in the length.
        const QByteArray p = all.mid(at + boundary.size() + 2, next - at - boundary.size() - 2);
        const int split = p.indexOf("\r\n\r\n");
        TMimePart part;
        part.headers = p.left(split);
        // Each body is decoded as Base64 whatever its headers say. The decoder skips line breaks,
        // so wrapped bodies need no joining.
        part.body = QByteArray::fromBase64(p.mid(split + 4));
        parts << part;
        at = next;
    }
}

// Reads a subject made of one Base64 encoded word. The leading line feed in the pattern keeps it
// from matching inside another header's name; without a match the result is empty.
QByteArray decodedSubject(const QByteArray &headers)
{
    const QRegularExpression re("\\nSubject: =\\?UTF-8\\?B\\?([^?]+)\\?=");
    return QByteArray::fromBase64(re.match(QString::fromLatin1(headers)).captured(1).toLatin1());
}

// Holds what a sending test needs. Each test gets its own session and tag, while the spool
// directory is only read, so mails of other runs may lie in it.
class MailSendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MHTEST_REQUIRE_SERVER("smtp", smtp);
        ASSERT_NO_FATAL_FAILURE(tstsystem::requireSession(TBackend::Sqlite, &window));
        mhhome::setProgramDir(mhtest::binDir());
        ag_GetPool(pool);
        ASSERT_TRUE(QDir().mkpath(mhhome::homePath("LocalDoc/MailAtt")));
        GetFileHandler(false, store);
        ASSERT_NE(store, nullptr);
        // Twelve hex digits that go into each recipient address, so that received() can tell this
        // test's mails from others in the spool.
        tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
        exec("insert into s_mailsvc (ID, SvcHost, SvcPort, UserName, Pwd) values (?, ?, ?, ?, ?)",
             {"SVC-OK", smtp.host, smtp.port, "sender@example.com", QString()});
        // Sealing the same text twice must give different results, yet opening one must return the
        // text.
        const QString sealed = SealMailSecret("秘密1");
        EXPECT_NE(sealed, SealMailSecret("秘密1"));
        EXPECT_EQ(OpenMailSecret(sealed), "秘密1");
        // The upper-case IMG tag names the inline picture by its attachment ID and is to be
        // rewritten. The lower-case tag is there to show that it keeps its source.
        exec("insert into s_mail (Id, Subject, HtmlSteam) values (?, ?, ?)",
             {"M1", "季度报价", "<p>见图</p><IMG src=\"{PIC-1}\" width=\"10\"><img src=\"keep.png\">"});
        // AttType 0 makes the file an ordinary attachment, and 1 below makes it an inline picture.
        // The name carries a folder prefix on purpose.
        exec("insert into s_mailatt (ID, FileName, AttType, MailId) values (?, ?, 0, 'M1')",
             {"{ATT-1}", "..\\报价单.txt"});
        exec("insert into s_mailatt (ID, FileName, AttType, MailId) values (?, ?, 1, 'M1')",
             {"{PIC-1}", "p.jpg"});
        // The contents are stored under the attachment's ID, not its file name, and the tests
        // delete them by that ID.
        QString name = "{ATT-1}";
        ASSERT_TRUE(store->PutStream(attachment, name, "MailAtt\\"));
        name = "{PIC-1}";
        ASSERT_TRUE(store->PutStream(picture, name, "MailAtt\\"));
    }

    QSqlQuery exec(const QString &sql, const QVariantList &values = {})
    {
        return execOnPool(*pool, sql, values);
    }

    QString address(int i) const { return QString("r%1.%2@example.com").arg(i).arg(tag); }

    // A task with count recipients a1..aN (aBad has an address that cannot be sent to).
    void addTask(const QString &id, int count, const QString &svcIds, const QString &resume = QString(),
                 int sent = 0, int failed = 0, bool withBad = false)
    {
        QDomDocument doc;
        QDomElement root = doc.createElement("Adds");
        doc.appendChild(root);
        for (int i = 1; i <= count; ++i) {
            // The element name, not the address, marks a recipient's place: AddCurrNdName holds
            // such a name as the resume point, for example a3.
            QDomElement e = doc.createElement(QString("a%1").arg(i));
            e.setAttribute("Name", QString("收件人%1").arg(i));
            e.setAttribute("Add", address(i));
            root.appendChild(e);
        }
        if (withBad) {
            QDomElement e = doc.createElement("aBad");
            // The line break would start a header of its own if the address were written into a
            // mail unchanged. This recipient has to end up as a failure.
            e.setAttribute("Add", "no such\r\nBcc: x@example.com");
            root.appendChild(e);
        }
        exec("insert into s_mailtask_adds (Id, AddsStream) values (?, ?)", {id, SaveXmlToScrambled(doc)});
        // State 1 is the state before a run. A resume point with counts above zero imitates a task
        // that was paused halfway.
        exec("insert into s_mailtask (ID, Name, MailID, AddCurrNdName, State, SentsuccessfulCount,"
             " SendFailureCount, SvcListIds) values (?, '报价群发', 'M1', ?, 1, ?, ?, ?)",
             {id, resume, sent, failed, svcIds});
    }

    // Starts the task and waits until its end handler ran.
    void runTask(const QString &id)
    {
        std::shared_ptr<TmhMailBatchSend> sender;
        ag_GetSendMailUtil(sender, id);
        ASSERT_NE(sender, nullptr);
        StartMailSend(sender.get());
        // Gives up the test's own reference, so that the wait below does not keep the sender
        // alive.
        sender.reset();
        QElapsedTimer guard;
        guard.start();
        // Events are processed while waiting, so that work queued for this thread can run. The
        // limit of 120 seconds turns a hanging run into a failure at the next check.
        while (!ag_GetSendMailList()->isEmpty() && guard.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(ag_GetSendMailList()->isEmpty());
    }

    // Mails of this test in the spool, by recipient.
    QMap<QString, QByteArray> received()
    {
        // Keyed by recipient, so two mails to one address would show as one entry. The map also
        // sorts its keys, which makes the list of addresses predictable.
        QMap<QString, QByteArray> out;
        for (const QFileInfo &f : QDir(smtp.extra).entryInfoList({"*.eml"}, QDir::Files)) {
            QFile file(f.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray eml = file.readAll();
            const QRegularExpression re("X-Rcpt-To: ([^\\r\\n]*)");
            const QString rcpt = re.match(QString::fromUtf8(eml)).captured(1);
            if (rcpt.contains(tag))
                out.insert(rcpt, eml);
        }
        return out;
    }

    // State, TotalEmailCount, SentsuccessfulCount, SendFailureCount, Process, AddCurrNdName.
    QString taskRow(const QString &id)
    {
        // The columns are joined in this order. A null shows as NULL and an empty text as nothing,
        // so a row ending in a bare separator has an empty resume point. A missing task gives an
        // empty string.
        QSqlQuery q = exec("select State, TotalEmailCount, SentsuccessfulCount, SendFailureCount, Process,"
                           " AddCurrNdName from s_mailtask where ID = ?",
                           {id});
        QStringList row;
        if (q.next())
            for (int i = 0; i < 6; ++i)
                row << (q.isNull(i) ? QString("NULL") : q.value(i).toString());
        return row.join('|');
    }

    mhtest::ServerInfo smtp;
    QObject window;
    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IFileHandle> store;
    QString tag;
    const QByteArray attachment = "附件内容\n";
    const QByteArray picture = QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffd9");
};

} // namespace

TEST_F(MailSendTest, EveryAddressGetsTheMailWithAttachmentAndInlinePicture)
{
    TRefusingSmtp refusing(0);
    exec("insert into s_mailsvc (ID, SvcHost, SvcPort, UserName, Pwd) values ('SVC-BAD', '127.0.0.1', ?, "
         "'x@example.com', ?)",
         {refusing.Port(), SealMailSecret("x")});
    // The refusing server is listed first, so the sender has to move on to SVC-OK. Three good
    // recipients and the bad one make four.
    addTask("T1", 3, "'SVC-BAD','SVC-OK'", QString(), 0, 0, true);

    // Asking twice for the same task must give the same sender and leave a single entry in the
    // list.
    std::shared_ptr<TmhMailBatchSend> first, again;
    ag_GetSendMailUtil(first, "T1");
    ag_GetSendMailUtil(again, "T1");
    EXPECT_EQ(first.get(), again.get());
    ASSERT_EQ(ag_GetSendMailList()->size(), 1);
    EXPECT_EQ(ag_GetSendMailList()->at(0).first, "T1");
    EXPECT_EQ(ag_GetSendMailList()->at(0).second.get(), first.get());
    EXPECT_EQ(GetMailRecipientCount(first.get()), 4);
    EXPECT_GE(refusing.Logins(), 1); // the refusing server was tried first
    first.reset();
    again.reset();
    ASSERT_NO_FATAL_FAILURE(runTask("T1"));

    const QMap<QString, QByteArray> mails = received();
    ASSERT_EQ(mails.size(), 3);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(mails.contains(address(i)));
        QByteArray headers;
        QList<TMimePart> parts;
        splitMail(mails.value(address(i)), headers, parts);
        EXPECT_TRUE(headers.contains("X-Mail-From: sender@example.com"));
        EXPECT_EQ(QString::fromUtf8(decodedSubject(headers)), "季度报价");
        EXPECT_FALSE(headers.contains("Bcc:"));
        ASSERT_EQ(parts.size(), 3);
        // The HTML part is encoded in GBK, so it is decoded before comparing; the subject is
        // UTF-8.
        const QString html = mhgbk::decode(parts[0].body);
        // The whole tag is replaced, so its width attribute is gone. The cid must equal the
        // Content-ID of the third part, or a mail reader could not find the picture.
        EXPECT_TRUE(html.contains("<IMG src=\"cid:{PIC-1}\" alt=\"{PIC-1}\" name = \"{PIC-1}\" >"))
            << html.toStdString();
        EXPECT_TRUE(html.contains("<img src=\"keep.png\">"));
        EXPECT_TRUE(parts[1].headers.contains("attachment"));
        EXPECT_TRUE(parts[1].headers.contains("报价单.txt"));
        EXPECT_EQ(parts[1].body, attachment);
        EXPECT_TRUE(parts[2].headers.contains("Content-ID: <{PIC-1}>"));
        EXPECT_TRUE(parts[2].headers.contains("Content-Disposition: inline"));
        EXPECT_TRUE(parts[2].headers.contains("image/jpeg"));
        EXPECT_EQ(parts[2].body, picture);
    }
    // Finished (3), four recipients, three sent, one failed for the bad address, progress 100 and
    // an empty resume point.
    EXPECT_EQ(taskRow("T1").toStdString(), "3|4|3|1|100|");
}

// Of four recipients, a1 and a2 are already counted as one sent and one failed. The resume point
// a3 is itself still to be served, so a3 and a4 get mail and the sent count goes from 1 to 3.
TEST_F(MailSendTest, PausedTaskGoesOnFromItsResumePointWithItsCounts)
{
    addTask("T2", 4, "'SVC-OK'", "a3", 1, 1);
    ASSERT_NO_FATAL_FAILURE(runTask("T2"));
    const QMap<QString, QByteArray> mails = received();
    EXPECT_EQ(mails.keys(), (QStringList{address(3), address(4)}));
    EXPECT_EQ(taskRow("T2").toStdString(), "3|4|3|1|100|");
}

// A second start of the same sender must throw without disturbing the first: the one recipient
// gets the mail and the task finishes normally.
TEST_F(MailSendTest, ASenderRunsOnce)
{
    addTask("T5", 1, "'SVC-OK'");
    std::shared_ptr<TmhMailBatchSend> sender;
    ag_GetSendMailUtil(sender, "T5");
    ASSERT_NE(sender, nullptr);
    StartMailSend(sender.get());
    EXPECT_THROW(StartMailSend(sender.get()), TMhRegError);
    sender.reset();
    QElapsedTimer guard;
    guard.start();
    while (!ag_GetSendMailList()->isEmpty() && guard.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(received().size(), 1);
    EXPECT_EQ(taskRow("T5").toStdString(), "3|1|1|0|100|");
}

TEST_F(MailSendTest, AMailsFilesAreFetchedIntoTheTemporaryFolderUnderTheirIds)
{
    // Removes what an earlier test may have left, so the files found below must come from this
    // fetch.
    for (const char *id : {"{ATT-1}", "{PIC-1}"})
        QFile::remove(MailTempDir() + id);
    LoadMailAttachments("M1");
    const std::pair<const char *, QByteArray> files[] = {{"{ATT-1}", attachment}, {"{PIC-1}", picture}};
    for (const auto &[id, bytes] : files) {
        QFile f(MailTempDir() + id);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << id;
        EXPECT_EQ(f.readAll(), bytes) << id;
    }
    EXPECT_NO_THROW(LoadMailAttachments("NO-SUCH-MAIL"));
}

// The first fetch leaves a copy in the temporary folder. Once the stored file is deleted, the
// second fetch must raise the error and also remove that copy, or old content could be taken for
// current.
TEST_F(MailSendTest, AMailFileThatCannotBeFetchedIsReportedAndNoOlderCopyStays)
{
    LoadMailAttachments("M1");
    ASSERT_TRUE(QFile::exists(MailTempDir() + "{ATT-1}"));
    ASSERT_TRUE(store->Delete("{ATT-1}", "MailAtt\\"));
    try {
        LoadMailAttachments("M1");
        FAIL() << "a missing file was not reported";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("邮件附件[{ATT-1}]无法取得"));
    }
    EXPECT_FALSE(QFile::exists(MailTempDir() + "{ATT-1}"));
}

TEST_F(MailSendTest, AMailWhoseAttachmentCannotBeFetchedIsNotSent)
{
    // An older file of the same name must not stand in for the missing one.
    ASSERT_TRUE(store->Delete("{ATT-1}", "MailAtt\\"));
    QDir().mkpath(MailTempDir() + "T6");
    // Placed in the task's own folder under the attachment's display name, not its ID.
    QFile old(MailTempDir() + "T6/报价单.txt");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("上周的报价");
    old.close();
    addTask("T6", 1, "'SVC-OK'");
    std::shared_ptr<TmhMailBatchSend> sender;
    // The error comes already when the sender is created, so nothing is registered and no mail
    // leaves.
    EXPECT_THROW(ag_GetSendMailUtil(sender, "T6"), TMhRegError);
    EXPECT_TRUE(ag_GetSendMailList()->isEmpty());
    EXPECT_TRUE(received().isEmpty());
}

struct TRefusedCase {
    const char *name;
    // Number of logins the peer grants before it refuses; 0 means that no sender can be created.
    int acceptLogins;
};

// The fixture already derives from the test base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class MailRefusedTest : public MailSendTest, public ::testing::WithParamInterface<TRefusedCase>
{
};

// No server lets the sender in: the task is not registered. A server that lets it in and then refuses
// every mail and the next login stops the run, which must not look finished.
TEST_P(MailRefusedTest, RefusedMailIsNeverReportedAsSent)
{
    TRefusingSmtp refusing(GetParam().acceptLogins);
    exec("insert into s_mailsvc (ID, SvcHost, SvcPort, UserName, Pwd) values ('SVC-BAD', '127.0.0.1', ?, "
         "'x@example.com', ?)",
         {refusing.Port(), SealMailSecret("x")});
    addTask("T3", 2, "'SVC-BAD'");
    if (GetParam().acceptLogins == 0) {
        std::shared_ptr<TmhMailBatchSend> sender;
        try {
            ag_GetSendMailUtil(sender, "T3");
            FAIL() << "no error";
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), 603);
        }
        EXPECT_TRUE(ag_GetSendMailList()->isEmpty());
        // The row is as addTask left it: still state 1, nothing counted, and a resume point that
        // is null rather than empty.
        EXPECT_EQ(taskRow("T3").toStdString(), "1|0|0|0|0|NULL");
        return;
    }
    ASSERT_NO_FATAL_FAILURE(runTask("T3"));
    EXPECT_TRUE(received().isEmpty());
    // Construction, the body's login and the login for the first mail got in; the next was refused. The
    // address the run stopped at is its resume point and is not counted yet, so going on counts it once.
    EXPECT_EQ(taskRow("T3").toStdString(), "1|2|0|0|0|a1");
}

// The value 3 covers the logins up to the first mail, so the fourth is the one refused during the
// run.
INSTANTIATE_TEST_SUITE_P(Servers, MailRefusedTest,
                         ::testing::Values(TRefusedCase{"none", 0}, TRefusedCase{"afterFirstMail", 3}),
                         [](const auto &info) { return std::string(info.param.name); });

struct TRewriteCase {
    const char *html;
    const char *rewritten;
};

class InlineRewriteTest : public ::testing::TestWithParam<TRewriteCase>
{
};

TEST_P(InlineRewriteTest, PictureTagsPointAtTheirInlineParts)
{
    EXPECT_EQ(RewriteInlineImages(QString::fromUtf8(GetParam().html)).toStdString(), GetParam().rewritten);
}

// In the first case the cid keeps the full path, while alt and name take only p1.jpg, the part
// after the last backslash, and the border attribute is dropped. The others show that neighbouring
// tags are rewritten separately, and that a lower-case tag and an empty text come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Html, InlineRewriteTest,
    ::testing::Values(
        TRewriteCase{"<p>a</p><IMG src=\"C:\\图\\p1.jpg\" border=0>b",
                     "<p>a</p><IMG src=\"cid:C:\\图\\p1.jpg\" alt=\"p1.jpg\" name = \"p1.jpg\" >b"},
        TRewriteCase{
            "<IMG src=\"x\"><IMG src=\"y\">",
            "<IMG src=\"cid:x\" alt=\"x\" name = \"x\" ><IMG src=\"cid:y\" alt=\"y\" name = \"y\" >"},
        TRewriteCase{"<img src=\"x.png\">", "<img src=\"x.png\">"}, TRewriteCase{"", ""}));
