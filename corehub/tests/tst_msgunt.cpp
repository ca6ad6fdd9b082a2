// The notice popup, offscreen: where it appears and rests, what showing it writes, and what a click does.
// The slide is driven tick by tick; nothing waits for the timer.
#include "mhMessage.h"
#include "tstSystemSession.h"
#include "uFrmMsgUnt.h"
#include "umhUtils.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

using namespace tstsystem;

namespace
{

// Keeps every TMhMessage sent to it as a {Msg, WParam, LParam} triple, so a test can compare the
// whole list at once and also notice a message too many.
class TOwnerProbe : public QObject
{
public:
    QList<QList<qintptr>> Msgs;

protected:
    bool event(QEvent *e) override
    {
        // The cast below is valid only behind this check; other events keep the handling of
        // QObject.
        if (!TMhMessage::IsMhMessage(e))
            return QObject::event(e);
        const auto *m = static_cast<TMhMessage *>(e);
        Msgs.append({m->Msg(), m->WParam(), m->LParam()});
        return true;
    }
};

// Starts from NewUdpMsgXml(0) and sets only what the popup reads. An empty type removes the
// attribute instead of blanking it, which is what reaches the fallback to type 0 in SetUp.
QDomDocument notice(const QString &text, const QString &type = QString(), const QString &guid = QString())
{
    QDomDocument doc = NewUdpMsgXml(0);
    QDomElement root = doc.documentElement();
    root.setAttribute(QStringLiteral("MessagesStr"), text);
    if (type.isEmpty())
        root.removeAttribute(QStringLiteral("MsgCommandType"));
    else
        root.setAttribute(QStringLiteral("MsgCommandType"), type);
    root.setAttribute(QStringLiteral("aGuid"), guid);
    return doc;
}

// The tests get no pointer from ag_ShowMsgunt, so the popup is looked up among the top-level
// widgets. The first visible one wins, so a test has to close its popup before the next one opens
// another.
TfrmMsgUnt *shownPopup()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *form = dynamic_cast<TfrmMsgUnt *>(w); form && form->isVisible())
            return form;
    }
    return nullptr;
}

// Closing a WA_DeleteOnClose widget only queues its deletion. No event loop runs here, so the
// queued deletions are delivered by hand.
void deleteClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(MsgUnt, SlidesUpToItsRestAndFreesItselfWhenClosed)
{
    ag_ShowMsgunt(notice(QStringLiteral("会议改到三点"), QStringLiteral("0")), nullptr);
    // The QPointer turns null when the form is destroyed, which is what the last check of this
    // test relies on.
    QPointer<TfrmMsgUnt> form = shownPopup();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), "消息提示");
    EXPECT_EQ(form->size(), QSize(228, 88));
    EXPECT_EQ(form->lblMsg->text(), "会议改到三点");

    // Positions count the whole window, its frame included.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize outer = form->frameGeometry().size();
    // The form adds the screen's own x and y, which are left out here, so these numbers hold for a
    // primary screen at (0, 0).
    EXPECT_EQ(form->pos(), QPoint(screen.width() - outer.width() - 10, screen.height()));
    EXPECT_TRUE(form->tmr1->isActive());
    EXPECT_EQ(form->tmr1->interval(), 100);

    form->tmr1Timer();
    EXPECT_EQ(form->y(), screen.height() - 10);
    // With an outer height of 88 on a screen of height H the rest is H - 118. The tick above
    // reached H - 10, eleven more reach H - 120 and the next one stops the timer. The limit of 20
    // keeps the loop finite if it never stops.
    for (int tick = 0; tick < 20 && form->tmr1->isActive(); ++tick)
        form->tmr1Timer();
    EXPECT_FALSE(form->tmr1->isActive());
    // Steps of 10 need not hit the rest exactly, so the form may end up to 9 pixels above it. The
    // two bounds allow just that range.
    EXPECT_LE(form->y(), screen.height() - outer.height() - 30);
    EXPECT_GT(form->y(), screen.height() - outer.height() - 40);

    form->close();
    deleteClosed();
    EXPECT_FALSE(form);
}

