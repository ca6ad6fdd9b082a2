/*
 * Tests the handle that keeps its stored files in a local folder, mostly through the library
 * function that hands it out. The fixture empties the document folder before each test, after
 * which the tests put and get content and compare the files on disk with encode() or fixed bytes.
 * Failures mostly raise TMhRegError here, but a missing stored file is an ordinary answer. The
 * last tests build the handle directly, with a function that supplies the store's folder, to show
 * when that function is asked.
 */
#include "IFileHandle.h"
#include "TmhLocalFile.h"
#include "mhAppHome.h"
#include "mhLoader.h"
#include "mhStoredFile.h"
#include "mhTestServers.h"
#include "umhInfo.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tstFiles.h"

#include <ostream>

namespace
{

// The handle of a stand-alone login, taken by name as the document routines take it. Its store is
// LocalDoc\ in the application home, with the folder CusDoc\ made beforehand.
class LocalFile : public testing::Test
{
protected:
    void SetUp() override
    {
        mhhome::setProgramDir(mhtest::binDir());
        void *lib = nullptr; // stays loaded, as for every caller
        auto get = LoadDllProcAs<TFtpGetLocalFileHandelProc>("ferry.dll", "Ftp_GetLocalFileHandel", lib);
        ASSERT_NE(get, nullptr);
        get(handle);
        ASSERT_NE(handle, nullptr);
        store = mhhome::homePath("LocalDoc");
        // The store outlives a test and the tests use fixed names such as DOC1, so leftovers would
        // spoil checks for missing files. The work folder is new for each test and needs no such
        // step.
        QDir(store + "/CusDoc").removeRecursively();
        ASSERT_TRUE(QDir().mkpath(store + "/CusDoc"));
        ASSERT_TRUE(work.isValid());
    }

    QString stored(const QString &name) const { return store + "/CusDoc/" + name; }
    QString local(const QString &name) const { return work.filePath(name); }

    std::shared_ptr<IFileHandle> handle;
    QString store;
    QTemporaryDir work;
};

TEST_F(LocalFile, PutExistsGetDeleteUnderAGivenName)
{
    // Text outside ASCII and a CR LF pair show that content is handled as bytes, with no
    // conversion of characters or line ends. The long run takes it past one chunk of 131072.
    const QByteArray content = "合同正文\r\n" + QByteArray(200000, 'x');
    writeAll(local("doc.txt"), content);
    QString name = "DOC1";
    int size = -1;
    ASSERT_TRUE(handle->PutFile(local("doc.txt"), name, "CusDoc\\", size));
    EXPECT_EQ(name, "DOC1");
    // Both sides count bytes, so a Chinese character counts as several.
    EXPECT_EQ(size, content.size());
    EXPECT_EQ(readAll(stored("DOC1")), mhstored::encode(content));

    EXPECT_TRUE(handle->Exists("DOC1", "CusDoc\\"));
    ASSERT_TRUE(handle->GetFile("DOC1", local("back.txt"), "CusDoc\\"));
    EXPECT_EQ(readAll(local("back.txt")), content);
    EXPECT_EQ(handle->GetStream("DOC1", "CusDoc\\"), content);

    handle->Delete("DOC1", "CusDoc\\");
    // This handle's Delete is true for a file that was not there as well, so the disk has to show
    // that the file is gone.
    EXPECT_FALSE(QFile::exists(stored("DOC1")));
    EXPECT_FALSE(handle->Exists("DOC1", "CusDoc\\"));
}

struct GoldenRow {
    const char *label;
    QByteArray content;
    QByteArray stored;
};
void PrintTo(const GoldenRow &r, std::ostream *os)
{
    *os << r.label;
}

class LocalGolden : public LocalFile, public testing::WithParamInterface<GoldenRow>
{
};

// A file and a stream take different ways in, and with the same content must give the same stored
// bytes.
TEST_P(LocalGolden, StoredBytesOfFileAndStream)
{
    writeAll(local("in"), GetParam().content);
    QString fileName = "FROMFILE";
    int size = -1;
    ASSERT_TRUE(handle->PutFile(local("in"), fileName, "CusDoc\\", size));
    EXPECT_EQ(size, GetParam().content.size());
    QString streamName = "FROMSTREAM";
    ASSERT_TRUE(handle->PutStream(GetParam().content, streamName, "CusDoc\\"));
    EXPECT_EQ(readAll(stored("FROMFILE")).toHex(' '), GetParam().stored.toHex(' '));
    EXPECT_EQ(readAll(stored("FROMSTREAM")).toHex(' '), GetParam().stored.toHex(' '));
}

// These rows do not rely on encode(), so a change to the stored form that encode() and decode()
// both follow still fails here. Files already in a store depend on that form.
INSTANTIATE_TEST_SUITE_P(
    Bytes, LocalGolden,
    testing::Values(GoldenRow{"hello", "hello", QByteArray::fromHex("0500000078dacb48cdc9c90700062c0215")},
                    GoldenRow{"empty", "", QByteArray::fromHex("0000000078da030000000001")}));

// The second put goes to the name the first one made up; reading it back shows that the old
// content was replaced and the name kept.
TEST_F(LocalFile, EmptyNameBecomesANewGuidAndAGivenNameIsReplaced)
{
    QString name;
    ASSERT_TRUE(handle->PutStream("first", name, "CusDoc\\"));
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F-]{36}\\}$").match(name).hasMatch()) << name.toStdString();
    EXPECT_TRUE(QFile::exists(stored(name)));

    QString again = name;
    ASSERT_TRUE(handle->PutStream("second", again, "CusDoc\\"));
    EXPECT_EQ(again, name);
    EXPECT_EQ(handle->GetStream(name, "CusDoc\\"), QByteArray("second"));
}

