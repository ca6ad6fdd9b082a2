/*
 * Checks that AddDocument and DeleteDocument keep a document's row in s_doc and its file in the
 * store together: both are there or neither is. SetUp starts an SQLite session, opens the store
 * and writes a small source file. The tests then call the two routines and look at the results
 * directly, through SQL on the pool and through the store. Several tests make one half fail, by a
 * missing source, a taken key or a renamed table, and check that the other half is undone or left
 * alone.
 */
#include "tstSheets.h"
#include "tstSystemSession.h"

#include "TMdSheet.h"
#include "mhFormat.h"
#include "umhDocRoutines.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace tstsheets;

namespace
{

// The store takes the folder with a trailing backslash; on disk it is LocalDoc/CusDoc under the
// home path.
const QString Folder = "CusDoc\\";

class DocRoutinesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(tstsystem::requireSession(TBackend::Sqlite, &window));
        ag_GetPool(pool);
        // The stand-alone start makes the store's folders; the store itself makes none.
        ASSERT_TRUE(QDir(mhhome::homePath("LocalDoc/CusDoc")).exists());
        GetFileHandler(false, store);
        ASSERT_NE(store, nullptr);
        // Two dots in the name show that the extension is taken from the last one: ".txt", not
        // ".v2.txt".
        source = dir.filePath("报价单.v2.txt");
        // Closed when SetUp returns, which puts the content on disk before a test reads it.
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QSqlQuery exec(const QString &sql, const QVariantList &values = {})
    {
        return execOnPool(*pool, sql, values);
    }

    int docRows(const QString &id) { return rows("s_doc", "Id", id); }

    // Table and key are joined into the text because SQL cannot bind identifiers. A failed query
    // gives -1, so it cannot pass for an expected 0.
    int rows(const QString &table, const QString &key, const QString &id)
    {
        QSqlQuery q = exec("select count(*) from " + table + " where " + key + " = ?", {id});
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The marker differs from the content and from an empty file, so a missing document shows up
    // as such in a comparison.
    QByteArray stored(const QString &id)
    {
        const std::optional<QByteArray> s = store->GetStream(id, Folder);
        return s ? *s : QByteArray("<missing>");
    }

    QObject window;
    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IFileHandle> store;
    QTemporaryDir dir;
    QString source;
    // Sizes are in bytes, not characters: five Chinese characters of three UTF-8 bytes and the
    // line feed make 16.
    const QByteArray content = "第一版报价\n";
};

} // namespace

TEST_F(DocRoutinesTest, AddedDocumentIsStoredWithItsRowAndOpensAgain)
{
    QString id = "{DOC-GIVEN}";
    int size = -1;
    ASSERT_TRUE(AddDocument(source, id, size, false));
    EXPECT_EQ(id, "{DOC-GIVEN}");
    EXPECT_EQ(size, content.size());

    QSqlQuery q = exec("select Code, RcRule, CreateDate, FileName, FileExt, OwnerOrgId, OwnerOrgIdValues, "
                       "OwnerUserID, OwnerUserIDValues, FileSize from s_doc where Id = ?",
                       {id});
    ASSERT_TRUE(q.next());
    const TUserInfo *user = ag_CurrUser();
    EXPECT_EQ(q.value(0).toString(), "");
    EXPECT_EQ(q.value(1).toInt(), 0);
    EXPECT_LT(qAbs(StrToDateTimeDef(q.value(2).toString(), QDateTime()).secsTo(QDateTime::currentDateTime())),
              300);
    EXPECT_EQ(q.value(3).toString(), "报价单.v2.txt");
    EXPECT_EQ(q.value(4).toString(), ".txt");
    EXPECT_EQ(q.value(5).toString(), user->OrgID);
    EXPECT_EQ(q.value(6).toString(), user->OrgName);
    EXPECT_EQ(q.value(7).toString(), user->ID);
    EXPECT_EQ(q.value(8).toString(), user->Name);
    EXPECT_EQ(q.value(9).toInt(), content.size());
    // Without this the comparison of the owner above could pass with both sides empty.
    EXPECT_FALSE(user->ID.isEmpty());

    const QString opened = dir.filePath("opened");
    ASSERT_TRUE(store->GetFile(id, opened, Folder));
    QFile f(opened);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), content);
}

// A text of spaces counts as blank too. The new id comes back through the parameter and must be
// the key of both row and file.
TEST_F(DocRoutinesTest, BlankDocumentIdIsReplacedByANewGuid)
{
    for (const QString &blank : {QString(), QString("  ")}) {
        QString id = blank;
        int size = 0;
        ASSERT_TRUE(AddDocument(source, id, size, false));
        EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F-]{36}\\}$").match(id).hasMatch()) << id.toStdString();
        EXPECT_EQ(docRows(id), 1);
        EXPECT_EQ(stored(id), content);
    }
}

