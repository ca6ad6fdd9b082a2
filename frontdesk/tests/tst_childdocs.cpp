// The documents of a record on its child page: uploaded, listed, fetched byte-exact and deleted through the
// local store and through the harness's FTP store, on both engines; stored names that are no plain file
// names are refused.
#include "tstSessionOverlay.h"
#include "tstSheets.h"
#include "tstSystemSession.h"

#include "TIniFile.h"
#include "business.h"
#include "uChildRcQuery.h"
#include "umhDocFiles.h"
#include "umhDocRoutines.h"
#include "umhFilter.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace tstsheets;

namespace
{

// Just an id to relate documents to: the link is made by id, so no customer row is inserted for
// it.
const QString C1 = "{C1000000-0000-4000-8000-000000000001}";

enum class TStore { Local, Ftp };

using TDocCase = std::tuple<TBackend, TStore>;

// GoogleTest needs unique names made of letters, digits and underscores; SQLite with the FTP store
// gives sqlite_ftp.
std::string caseName(const ::testing::TestParamInfo<TDocCase> &info)
{
    return std::string(std::get<0>(info.param) == TBackend::Sqlite ? "sqlite" : "mariadb") + "_" +
           (std::get<1>(info.param) == TStore::Local ? "local" : "ftp");
}

// The marker keeps a file that cannot be opened apart from an empty one, and it cannot equal the
// random content the tests compare with.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The parameter is a pair of engine and store, so this fixture starts its session itself instead
// of using the shared session fixture, whose parameter is an engine alone.
class ChildDocsTest : public ::testing::TestWithParam<TDocCase>
{
protected:
    TStore store() const { return std::get<1>(GetParam()); }

    void SetUp() override
    {
        mhtest::ServerInfo maria;
        if (std::get<0>(GetParam()) == TBackend::Maria)
            MHTEST_REQUIRE_SERVER("mariadb", maria);
        if (store() == TStore::Ftp) {
            MHTEST_REQUIRE_SERVER("ftp", ftp);
            // The folder that uploads are expected in is made beforehand, on the server's own
            // disk; the test later looks for the stored file there directly.
            ASSERT_TRUE(QDir().mkpath(ftp.extra + "/CusDoc"));
        }
        // startSession returns an error text, and an empty one means success, so a failure prints
        // its reason.
        ASSERT_EQ(tstsystem::startSession(std::get<0>(GetParam()), maria), QString());
        scope = std::make_unique<TOverlayScope>();
        if (store() == TStore::Ftp) {
            // A network client's store: the server's FTP store under the session key.
            scope->Overlay->Login = 2;
            TIniFile &ini = SessionServices()->AppIni();
            ini.WriteString("Ftp", "FtpHost", ftp.host);
            ini.WriteString("Ftp", "FtpPort", QString::number(ftp.port));
            SessionServices()->CurrUser().UserKey = "CHILDDOCSKEY";
        }
        // Stands in for the desktop viewer: it notes the path and reports success, so no program
        // starts and the tests can tell whether a document was about to be opened.
        SetDocViewerHook([this](const QString &path) {
            opened.append(path);
            return true;
        });
        // 204817 bytes, 17 more than 200 KB, so the size does not divide evenly and rounding shows
        // in the list. Random bytes include zeros and line-end characters, which a transfer in
        // text mode would change.
        content.resize(200 * 1024 + 17);
        for (char &c : content)
            c = char(QRandomGenerator::global()->bounded(256));
        source = work.filePath("合同 第2版.doc");
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is closed when f goes out of scope at the end of SetUp; before that, part of
        // the content may still be buffered.
        f.write(content);
    }

    void TearDown() override
    {
        // The hook captures this fixture, so it is removed before the fixture dies.
        SetDocViewerHook(nullptr);
        // The scope is null when SetUp stopped before creating it, and then the session may not
        // exist either. The key belongs to the session's user and not to the overlay, so it has to
        // be cleared by hand.
        if (scope && store() == TStore::Ftp)
            SessionServices()->CurrUser().UserKey.clear();
        scope.reset();
        SetMsgBoxHook(nullptr);
    }

    // Reads through the same filter that a child page uses and joins ID, file name, size and code
    // with spaces, one text per document of the customer.
    QStringList listed(const TChildRcQuery &docs)
    {
        QVariant data;
        bs_GetCDS(data, *docs.BuildFilter(C1), true);
        TClientDataSet ds;
        ds.SetData(data);
        QStringList rows;
        for (ds.First(); !ds.Eof(); ds.Next())
            rows.append(ds.AsString("ID") + " " + ds.AsString("FileName") + " " + ds.AsString("FileSize") +
                        " " + ds.AsString("Code"));
        return rows;
    }