// A missing file is no error for this handle, and its Delete even answers true, where the FTP
// handles answer false or raise.
TEST_F(LocalFile, MissingStoredFileGivesFalseAndLeavesTheLocalFile)
{
    writeAll(local("keep.txt"), "keep");
    EXPECT_FALSE(handle->GetFile("NOSUCH", local("keep.txt"), "CusDoc\\"));
    EXPECT_EQ(readAll(local("keep.txt")), QByteArray("keep"));
    EXPECT_EQ(handle->GetStream("NOSUCH", "CusDoc\\"), std::nullopt);
    EXPECT_FALSE(handle->Exists("NOSUCH", "CusDoc\\"));
    EXPECT_TRUE(handle->Delete("NOSUCH", "CusDoc\\"));
}

TEST_F(LocalFile, DamagedStoredFileRaisesAndLeavesTheLocalFile)
{
    QByteArray damaged = mhstored::encode("some content");
    // Two bytes less leave the stream's closing checksum incomplete, though the compressed data
    // before it is whole.
    damaged.chop(2);
    writeAll(stored("BAD"), damaged);
    writeAll(local("keep.txt"), "keep");
    EXPECT_THROW(handle->GetFile("BAD", local("keep.txt"), "CusDoc\\"), TMhRegError);
    EXPECT_EQ(readAll(local("keep.txt")), QByteArray("keep"));
    // GetStream raises here too, so a caller can tell a damaged file from a missing one, which
    // gives no value.
    EXPECT_THROW(handle->GetStream("BAD", "CusDoc\\"), TMhRegError);
}

// A folder missing from the store is an error and is not made on the way, so a mistyped folder key
// cannot start a new folder. PutFile raises as well when its source cannot be read.
TEST_F(LocalFile, MissingFolderOrLocalFileRaises)
{
    QString name = "X";
    EXPECT_THROW(handle->PutStream("x", name, "MailAtt\\"), TMhRegError);
    EXPECT_FALSE(QDir(store + "/MailAtt").exists());
    int size = 0;
    EXPECT_THROW(handle->PutFile(local("nosuch"), name, "CusDoc\\", size), TMhRegError);
}

