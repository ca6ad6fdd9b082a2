/*
 * Runs the same store tests on the plain FTP handle and on the one with progress, both taken by
 * name from the library. The fixture opens a handle, and the tests put, get and delete through it,
 * then look at the server's folder directly on disk, so a mistake shared by writing and reading
 * still shows. Where the two kinds report a failure differently, the flags of the parameter row
 * choose the expected result. The stored form is compared with fixed bytes, with encode() and with
 * what the local handle writes.
 */
#include "IFileHandle.h"
#include "mhAppHome.h"
#include "mhLoader.h"
#include "mhStoredFile.h"
#include "mhTestServers.h"
#include "umhInfo.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "tstFiles.h"

#include <ostream>

namespace
{

// Fixed bytes pin the stored form without going through encode(). The first four hold the length,
// 5 for hello.
const QByteArray helloStored = QByteArray::fromHex("0500000078dacb48cdc9c90700062c0215");
// Empty content has a length of 0 and still carries a complete zlib stream, which makes 12 bytes
// in all.
const QByteArray emptyStored = QByteArray::fromHex("0000000078da030000000001");

// The two handles over the FTP store differ only where their errors go.
struct Kind {
    const char *label;
    // Passed to the library's function, which picks the handle by it.
    bool showProgress;
    bool getFileRaises;       // a damaged stored file: raised, or GetFile false
    bool deleteMissingRaises; // a missing stored file: raised, or Delete false
};
void PrintTo(const Kind &k, std::ostream *os)
{
    *os << k.label;
}

// Handles taken by name from the library, as the document routines take them, on the harness's store.
// Every test uses names of its own, so tests may share the store.
class FtpStore : public testing::TestWithParam<Kind>
{
protected:
    // A failed ASSERT in here keeps the test body from running, so the bodies use the handle and
    // the folders without checking them again.
    void SetUp() override
    {
        MHTEST_REQUIRE_SERVER("ftp", info);
        mhhome::setProgramDir(mhtest::binDir());
        void *lib = nullptr; // stays loaded, as for every caller
        get = LoadDllProcAs<TFtpGetFtpClientProc>("ferry.dll", "Ftp_GetFtpClient", lib);
        ASSERT_NE(get, nullptr);
        ASSERT_TRUE(QDir().mkpath(info.extra + "/CusDoc"));
        handle = open("SESSIONKEY0123456789");
        ASSERT_NE(handle, nullptr);
        tag = mhstored::newName();
        ASSERT_TRUE(work.isValid());
    }

    // Opens a further handle on the same store. Only the user name varies, which lets a test try a
    // log-in that is refused.
    std::shared_ptr<IFileHandle> open(const QString &user)
    {
        std::shared_ptr<IFileHandle> h;
        get(h, info.host, info.port, user, QString(), GetParam().showProgress);
        return h;
    }

    QString onServer(const QString &name) const { return info.extra + "/CusDoc/" + name; }
    QString local(const QString &name) const { return work.filePath(name); }

    mhtest::ServerInfo info;
    TFtpGetFtpClientProc get = nullptr;
    std::shared_ptr<IFileHandle> handle;
    QString tag;
    QTemporaryDir work;
};

TEST_P(FtpStore, StoredBytesOnTheServer)
{
    QString hello = tag + "hello";
    ASSERT_TRUE(handle->PutStream("hello", hello, "CusDoc\\"));
    EXPECT_EQ(readAll(onServer(hello)).toHex(' '), helloStored.toHex(' '));

    writeAll(local("empty"), QByteArray());
    QString empty = tag + "empty";
    // Starting at -1 shows that PutFile really sets the size, even when the answer is 0.
    int size = -1;
    ASSERT_TRUE(handle->PutFile(local("empty"), empty, "CusDoc\\", size));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(readAll(onServer(empty)).toHex(' '), emptyStored.toHex(' '));
}

TEST_P(FtpStore, PutExistsGetDelete)
{
    // 307200 bytes are more than two chunks of 131072, so the content passes through the coder in
    // several pieces.
    const QByteArray content = randomBytes(300 * 1024);
    writeAll(local("doc.bin"), content);
    QString name = tag;
    int size = -1;
    ASSERT_TRUE(handle->PutFile(local("doc.bin"), name, "CusDoc\\", size));
    EXPECT_EQ(name, tag);
    // The size handed back is that of the local file, not of the compressed one.
    EXPECT_EQ(size, content.size());
    EXPECT_EQ(readAll(onServer(tag)), mhstored::encode(content));

    EXPECT_TRUE(handle->Exists(tag, "CusDoc\\"));
    ASSERT_TRUE(handle->GetFile(tag, local("back.bin"), "CusDoc\\"));
    EXPECT_EQ(readAll(local("back.bin")), content);
    EXPECT_EQ(handle->GetStream(tag, "CusDoc\\"), content);

    EXPECT_TRUE(handle->Delete(tag, "CusDoc\\"));
    // The disk is checked as well, since the handle's own answer could be wrong in the same way as
    // its delete.
    EXPECT_FALSE(QFile::exists(onServer(tag)));
    EXPECT_FALSE(handle->Exists(tag, "CusDoc\\"));
}

// The name is passed by reference: an empty one is filled in by the call, a given one stays as it
// is and its file is overwritten. The pattern asks for two braces around 36 characters, 38 in all.
TEST_P(FtpStore, EmptyNameBecomesANewGuidAndAGivenNameIsReplaced)
{
    QString name;
    ASSERT_TRUE(handle->PutStream("first", name, "CusDoc\\"));
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F-]{36}\\}$").match(name).hasMatch()) << name.toStdString();
    EXPECT_EQ(readAll(onServer(name)), mhstored::encode("first"));

    QString again = name;
    ASSERT_TRUE(handle->PutStream("second", again, "CusDoc\\"));
    EXPECT_EQ(again, name);
    EXPECT_EQ(handle->GetStream(name, "CusDoc\\"), QByteArray("second"));
}