    mhtest::ServerInfo ftp;
    // Held by pointer because it can be created only once the session has started, and TearDown
    // has to end it at a chosen moment.
    std::unique_ptr<TOverlayScope> scope;
    QStringList opened;
    QTemporaryDir work;
    QString source;
    QByteArray content;
};

TEST_P(ChildDocsTest, ADocumentIsUploadedListedFetchedByteExactAndDeleted)
{
    const TChildRcQuery docs([] {
        TChildTabInfo t;
        t.MstMdId = Customers;
        t.ChildMdId = Documents;
        t.RltType = 3;
        return t;
    }());
    ASSERT_TRUE(docs.IsDocumentTab());
    TDocRowInfo row;
    row.Code = "WD0001";
    row.RcRule = 2;
    row.SizeInKB = true;
    row.RltMdSheetId = Customers;
    row.RltRcId = C1;
    QString id;
    int size = 0;
    ASSERT_TRUE(StoreDocument(source, id, size, row));
    EXPECT_EQ(size, content.size());
    // In both stores the file is kept under the document's id, without its real name; the real
    // name lives in the database row.
    const QString storedFile =
        store() == TStore::Ftp ? ftp.extra + "/CusDoc/" + id : mhhome::homePath("LocalDoc/CusDoc/" + id);
    EXPECT_TRUE(QFile::exists(storedFile));
    // 204817 / 1024 is about 200.02, and the size is rounded up, hence 201 KB.
    EXPECT_EQ(listed(docs), QStringList{id + " 合同 第2版.doc 201 KB WD0001"});

    ASSERT_TRUE(ViewDocument(id, "合同 第2版.doc"));
    ASSERT_EQ(opened.size(), 1);
    // The viewer gets a copy under the document's real name in the temporary folder, so the stored
    // file itself is not what the user's program opens.
    EXPECT_EQ(opened.at(0), QDir(mhhome::homePath("TempDoc")).filePath("合同 第2版.doc"));
    EXPECT_TRUE(readAll(opened.at(0)) == content);
    // The mask joins the three execute bits with read access for others; the copy may have none of
    // the four.
    EXPECT_FALSE(QFileInfo(opened.at(0)).permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                          QFileDevice::ExeOther | QFileDevice::ReadOther));

    // Saved elsewhere under a name the user chose: the same bytes.
    const QString saved = work.filePath("另存.doc");
    ASSERT_TRUE(FetchDocument(id, saved, false));
    EXPECT_TRUE(readAll(saved) == content);

    ASSERT_TRUE(DeleteDocument(id));
    EXPECT_EQ(listed(docs), QStringList());
    EXPECT_FALSE(QFile::exists(storedFile));
    // After the delete a fetch must fail and leave no empty or partial target file behind, which
    // the next check confirms.
    EXPECT_FALSE(FetchDocument(id, work.filePath("gone"), false));
    EXPECT_FALSE(QFile::exists(work.filePath("gone")));
}

TEST_P(ChildDocsTest, AStoredNameThatIsNoPlainFileNameIsNeverOpened)
{
    QString id;
    int size = 0;
    ASSERT_TRUE(StoreDocument(source, id, size, TDocRowInfo()));
    const QString outside = work.filePath("outside.txt");
    // The list covers steps to a parent folder, an absolute path, backslashes, the two dot names,
    // the empty name and control characters. U+202E turns the reading direction, so the name shown
    // would differ from the real one.
    for (const QString &hostile :
         {QString("../outside.txt"), QString("../../etc/passwd"), outside, QString("TempDoc/../x.txt"),
          QString("a\\..\\b.txt"), QString(".."), QString("."), QString(""), QString("a\nb.txt"),
          QString("a") + QChar(0x01) + "b.txt", QString("a") + QChar(0x7f) + ".txt",
          QString("a") + QChar(0x202e) + "txt.exe"}) {
        SCOPED_TRACE(hostile.toStdString());
        EXPECT_FALSE(IsPlainFileName(hostile));
        EXPECT_FALSE(ViewDocument(id, hostile));
    }
    EXPECT_TRUE(opened.isEmpty());
    // The document exists and could be fetched, so a name used as a path would have created this
    // file; its absence shows that nothing was written outside the temporary folder.
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_FALSE(QFile::exists(QDir(mhhome::homePath("")).filePath("outside.txt")));

    // A launcher or a program is data here: fetched, never handed to the desktop.
    for (const QString &runnable : {QString("start.desktop"), QString("run.sh")}) {
        // Opening for writing empties the shared source file, so each round stores just its own
        // short text.
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(runnable.endsWith("sh") ? "#!/bin/sh\necho hi\n"
                                        : "[Desktop Entry]\nType=Application\nExec=true\n");
        // Closed explicitly because StoreDocument reads the file while f is still in scope.
        f.close();
        QString runId;
        ASSERT_TRUE(StoreDocument(source, runId, size, TDocRowInfo()));
        EXPECT_FALSE(ViewDocument(runId, runnable)) << runnable.toStdString();
    }
    EXPECT_TRUE(opened.isEmpty());
    // Inner dots, spaces, Chinese characters and a leading dot are allowed, so the check must not
    // be tightened to a simple list of letters.
    for (const QString &plain : {QString("报价单.v2.txt"), QString("a b.doc"), QString(".hidden")})
        EXPECT_TRUE(IsPlainFileName(plain)) << plain.toStdString();
}

// A MariaDB database is a server's or its network clients': their store is the FTP one.
INSTANTIATE_TEST_SUITE_P(Cases, ChildDocsTest,
                         ::testing::Values(TDocCase{TBackend::Sqlite, TStore::Local},
                                           TDocCase{TBackend::Sqlite, TStore::Ftp},
                                           TDocCase{TBackend::Maria, TStore::Ftp}),
                         caseName);

} // namespace
