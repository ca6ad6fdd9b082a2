// The call log on both engines: the look-up of an incoming number, its row and notice, calls coming in
// through the listener, and the call-out dialog.
#include "HttpDM.h"
#include "TCallInHandler.h"
#include "TTelBridge.h"
#include "TUserInfo.h"
#include "mhMessage.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uCallLog.h"
#include "uPageMessages.h"
#include "ufrmCallOut.h"
#include "ufrmMain.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <thread>

using namespace tstsystem;
using namespace tstsheets;

namespace
{

// A fatal assertion inside a void helper ends just the helper, so a caller that must stop on a
// failed insert wraps the call in ASSERT_NO_FATAL_FAILURE, as SetUp does. Values are bound by
// position: the first list entry goes to :P0, the generated ID.
void addCustomer(const QString &name, const QString &identifier, const QString &tel1, const QString &tel2,
                 const QString &fax)
{
    ASSERT_EQ(execSql("insert into s_customer (ID, Name, RcIdentifier, TelWork1, TelWork2, Fax) values "
                      "(:P0, :P1, :P2, :P3, :P4, :P5)",
                      {QUuid::createUuid().toString().toUpper(), name, identifier, tel1, tel2, fax}),
              1);
}

void addContact(const QString &name, const QString &work, const QString &home, const QString &mobile)
{
    ASSERT_EQ(
        execSql("insert into s_linkman (ID, Name, TelWork, TelHome, Mobel) values (:P0, :P1, :P2, :P3, :P4)",
                {QUuid::createUuid().toString().toUpper(), name, work, home, mobile}),
        1);
}

// Keeps the window messages posted to what it watches.
class TMessageProbe : public QObject
{
public:
    // One entry per message, holding its number, WParam and LParam in that order, so a test can
    // compare the whole sequence with a literal list.
    QList<QList<qintptr>> Seen;

protected:
    // Returning true ends delivery, so the watched window records the message here but does not
    // act on it. Other events return false and reach the window as usual, which keeps it working
    // while the probe is installed.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (!TMhMessage::IsMhMessage(e))
            return false;
        const auto *m = static_cast<TMhMessage *>(e);
        Seen.append({m->Msg(), m->WParam(), m->LParam()});
        return true;
    }
};

// The defaulted equality lets a test compare the whole log with one literal list, so an extra,
// missing or misplaced row fails as surely as a wrong text.
struct TCallRow {
    QString TelNo, CustomerType, Customer, TelType;
    bool operator==(const TCallRow &) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row as text such as
// "8001#|客户|华北机电|去电" instead of raw bytes.
void PrintTo(const TCallRow &r, std::ostream *os)
{
    *os << (r.TelNo + "|" + r.CustomerType + "|" + r.Customer + "|" + r.TelType).toStdString();
}

QList<TCallRow> callRows()
{
    // Ordering by Serial gives the rows a fixed sequence; without it the two engines could return
    // them differently and the list comparisons would be unreliable.
    TClientDataSet ds = query("select TelNo, CustomerType, Customer, TelType from s_callin order by Serial");
    QList<TCallRow> rows;
    for (ds.First(); !ds.Eof(); ds.Next())
        rows << TCallRow{ds.FieldValue("TelNo").toString(), ds.FieldValue("CustomerType").toString(),
                         ds.FieldValue("Customer").toString(), ds.FieldValue("TelType").toString()};
    return rows;
}

// The texts of the notice popups on screen; closes them.
QStringList takeNotices()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // The invisible ones are skipped because a closed popup may still be among the top-level
        // widgets; reading it again would report the same notice twice.
        if (w->windowTitle() != QStringLiteral("消息提示") || !w->isVisible())
            continue;
        if (const QLabel *label = w->findChild<QLabel *>())
            texts << label->text();
        w->close();
    }
    return texts;
}