TEST_P(FtpStore, MissingStoredFile)
{
    // The target already exists, to show that a failed download neither empties nor removes it.
    writeAll(local("keep.txt"), "keep");
    EXPECT_FALSE(handle->GetFile(tag, local("keep.txt"), "CusDoc\\"));
    EXPECT_EQ(readAll(local("keep.txt")), QByteArray("keep"));
    EXPECT_EQ(handle->GetStream(tag, "CusDoc\\"), std::nullopt);
    EXPECT_FALSE(handle->Exists(tag, "CusDoc\\"));
    if (GetParam().deleteMissingRaises)
        EXPECT_THROW(handle->Delete(tag, "CusDoc\\"), TMhRegError);
    else
        EXPECT_FALSE(handle->Delete(tag, "CusDoc\\"));
}

TEST_P(FtpStore, DamagedStoredFileFailsCleanly)
{
    QByteArray damaged = mhstored::encode(randomBytes(1000));
    // A zlib stream ends with a checksum of four bytes. Cutting three leaves the compressed data
    // whole, so the damage shows only at the very end of decoding, when content has already been
    // produced.
    damaged.chop(3);
    writeAll(onServer(tag), damaged);
    writeAll(local("keep.txt"), "keep");
    if (GetParam().getFileRaises)
        EXPECT_THROW(handle->GetFile(tag, local("keep.txt"), "CusDoc\\"), TMhRegError);
    else
        EXPECT_FALSE(handle->GetFile(tag, local("keep.txt"), "CusDoc\\"));
    EXPECT_EQ(readAll(local("keep.txt")), QByteArray("keep"));
    // GetStream answers with no value for both kinds, even for the handle whose GetFile raises.
    EXPECT_EQ(handle->GetStream(tag, "CusDoc\\"), std::nullopt);
}

TEST_P(FtpStore, NamesWithAFolderPartAreRefused)
{
    // The progress form reports its errors itself and answers false; the plain handle raises.
    const auto refused = [](const std::function<bool()> &call) {
        // Counts a false answer and a TMhRegError alike as a refusal, so one check serves both
        // kinds. Another type of exception would still fail the test.
        try {
            return !call();
        } catch (const TMhRegError &) {
            return true;
        }
    };
    QString name = "..\\..\\" + tag;
    EXPECT_TRUE(refused([&] { return handle->PutStream("payload", name, "CusDoc\\"); }));
    // Looks where the file would land if the folder part were dropped or only partly followed: in
    // the document folder and in the store's root.
    EXPECT_FALSE(QFile::exists(onServer(tag)));
    EXPECT_FALSE(QFile::exists(info.extra + "/" + tag));
    EXPECT_TRUE(refused([&] { return handle->Exists("../" + tag, "CusDoc\\"); }));
    EXPECT_EQ(handle->GetStream("/" + tag, "CusDoc\\"), std::nullopt);
}

TEST_P(FtpStore, SameStoredBytesAsTheLocalHandle)
{
    void *lib = nullptr;
    auto getLocal = LoadDllProcAs<TFtpGetLocalFileHandelProc>("ferry.dll", "Ftp_GetLocalFileHandel", lib);
    ASSERT_NE(getLocal, nullptr);
    std::shared_ptr<IFileHandle> localHandle;
    getLocal(localHandle);
    // The local handle does not make a missing folder, so it has to exist before the put.
    ASSERT_TRUE(QDir().mkpath(mhhome::homePath("LocalDoc/CusDoc")));

    // Half a mix: 100000 bytes that hardly compress, then 200000 that compress very well. The
    // 300000 bytes together cross two chunk borders, where the two writers could differ.
    const QByteArray content = randomBytes(100000) + QByteArray(200000, 'z');
    // Each put may change its name argument, so each has a variable of its own. The same name is
    // free in both stores.
    QString ftpName = tag, localName = tag;
    ASSERT_TRUE(handle->PutStream(content, ftpName, "CusDoc\\"));
    ASSERT_TRUE(localHandle->PutStream(content, localName, "CusDoc\\"));
    const QByteArray onFtp = readAll(onServer(tag));
    EXPECT_EQ(onFtp, readAll(mhhome::homePath("LocalDoc/CusDoc/" + tag)));
    EXPECT_EQ(onFtp, mhstored::encode(content));
}

// A refused log-in still yields a handle, and the failure shows at the first operation. Exists
// raises for both kinds and GetStream gives no value, but a put answers false with progress and
// raises without.
TEST_P(FtpStore, FailedLogInIsSilentAndOperationsFail)
{
    std::shared_ptr<IFileHandle> refused = open(QString()); // the store refuses an empty user name
    ASSERT_NE(refused, nullptr);
    EXPECT_THROW(refused->Exists(tag, "CusDoc\\"), TMhRegError);
    EXPECT_EQ(refused->GetStream(tag, "CusDoc\\"), std::nullopt);
    QString name = tag;
    if (GetParam().showProgress)
        EXPECT_FALSE(refused->PutStream("x", name, "CusDoc\\"));
    else
        EXPECT_THROW(refused->PutStream("x", name, "CusDoc\\"), TMhRegError);
    EXPECT_FALSE(QFile::exists(onServer(tag)));
}

// The label becomes the end of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Handles, FtpStore,
                         testing::Values(Kind{"Plain", false, false, true},
                                         Kind{"WithProgress", true, true, false}),
                         [](const testing::TestParamInfo<Kind> &i) { return std::string(i.param.label); });

} // namespace