class LocalTraversal : public LocalFile, public testing::WithParamInterface<const char *>
{
};

TEST_P(LocalTraversal, NamesWithAFolderPartAreRefused)
{
    const QString name = QString::fromUtf8(GetParam());
    // From CusDoc two steps up lead out of the store into the folder that holds it, so this is
    // where ../../escaped would land. A leftover there is removed first, or the later check would
    // fail for the wrong reason.
    const QString outside = QDir::cleanPath(store + "/../escaped");
    QFile::remove(outside);
    QString putName = name;
    EXPECT_THROW(handle->PutStream("payload", putName, "CusDoc\\"), TMhRegError);
    EXPECT_THROW(handle->Exists(name, "CusDoc\\"), TMhRegError);
    // Delete must refuse the name as well, although for a plain missing name it answers true.
    EXPECT_THROW(handle->Delete(name, "CusDoc\\"), TMhRegError);
    EXPECT_FALSE(QFile::exists(outside));
    // Catches a file that climbed only one step and landed in the store's own folder.
    EXPECT_EQ(QDir(store).entryList(QDir::Files), QStringList());
}

// The names cover both separators, an absolute path, a subfolder without any climbing, the bare
// parent folder and a name that ends in a separator.
INSTANTIATE_TEST_SUITE_P(Names, LocalTraversal,
                         testing::Values("..\\..\\escaped", "../../escaped", "/tmp/../escaped", "x/escaped",
                                         "..", "sub\\"));

TEST_F(LocalFile, FolderKeysLeavingTheStoreAreRefused)
{
    // The second key starts with a valid folder and climbs out afterwards, so a look at the first
    // component alone would let it through. The third is absolute.
    for (const char *folder : {"..\\", "CusDoc\\..\\..\\", "/tmp\\"}) {
        // Set afresh for each key, because the put takes the name by reference and could change
        // it.
        QString name = "escaped";
        EXPECT_THROW(handle->PutStream("payload", name, folder), TMhRegError) << folder;
    }
    EXPECT_FALSE(QFile::exists(QDir::cleanPath(store + "/../escaped")));
}

TEST_F(LocalFile, StoreFolderIsAskedAtEveryOperation)
{
    QTemporaryDir a, b;
    ASSERT_TRUE(QDir().mkpath(a.filePath("CusDoc")) && QDir().mkpath(b.filePath("CusDoc")));
    QString docDir = a.path() + "\\"; // as the ini spells it
    // The function reads docDir by reference, so each change below reaches the handle without
    // making a new one.
    TmhLocalFile local([&] { return docDir; });
    QString name = "N";
    ASSERT_TRUE(local.PutStream("in a", name, "CusDoc\\"));
    EXPECT_TRUE(QFile::exists(a.filePath("CusDoc/N")));
    // The file exists in the first folder only, so the answer turns false here and true again
    // after the switch back. The paths also come without the closing backslash now, which must
    // work as well.
    docDir = b.path();
    EXPECT_FALSE(local.Exists("N", "CusDoc\\"));
    docDir = a.path();
    EXPECT_TRUE(local.Exists("N", "CusDoc\\"));
}

TEST_F(LocalFile, EmptyStoreFolderMeansTheCurrentFolder)
{
    QTemporaryDir cwd;
    ASSERT_TRUE(QDir().mkpath(cwd.filePath("CusDoc")));
    // The current folder belongs to the whole process, so the old one is kept and put back for the
    // tests that follow.
    const QString before = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    TmhLocalFile local([] { return QString(); });
    QString name = "N";
    const bool stored = local.PutStream("here", name, "CusDoc\\");
    // Put back before the checks and before the temporary folder is removed, as some systems
    // refuse to delete a folder that is in use as the current one.
    QDir::setCurrent(before);
    EXPECT_TRUE(stored);
    EXPECT_EQ(readAll(cwd.filePath("CusDoc/N")), mhstored::encode("here"));
}

} // namespace
