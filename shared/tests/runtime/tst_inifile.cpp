/*
 * Tests TIniFile on real files in a temporary directory: which values it finds, which bytes a
 * write leaves, who may read the file and when it is parsed again. Tests typically put bytes on
 * disk or write through a TIniFile, then read back through the same object, another object or the
 * raw file. The parameterised suites derive from the common fixture, so their rows get a directory
 * of their own too.
 */
#include "TIniFile.h"
#include "mhGbk.h"
#include "umhInfo.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and leaves just this one, so the calling test goes on after a
// failure here. Opening with WriteOnly replaces the old content, and the QFile destructor flushes
// it before the caller reads.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file as an administrator's editor leaves it: CRLF, comments, blanks, spaces and other letter case.
const char *const HandWritten = "[Version]\r\n"
                                "CopyRight=MuheSoft\r\n"
                                "\r\n"
                                "[Connect]\r\n"
                                "RemoteHost = 10.0.0.1 \r\n"
                                "; the old server\r\n"
                                "RemotePort=1118\r\n"
                                "\r\n"
                                "[Ftp]\r\n"
                                "FtpPort=21\r\n";

} // namespace

// gtest builds a new fixture for each test, so path() names a file that does not exist until the
// test creates it. The directory is removed with the fixture.
class IniFileTest : public ::testing::Test
{
protected:
    QString path() const { return dir.path() + "/mhClient.ini"; }

    QTemporaryDir dir;
};

TEST_F(IniFileTest, TextTravelsAsGbkBytes)
{
    TIniFile ini(path());
    ini.WriteString("LoginMg", "LoginName", "张三");
    const QByteArray bytes = readBytes(path());
    EXPECT_TRUE(bytes.contains(mhgbk::encode("张三")));
    EXPECT_FALSE(bytes.contains(QString("张三").toUtf8()));
    // A new object has to take the value from disk, which shows that WriteString stored it there.
    EXPECT_EQ(TIniFile(path()).ReadString("LoginMg", "LoginName", ""), "张三");

    // The value ends in a backslash right before the line break; it belongs to the value and does
    // not join the next line.
    writeBytes(path(), mhgbk::encode("[Doc]\r\nLocalDocDir=D:\\文档\\\r\n"));
    EXPECT_EQ(ini.ReadString("Doc", "LocalDocDir", ""), "D:\\文档\\");
}

struct TLookup {
    const char *Section;
    const char *Key;
    const char *Expected;
};

class IniLookupTest : public IniFileTest, public ::testing::WithParamInterface<TLookup>
{
};

TEST_P(IniLookupTest, FindsKeysOfAHandWrittenFile)
{
    writeBytes(path(), HandWritten);
    const TLookup &c = GetParam();
    EXPECT_EQ(TIniFile(path()).ReadString(c.Section, c.Key, "<none>"), c.Expected);
}

// Blanks around the name and value are dropped, and section and key names match in any letter
// case. A lookup stays inside its section: RemotePort exists under Connect, so asking for it under
// Ftp gives the default. A comment line is not a key.
INSTANTIATE_TEST_SUITE_P(Keys, IniLookupTest,
                         ::testing::Values(TLookup{"Connect", "RemoteHost", "10.0.0.1"},
                                           TLookup{"connect", "REMOTEPORT", "1118"},
                                           TLookup{"Ftp", "FtpPort", "21"},
                                           TLookup{"Ftp", "RemotePort", "<none>"},
                                           TLookup{"Connect", "; the old server", "<none>"},
                                           TLookup{"Nowhere", "CopyRight", "<none>"}));

TEST_F(IniFileTest, WritesKeepTheFileInItsOrder)
{
    writeBytes(path(), HandWritten);
    TIniFile ini(path());
    // An existing key keeps its place and its spelling in the file, whatever case the caller uses.
    // A new key goes after the last line of its section, before the blank line that closes it, and
    // a new section goes to the end.
    ini.WriteString("connect", "remoteport", "2000");
    ini.WriteBool("Connect", "Intercept", true);
    ini.WriteString("Doc", "LocalDocDir", "/home/u/LocalDoc/");
    ini.WriteInteger("Version", "Build", 7);
    EXPECT_EQ(QString::fromLatin1(readBytes(path())), "[Version]\r\n"
                                                      "CopyRight=MuheSoft\r\n"
                                                      "Build=7\r\n"
                                                      "\r\n"
                                                      "[Connect]\r\n"
                                                      "RemoteHost = 10.0.0.1 \r\n"
                                                      "; the old server\r\n"
                                                      "RemotePort=2000\r\n"
                                                      "Intercept=1\r\n"
                                                      "\r\n"
                                                      "[Ftp]\r\n"
                                                      "FtpPort=21\r\n"
                                                      "[Doc]\r\n"
                                                      "LocalDocDir=/home/u/LocalDoc/\r\n");
}

// Each object must see what the other wrote while both are alive, so writes reach the disk at once
// and reads notice them.
TEST_F(IniFileTest, TwoObjectsOnOneFileAgree)
{
    TIniFile dialog(path());
    TIniFile session(path());
    dialog.WriteString("Connect", "RemoteHost", "10.1.1.1");
    EXPECT_EQ(session.ReadString("Connect", "RemoteHost", ""), "10.1.1.1");
    session.WriteString("Connect", "RemoteHost", "10.2.2.2");
    EXPECT_EQ(dialog.ReadString("Connect", "RemoteHost", ""), "10.2.2.2");
}