// Runs against a fresh set of three customers and two contacts. The number 010-66669999 is stored
// twice on purpose, as a customer's fax and as a contact's mobile, so the order of the look-up
// shows in its result.
class CallLogTest : public TSessionTest
{
protected:
    void SetUp() override
    {
        // The wrapper stops SetUp when the session could not be started; a plain call would go on
        // and insert into a database that is not there.
        ASSERT_NO_FATAL_FAILURE(TSessionTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(addCustomer("华北机电", CustomerKind, "010-66660001", "", "010-66669999"));
        ASSERT_NO_FATAL_FAILURE(addCustomer("潜在甲", ProspectKind, "", "021-55550002", ""));
        // The quote in the name and the percent sign in the number are stored as ordinary text,
        // which gives the look-up a row that a percent sign in the searched number could wrongly
        // hit.
        ASSERT_NO_FATAL_FAILURE(addCustomer("O'Brien 贸易", CustomerKind, "0755-1234%", "", ""));
        ASSERT_NO_FATAL_FAILURE(addContact("王经理", "", "", "010-66669999"));
        ASSERT_NO_FATAL_FAILURE(addContact("李工", "", "0571-3333", ""));
    }
    void TearDown() override
    {
        // Popups are top-level widgets and outlive the test body, so they are closed here;
        // otherwise the next test's takeNotices would count them as its own.
        takeNotices();
        TSessionTest::TearDown();
    }
};

// An empty caller, written {}, stands for no match: both the name and the type are then expected
// to be empty.
struct TLookUpCase {
    const char *number;
    TCaller caller;
};

TEST_P(CallLogTest, FindsTheCallerWithTheLastFieldWinning)
{
    // A number may match as part of a stored one: 66660001 finds 010-66660001 although the area
    // code is missing. In contrast, 0755-1234% is expected to find nothing even though a customer
    // has exactly that text stored.
    const QList<TLookUpCase> cases = {
        // A customer's fax and a contact's mobile: the contact, searched later, wins.
        {"010-66669999", {"王经理", "联系人"}},
        {"66660001", {"华北机电", "客户"}},
        {"021-55550002", {"潜在甲", "潜在客户"}},
        {"0571-3333", {"李工", "联系人"}},
        {"13900000000", {}},
        // Every row contains the empty text: it must match nothing.
        {"", {}},
        // Not telephone numbers: never a pattern of their own.
        {"%", {}},
        {"0755-1234%", {}},
        {"_", {}},
        {"' or '1'='1", {}},
    };
    for (const TLookUpCase &c : cases) {
        const TCaller found = FindCaller(QString::fromUtf8(c.number));
        EXPECT_EQ(found.Name, c.caller.Name) << c.number;
        EXPECT_EQ(found.Type, c.caller.Type) << c.number;
    }
}

TEST_P(CallLogTest, ARowOfTheCallLogCarriesTheCurrentUser)
{
    InsertCallLog(CallInType, "010-66669999", "联系人", "王经理");
    TClientDataSet ds = query("select * from s_callin");
    // Fatal, because the field checks below read the current row and mean nothing unless exactly
    // one row was written.
    ASSERT_EQ(ds.RecordCount(), 1);
    const TUserInfo *user = ag_CurrUser();
    EXPECT_EQ(ds.FieldValue("TelType").toString(), "来电");
    EXPECT_EQ(ds.FieldValue("PersonName").toString(), user->Name);
    EXPECT_EQ(ds.FieldValue("OwnerUserId").toString(), user->ID);
    EXPECT_EQ(ds.FieldValue("OwnerUserIdValues").toString(), user->Name);
    EXPECT_EQ(ds.FieldValue("OwnerOrgID").toString(), user->OrgID);
    EXPECT_EQ(ds.FieldValue("OwnerOrgIDValues").toString(), user->OrgName);
    EXPECT_EQ(ds.FieldValue("RcRule").toInt(), 2);
    EXPECT_EQ(ds.FieldValue("RcReadOnly").toInt(), 0);
    EXPECT_EQ(ds.FieldValue("Protected").toInt(), 0);
    // A GUID in text form with braces: 32 hexadecimal digits, 4 hyphens and 2 braces make 38
    // characters.
    EXPECT_EQ(ds.FieldValue("ID").toString().size(), 38);
    // The time is compared with a tolerance of two minutes in either direction, since the insert
    // and this check happen at different moments and a slow run must not fail.
    EXPECT_LT(qAbs(ds.FieldValue("TelDate").toDateTime().secsTo(QDateTime::currentDateTime())), 120);
}

TEST_P(CallLogTest, CallsInQuickSuccessionGiveOneLookUpOfTheLast)
{
    QObject window;
    TCallInHandler handler(&window);
    // The spy is attached before the first call, so a timeout that comes early is still counted.
    QSignalSpy ticks(handler.TimerCall, &QTimer::timeout);
    // The first from another thread, as the listener's thread would.
    std::thread([&handler] { handler.IncomingCall("021-55550002"); }).join();
    // The thread above has been joined, so this call is certainly the later one. It arrives before
    // the event loop runs again, hence the single row and the single notice expected below carry
    // this number and not 021-55550002.
    handler.IncomingCall("010-66669999");
    ASSERT_TRUE(ticks.wait(10000));
    EXPECT_EQ(handler.CallNumber(), "010-66669999");
    EXPECT_EQ(handler.CallerType(), "联系人");
    EXPECT_EQ(callRows(), QList<TCallRow>({{"010-66669999", "联系人", "王经理", "来电"}}));
    EXPECT_EQ(takeNotices(), QStringList{"来电提醒:\r您有一个来电:010-66669999\r名称: 王经理"});
    EXPECT_FALSE(handler.TimerCall->isActive());
}

TEST_P(CallLogTest, ANumberMatchingNothingIsLoggedAndKeepsTheLastCallerType)
{
    QObject window;
    TCallInHandler handler(&window);
    QSignalSpy ticks(handler.TimerCall, &QTimer::timeout);
    handler.IncomingCall("66660001");
    ASSERT_TRUE(ticks.wait(10000));
    // Clears the notice of the first call, so the check at the end sees just the one for the
    // unmatched number.
    takeNotices();
    handler.IncomingCall("13900000000");
    ASSERT_TRUE(ticks.wait(10000));
    // The type still comes from the first call, while the second row is logged with an empty type
    // and name. The logged row and CallerType can therefore differ after a number that matches
    // nothing.
    EXPECT_EQ(handler.CallerType(), "客户");
    EXPECT_EQ(callRows(),
              QList<TCallRow>({{"66660001", "客户", "华北机电", "来电"}, {"13900000000", "", "", "来电"}}));
    EXPECT_EQ(takeNotices(), QStringList{"来电提醒:\r您有一个来电:13900000000\r"});
}

TEST_P(CallLogTest, HostileNumbersThroughTheListenerAreAnsweredAndHarmless)
{
    // Port 0 lets the system pick a free port, so the requests below have to ask http.Port() for
    // the real one.
    THttpDataModule http(0);
    TfrmMain main;
    main.show();
    // The window's handler must be the registered listener, or the requests would be answered
    // without reaching the object whose timer the spy watches.
    ASSERT_EQ(http.Listener(), main.CallIn);
    QSignalSpy ticks(main.CallIn->TimerCall, &QTimer::timeout);
    // The texts are percent-encoded as in a URL: %27 is a quote, %25 a percent sign, %5C a
    // backslash. The last entry is made of plain digits and is refused for its length of 10000.
    const QList<QByteArray> hostile = {
        "%27", "%27%20or%20%271%27%3D%271", "1%27%3B%20delete%20from%20s_customer%3B--", "%25",
        "%5C", QByteArray(10000, '9')};
    for (const QByteArray &number : hostile) {
        const THttpAnswer answer = TTelBridge::Get(http.Port(), "/callin?no=" + number);
        EXPECT_EQ(answer.Status, 200) << number.left(40).toStdString();
        EXPECT_EQ(answer.Body, "ERROR PARAMETERS") << number.left(40).toStdString();
    }
    // Still disabled after the six refused requests, which shows that none of them was taken as a
    // call; the button becomes enabled after the first accepted one.
    EXPECT_FALSE(main.dxBarbtnCallIn->isEnabled());
    // A call without a number is taken, logged, and matches nobody.
    EXPECT_EQ(TTelBridge::Get(http.Port(), "/callin?no=").Body, "OK");
    ASSERT_TRUE(ticks.wait(10000));
    EXPECT_TRUE(main.dxBarbtnCallIn->isEnabled());
    const TTelBridge bridge;
    EXPECT_EQ(bridge.CallIn(http.Port(), "0571-3333").Body, "OK");
    ASSERT_TRUE(ticks.wait(10000));
    // Exactly two rows, so the refused requests left no trace in the log. The customer count that
    // follows must still be the three of SetUp.
    EXPECT_EQ(callRows(), QList<TCallRow>({{"", "", "", "来电"}, {"0571-3333", "联系人", "李工", "来电"}}));
    EXPECT_EQ(query("select count(*) as n from s_customer").FieldValue("n").toInt(), 3);
    EXPECT_EQ(main.CallIn->CallerType(), "联系人");

    // "来电" opens the caller's records, as a click on the notice does.
    TMessageProbe probe;
    main.installEventFilter(&probe);
    main.dxBarbtnCallIn->trigger();
    // The action posts its message, so it is delivered here explicitly; otherwise the probe would
    // still be empty at the check.
    QCoreApplication::sendPostedEvents(&main);
    EXPECT_EQ(probe.Seen, (QList<QList<qintptr>>{{WM_OPEN_MODULE, 23, 23}}));
}

TEST_P(CallLogTest, EachDialIsLoggedAndAskedOfTheBridge)
{
    TTelBridge bridge;
    QSignalSpy asked(&bridge, &TTelBridge::CallOut);
    TfrmCallOut dialog(nullptr);
    // Points the dialog at the bridge of this test, whose port is chosen at run time, so the
    // dialled numbers can be read back from it.
    dialog.BridgePort = bridge.Port();
    dialog.CustomerType = "客户";
    dialog.lblCustomer->setText("华北机电");
    dialog.AddNumber("电话1", "(010) 6666-0001");
    dialog.AddNumber("传真", "010-66669999");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The first number added fills the box. Brackets and spaces are dropped and hyphens stay:
    // (010) 6666-0001 becomes 0106666-0001.
    EXPECT_EQ(dialog.TelNo->text(), "0106666-0001");

    QTreeWidgetItem *fax = dialog.LstCustomer->topLevelItem(1);
    const QRect rect = dialog.LstCustomer->visualItemRect(fax);
    // Item views take mouse events on their viewport, and visualItemRect is given in the same
    // coordinates, so the click lands on the second row.
    QTest::mouseClick(dialog.LstCustomer->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(dialog.TelNo->text(), "010-66669999");
    QTest::mouseClick(dialog.SpeedButton1, Qt::LeftButton);

    // What the box takes is a telephone number; an empty box dials nothing.
    dialog.TelNo->clear();
    EXPECT_FALSE(dialog.SpeedButton1->isEnabled());
    // Typed key by key so that the box's own filter applies: the letter, the space and the quote
    // are dropped, leaving 8001#.
    QTest::keyClicks(dialog.TelNo, "8a0 0'1#");
    EXPECT_EQ(dialog.TelNo->text(), "8001#");
    QTest::mouseClick(dialog.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());

    // The requests to the bridge run beside the dialog, so the test keeps the event loop going
    // until both have arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2; }, 30000));
    QStringList numbers = bridge.Numbers;
    // The two requests may arrive in either order, so they are sorted first. The log rows are
    // compared unsorted, in the order dialled.
    numbers.sort();
    EXPECT_EQ(numbers, QStringList({"010-66669999", "8001#"}));
    EXPECT_EQ(callRows(), QList<TCallRow>({{"010-66669999", "客户", "华北机电", "去电"},
                                           {"8001#", "客户", "华北机电", "去电"}}));
    QTest::mouseClick(dialog.btnExit, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // Waits for the dial threads to finish before the bridge and the dialog, both local objects,
    // go out of scope.
    EXPECT_TRUE(QTest::qWaitFor([] { return TCallOutThread::Pending() == 0; }, 30000));
}

INSTANTIATE_TEST_SUITE_P(, CallLogTest, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);

} // namespace
