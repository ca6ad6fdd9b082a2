/*
 * Runs DesignerLogin against a freshly built stand-alone database and checks its result and error
 * text. The fixture prepares the database, the administrator's password and a second user without
 * the designer right. One table-driven test then feeds arguments and input bytes through start()
 * and compares what comes back.
 */
#include "TIniFile.h"
#include "TUserInfo.h"
#include "corehub.h"
#include "mhAppHome.h"
#include "mhMsgBox.h"
#include "mhPassword.h"
#include "mhTestServers.h"
#include "uDesignerStart.h"
#include "umhInfo.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

// PrintTo sits in QString's own namespace because GoogleTest finds it by argument-dependent
// lookup.
QT_BEGIN_NAMESPACE
// Readable failures of text comparisons.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace
{

// Plays the role of standard input: the given bytes become the device DesignerLogin reads the
// password line from.
TDesignerStart start(const QStringList &args, const QByteArray &input, QString &error)
{
    QBuffer buffer;
    // The data goes in before open(), since QBuffer ignores setData() while it is open.
    buffer.setData(input);
    buffer.open(QIODevice::ReadOnly);
    return DesignerLogin(args, buffer, error);
}

} // namespace

class DesignerStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mhhome::setProgramDir(mhtest::binDir());
        // Answers each message box with Ok at once, so no test waits for a click.
        SetMsgBoxHook([](QWidget *, const QString &, const QString &, int, QMessageBox::StandardButtons) {
            return int(QMessageBox::Ok);
        });
        // Without the old file the next start builds a new database and takes the administrator's
        // password from the ini. The start deletes that key afterwards, so it is written again for
        // each test.
        QFile::remove(mhhome::homePath("data/SingleDB.db"));
        TIniFile(mhhome::homePath("mhClient.ini")).WriteString("DataBase", "AdminPassword", "Erst-9");
        ag_InitGlobal(nullptr, 1, 0);
        std::shared_ptr<IDBExec> exec;
        ag_DbExec(exec);
        // A plain user of the administrator's organisation.
        TSqlInfo user("insert into s_user (ID, LoginName, Name, Pwd, Actived, SuperUser, OwnerOrgID) "
                      "select '{B0B0B0B0-0000-4000-8000-000000000001}', 'li', '李四', :Pwd, 1, 0, OwnerOrgID "
                      "from s_user where LoginName = 'Admin'");
        user.GetParams()->Add(":Pwd", PwdStoredForm("pw-2"));
        exec->ExecSql(user);
    }
    void TearDown() override { SetMsgBoxHook(nullptr); }
};

// The cases share one database. Cases with valid arguments start a new session inside
// DesignerLogin, so an earlier login does not carry over.
TEST_F(DesignerStart, TheDesignerLogsInWithThePasswordFromItsInputAndNeedsTheDesignerRight)
{
    const struct {
        const char *Name;
        QStringList Args;
        QByteArray Input;
        TDesignerStart Result;
        const char *Error;
    } cases[] = {
        {"no arguments: the designer asks itself", {}, "", TDesignerStart::NoLogin, ""},
        {"the administrator", {"Admin", "1"}, "Erst-9\n", TDesignerStart::LoggedIn, ""},
        {"a wrong password", {"Admin", "1"}, "erst-9\n", TDesignerStart::Refused, "用户名或密码错误"},
        {"a user without the designer right",
         {"li", "1"},
         "pw-2\r\n",
         TDesignerStart::Refused,
         "用户没有足够权限使用本功能"},
        {"the password on the command line is not taken",
         {"Admin", "Erst-9", "1"},
         "",
         TDesignerStart::Refused,
         "系统设计器的启动参数无效：登录名 登录类型，密码由标准输入给出"},
        {"an unknown login type",
         {"Admin", "7"},
         "Erst-9\n",
         TDesignerStart::Refused,
         "系统设计器的启动参数无效：登录名 登录类型，密码由标准输入给出"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QString error;
        EXPECT_EQ(start(c.Args, c.Input, error), c.Result);
        EXPECT_EQ(error, QString::fromUtf8(c.Error));
        if (c.Result == TDesignerStart::LoggedIn) {
            EXPECT_EQ(ag_CurrUser()->LoginName, "Admin");
        }
    }
}