// Settings hold accounts and passwords.
TEST_F(IniFileTest, OnlyTheOwnerReadsTheFile)
{
    writeBytes(path(), HandWritten);
    // Starts with rights that are too wide, so the owner-only result below must come from the
    // write.
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    TIniFile ini(path());
    ini.WriteString("Connect", "RemoteHost", "10.1.1.1");
    // Qt may also report the current user's rights; those bits are masked out to compare owner,
    // group and others alone.
    EXPECT_EQ(QFile::permissions(path()) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    TIniFile fresh(dir.path() + "/mhSvc.ini");
    fresh.WriteString("DataBase", "DbPassword", "secret");
    EXPECT_EQ(QFile::permissions(fresh.FileName()) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(IniFileTest, ADeletedKeyLeavesTheRestAsItWas)
{
    writeBytes(path(), HandWritten);
    TIniFile ini(path());
    ini.DeleteKey("connect", "remotehost");
    ini.DeleteKey("Connect", "NotThere");
    ini.DeleteKey("Ftp", "RemotePort"); // a key of that name in another section stays
    // The whole line goes, line break included. The other two calls name keys absent from their
    // sections and must change nothing.
    EXPECT_EQ(readBytes(path()), QByteArray(HandWritten).replace("RemoteHost = 10.0.0.1 \r\n", ""));
}

// Reading many keys of a large file does not decode it for each one: the file is parsed again only
// when it changed on disk.
TEST_F(IniFileTest, AFileIsParsedAgainOnlyWhenItChanged)
{
    QByteArray big = "[Connect]\r\nRemoteHost=1.1.1.1\r\n[Notes]\r\nText=" + QByteArray(4 << 20, 'x') + "\r\n";
    writeBytes(path(), big);
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("Connect", "RemoteHost", ""), "1.1.1.1");
    const QDateTime stamp = QFileInfo(path()).lastModified();

    // Same size and time, other bytes: what was parsed still serves.
    writeBytes(path(), QByteArray(big).replace("1.1.1.1", "2.2.2.2"));
    {
        // Writing has just changed the modification time, so it is set back after writeBytes has
        // closed the file. ReadWrite opens without emptying it. Size and time now both match the
        // first version, and the old value proves that no new parse took place.
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(ini.ReadString("Connect", "RemoteHost", ""), "1.1.1.1");

    // Another program's change is seen.
    writeBytes(path(), QByteArray(big).replace("1.1.1.1", "3.3.3.30"));
    EXPECT_EQ(ini.ReadString("Connect", "RemoteHost", ""), "3.3.3.30");
}

struct TNumber {
    const char *Stored; // nullptr: key absent
    int Integer;        // read with default -1
    bool Boolean;       // read with default true
};

class IniNumberTest : public IniFileTest, public ::testing::WithParamInterface<TNumber>
{
};

TEST_P(IniNumberTest, ReadsNumbersAndBooleans)
{
    TIniFile ini(path());
    // Creates the file and the section first, so the nullptr row tests a missing key and not a
    // missing file.
    ini.WriteString("DataBase", "Other", "1");
    if (GetParam().Stored)
        ini.WriteString("DataBase", "RmPageRowCount", GetParam().Stored);
    EXPECT_EQ(ini.ReadInteger("DataBase", "RmPageRowCount", -1), GetParam().Integer);
    EXPECT_EQ(ini.ReadBool("DataBase", "RmPageRowCount", true), GetParam().Boolean);
}

// Both hexadecimal forms are read: $7F is 7 * 16 + 15 = 127. Any nonzero number is true, -3
// included. Empty text and text that is no number give the caller's default, as a missing key
// does.
INSTANTIATE_TEST_SUITE_P(Values, IniNumberTest,
                         ::testing::Values(TNumber{"50", 50, true}, TNumber{"0", 0, false},
                                           TNumber{"-3", -3, true}, TNumber{"$7F", 127, true},
                                           TNumber{"0x10", 16, true}, TNumber{"", -1, true},
                                           TNumber{"fifty", -1, true}, TNumber{nullptr, -1, true}));

// Each CR or LF becomes one blank, so CRLF leaves two and the single LF one. Otherwise the text
// would open a Connect section and set its host.
TEST_F(IniFileTest, AWrittenValueCannotAddLines)
{
    TIniFile ini(path());
    ini.WriteString("LoginMg", "LoginName", "x\r\n[Connect]\nRemoteHost=evil");
    EXPECT_EQ(ini.ReadString("Connect", "RemoteHost", "<none>"), "<none>");
    EXPECT_EQ(ini.ReadString("LoginMg", "LoginName", ""), "x  [Connect] RemoteHost=evil");
}

TEST_F(IniFileTest, AnUnwritableFileRaises)
{
    // A regular file stands where the path needs a folder, so the write fails whatever rights the
    // user has. Reading the same path raises nothing and gives the default.
    writeBytes(dir.path() + "/plain", "not a folder");
    TIniFile ini(dir.path() + "/plain/mhClient.ini");
    EXPECT_THROW(ini.WriteString("Style", "LookAndFeel", "3"), TMhRegError);
    EXPECT_EQ(ini.ReadString("Style", "LookAndFeel", "<none>"), "<none>");
}