TEST(MsgUnt, ShowsMarkupInAMessageAsItWasSent)
{
    const QString text = QStringLiteral("<b>价格</b> <img src=\"file:///etc/x.png\">");
    ag_ShowMsgunt(notice(text, QStringLiteral("0")), nullptr);
    QPointer<TfrmMsgUnt> form = shownPopup();
    ASSERT_TRUE(form);
    // text() returns the raw string in either format, so only this check shows that the tags are
    // not interpreted.
    EXPECT_EQ(form->lblMsg->textFormat(), Qt::PlainText);
    EXPECT_EQ(form->lblMsg->text(), text);
    form->close();
    deleteClosed();
}

struct TClick {
    const char *Name;
    const char *Text;
    bool Opens;
};

class MsgUntClickTest : public ::testing::TestWithParam<TClick>
{
};

// Type 16 makes SetUp skip its database update, so this test runs without a session. The handler
// is called directly, without passing through the event filter.
TEST_P(MsgUntClickTest, OnlyACallNoticeOpensTheCallersRecord)
{
    TOwnerProbe owner;
    auto *form = new TfrmMsgUnt;
    form->SetUp(notice(QString::fromUtf8(GetParam().Text), QStringLiteral("16")), &owner);
    form->lblMsgMouseDown();
    // The click posts its message, so it reaches the probe only once the posted events are
    // delivered.
    QCoreApplication::sendPostedEvents(&owner);
    const QList<QList<qintptr>> expected =
        GetParam().Opens ? QList<QList<qintptr>>{{1148, 23, 23}} : QList<QList<qintptr>>{};
    EXPECT_EQ(owner.Msgs, expected);
    delete form;
}

// The second text contains the call phrase but does not begin with it, which shows that only the
// start of the text counts.
INSTANTIATE_TEST_SUITE_P(, MsgUntClickTest,
                         ::testing::Values(TClick{"Call", "来电提醒：13800000000", true},
                                           TClick{"Other", "系统消息：来电提醒", false},
                                           TClick{"Empty", "", false}),
                         [](const auto &info) { return std::string(info.param.Name); });

struct TMarkRead {
    const char *Name;
    const char *Type; // "" leaves the attribute out
    bool MarksRead;
};

class MsgUntReadTest : public ::testing::TestWithParam<TMarkRead>
{
protected:
    // SetUp of the form runs its update through the session of TCorehub, so one must exist before
    // a form is filled.
    void SetUp() override { ASSERT_EQ(startSession(TBackend::Sqlite, {}), QString()); }
    void TearDown() override { SetMsgBoxHook(nullptr); }
};

TEST_P(MsgUntReadTest, OnlyAStoredSystemMessageIsMarkedRead)
{
    // A new ID for each case keeps the rows apart, and the same string goes into the row and the
    // notice, so letter case cannot make them differ.
    const QString id = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    ASSERT_EQ(execSql(QStringLiteral("insert into s_msg_system (ID, IsRead) values (:P0, 0)"), {id}), 1);
    auto *form = new TfrmMsgUnt;
    form->SetUp(notice(QStringLiteral("x"), QString::fromUtf8(GetParam().Type), id), nullptr);
    // The update happens in SetUp, so the form need not be shown and can be deleted directly.
    delete form;
    EXPECT_EQ(
        query(QStringLiteral("select IsRead from s_msg_system where ID = :P0"), {id}).AsInteger("IsRead"),
        GetParam().MarksRead ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(, MsgUntReadTest,
                         ::testing::Values(TMarkRead{"Notice", "0", false}, TMarkRead{"Call", "16", false},
                                           TMarkRead{"Absent", "", false}, TMarkRead{"System", "3", true}),
                         [](const auto &info) { return std::string(info.param.Name); });