TEST_F(DocRoutinesTest, CodeRuleOfTheDocumentSheetGivesTheCode)
{
    QSqlQuery q = exec("select DtName, Caption, FrameXml from s_mdsheet where ID = ?", {Documents});
    ASSERT_TRUE(q.next());
    TMdSheet sheet(Documents, q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    // Parts already in the sheet's rule would add to the code, so they are removed first.
    while (!sheet.CodeRuleNode.firstChild().isNull())
        sheet.CodeRuleNode.removeChild(sheet.CodeRuleNode.firstChild());
    // The tags P1 and P2 are arbitrary: a part is recognised by its CodeRlType attribute.
    QDomElement constant = sheet.XmlDoc.createElement("P1");
    constant.setAttribute("CodeRlType", "常量");
    constant.setAttribute("ConstValue", "WD");
    QDomElement serial = sheet.XmlDoc.createElement("P2");
    serial.setAttribute("CodeRlType", "流水号");
    serial.setAttribute("NumLength", "3");
    serial.setAttribute("GuidStr", "{DOC-SERIAL}");
    sheet.CodeRuleNode.appendChild(constant);
    sheet.CodeRuleNode.appendChild(serial);
    // AddDocument is not given the sheet object, so the changed rule takes effect only once it is
    // saved, in the scrambled form the column holds.
    exec("update s_mdsheet set FrameXml = ? where ID = ?", {SaveXmlToScrambled(sheet.XmlDoc), Documents});

    for (const char *expected : {"WD001", "WD002"}) {
        QString id;
        int size = 0;
        ASSERT_TRUE(AddDocument(source, id, size, true));
        QSqlQuery row = exec("select Code, RcRule from s_doc where Id = ?", {id});
        ASSERT_TRUE(row.next());
        EXPECT_EQ(row.value(0).toString(), expected);
        // RcRule is 2 when the code came from the rule, against 0 for a document added without
        // one.
        EXPECT_EQ(row.value(1).toInt(), 2);
    }
}

TEST_F(DocRoutinesTest, FailedStoreLeavesNoRow)
{
    QString id = "{DOC-NOFILE}";
    int size = 0;
    EXPECT_FALSE(AddDocument(dir.filePath("no-such-file.doc"), id, size, false));
    EXPECT_EQ(docRows(id), 0);
    // With no source to copy, not even an empty file may stay behind under this id.
    EXPECT_FALSE(store->Exists(id, Folder));
}

TEST_F(DocRoutinesTest, RefusedRowLeavesNoStoredFile)
{
    // A row without a stored file, so only the insert can refuse the key.
    exec("insert into s_doc (ID, FileName) values (?, ?)", {"{DOC-ROWONLY}", "旧.txt"});
    QString id = "{DOC-ROWONLY}";
    int size = 0;
    EXPECT_FALSE(AddDocument(source, id, size, false));
    EXPECT_FALSE(store->Exists(id, Folder));
    // Undoing the failed add must not take away the older row with the same key.
    EXPECT_EQ(docRows(id), 1);
}

TEST_F(DocRoutinesTest, ExistingStoredDocumentIsNeverOverwritten)
{
    QString id = "{DOC-TWICE}";
    int size = 0;
    ASSERT_TRUE(AddDocument(source, id, size, false));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("另一个文件");
    // Closed explicitly because the next call reads this file while f still exists; unwritten data
    // would be missed.
    f.close();
    EXPECT_FALSE(AddDocument(source, id, size, false));
    // The source now has other bytes, so this would notice an overwrite that a second copy of the
    // same text would hide.
    EXPECT_EQ(stored(id), content);
    EXPECT_EQ(docRows(id), 1);
}

TEST_F(DocRoutinesTest, DeletedDocumentLosesRowsLinksAndFile)
{
    QString id;
    int size = 0;
    ASSERT_TRUE(AddDocument(source, id, size, false));
    // A link from the document to a record of some sheet, which has to go with the document.
    exec("insert into s_doc_multirlt (MultiRcID, RltMdSheetID, RltRcID) values (?, ?, ?)",
         {id, "{SHEET}", "{RC}"});
    ASSERT_TRUE(DeleteDocument(id));
    EXPECT_EQ(docRows(id), 0);
    EXPECT_EQ(rows("s_doc_multirlt", "MultiRcID", id), 0);
    EXPECT_FALSE(store->Exists(id, Folder));

    // A document whose file is already gone can still be removed.
    exec("insert into s_doc (ID, FileName) values (?, ?)", {"{DOC-NOSTORE}", "x.txt"});
    EXPECT_TRUE(DeleteDocument("{DOC-NOSTORE}"));
    EXPECT_EQ(docRows("{DOC-NOSTORE}"), 0);
}

TEST_F(DocRoutinesTest, RefusedRowDeletionKeepsDocumentAndFile)
{
    QString id;
    int size = 0;
    ASSERT_TRUE(AddDocument(source, id, size, false));
    // With the link table gone the database part of the deletion fails. The document row and the
    // file must both survive, so the file may not be removed before the rows are.
    exec("alter table s_doc_multirlt rename to s_doc_multirlt_away");
    EXPECT_FALSE(DeleteDocument(id));
    EXPECT_EQ(docRows(id), 1);
    EXPECT_EQ(stored(id), content);
    // Puts the table back for whatever uses this database next.
    exec("alter table s_doc_multirlt_away rename to s_doc_multirlt");
}

TEST_F(DocRoutinesTest, ADamagedStoredFileDoesNotKeepItsDocument)
{
    QString id;
    int size = 0;
    ASSERT_TRUE(AddDocument(source, id, size, false));
    // The store keeps the file under the bare id without an extension, so it can be spoiled here
    // behind the store's back.
    QFile f(mhhome::homePath("LocalDoc/CusDoc/" + id));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no stored file");
    f.close();
    EXPECT_TRUE(DeleteDocument(id));
    EXPECT_EQ(docRows(id), 0);
    // The damaged file is removed as well, not merely left without a row.
    EXPECT_FALSE(f.exists());
}
