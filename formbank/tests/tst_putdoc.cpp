// Uploading documents through the upload dialog and its folder picker, driven as a user does, on both
// engines with the local store.
#include "IAppCache.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "formbank.h"
#include "mhModal.h"
#include "tstFormDriver.h"
#include "tstLocalStore.h"
#include "tstSessionOverlay.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uDocFolders.h"
#include "ufrmPutDoc.h"
#include "ufrmSelDocDir.h"
#include "umhDocRoutines.h"
#include "umhScramble.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace tstsystem;
using namespace tstsheets;

namespace
{

// Plays an upload from end to end: the fixture writes small local files, a public folder tree goes
// into the database, and a modal hook then acts as the user in the dialogs that open. The hook is
// re-entered, because clicks in the upload dialog open the file and folder dialogs while its own
// branch is still running. It must be set before the call that opens a dialog. Once the dialogs
// are closed, the tests check the message boxes, the rows and the stored files.
const QString C1 = "{C1000000-0000-4000-8000-000000000001}";

class PutDoc : public tstform::TLocalStoreTest
{
protected:
    void Prepare() override
    {
        // The sizes sit at the kilobyte steps: 1 + 0 * 2047 = 1 byte, 1 + 1 * 2047 = 2048 bytes,
        // and 2049 bytes for the last. The upload test expects them to show as 1, 2 and 3 KB.
        for (int i = 0; i < 3; ++i) {
            files.append(work.filePath(QStringLiteral("文件%1.txt").arg(i)));
            QFile f(files.last());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(i == 2 ? 2049 : 1 + i * 2047, 'x'));
        }
    }
    TMdSheet &docSheet() { return *SessionServices()->AppCache()->GetMdSheet(Documents, false); }

    QStringList files;
};

// Builds a tree of two nested folders, where the element name is the caption and DirID the key
// that an uploaded document later carries in DirId. It is stored scrambled in the PublicDocDir
// row.
void storePublicFolders()
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"GBK\""));
    QDomElement root = doc.createElement("DirRoot");
    doc.appendChild(root);
    QDomElement contracts = doc.createElement("合同");
    contracts.setAttribute("DirID", "{DIR-CONTRACTS}");
    contracts.setAttribute("DirType", 3);
    root.appendChild(contracts);
    QDomElement y2026 = doc.createElement("二零二六");
    y2026.setAttribute("DirID", "{DIR-2026}");
    y2026.setAttribute("DirType", 3);
    contracts.appendChild(y2026);
    TDocFolders::Public(true);
    // An update cannot create the row, so PublicDocDir has to exist by now; the count of 1 proves
    // that the tree was really stored.
    ASSERT_EQ(
        execSql("update s_sysconfig set XmlStm = :P0 where Name = 'PublicDocDir'", {SaveXmlToScrambled(doc)}),
        1);
}

// Searches all levels for an exact caption in the first column and gives the first hit, or null
// when there is none, which the caller must check.
QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &caption)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

TEST_P(PutDoc, ThreeFilesIntoAPublicFolderGiveThreeDocumentsWithOneCodeLinkedToTheRecord)
{
    storePublicFolders();
    QString pickedPath;
    // One hook serves three kinds of dialog and tells them apart by cast. What it returns becomes
    // the dialog's outcome, so after real clicks it passes on the result the dialog itself has
    // set.
    SetModalHook([&](QDialog *d) {
        QApplication::setActiveWindow(d);
        if (auto *files = qobject_cast<QFileDialog *>(d)) {
            // The names typed into the dialog's name box, then "Open".
            files->setDirectory(work.path());
            auto *name = files->findChild<QLineEdit *>("fileNameEdit");
            EXPECT_NE(name, nullptr);
            if (!name)
                return int(QDialog::Rejected);
            name->setText("\"文件0.txt\" \"文件1.txt\" \"文件2.txt\"");
            QTest::keyClick(name, Qt::Key_Return);
            return files->result();
        }
        if (auto *dirs = qobject_cast<TfrmSelDocDir *>(d)) {
            QTreeWidgetItem *node = findNode(dirs->lstDir, "二零二六");
            EXPECT_NE(node, nullptr);
            if (!node)
                return int(QDialog::Rejected);
            const QRect r = dirs->lstDir->visualItemRect(node);
            QTest::mouseClick(dirs->lstDir->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseClick(dirs->btnOkBase, Qt::LeftButton);
            // Read after the OK click and kept outside the hook, so that it can still be compared
            // when the picker is gone.
            pickedPath = dirs->Path;
            return d->result();
        }
        auto *put = qobject_cast<TfrmPutDoc *>(d);
        EXPECT_NE(put, nullptr);
        if (!put)
            return int(QDialog::Rejected);
        EXPECT_EQ(put->windowTitle(), "上传文档");
        EXPECT_EQ(put->btnDocDir->text(), "我的文档");
        QTest::mouseClick(put->btnOkBase, Qt::LeftButton); // nothing chosen yet
        QTest::mouseClick(put->btnChooseFiles, Qt::LeftButton);
        // Each name is quoted and followed by a space, the last one included.
        EXPECT_EQ(put->btnDocPath->text(), "\"文件0.txt\" \"文件1.txt\" \"文件2.txt\" ");
        QTest::mouseClick(put->btnChooseDir, Qt::LeftButton);
        // The path starts with the caption of the top node and joins the levels with backslashes.
        EXPECT_EQ(put->btnDocDir->text(), "公共文档\\合同\\二零二六");
        QTest::mouseClick(put->btnOkBase, Qt::LeftButton);
        return d->result();
    });
    ASSERT_TRUE(Pfrm_SmPutDoc(nullptr, docSheet(), Customers, C1, QString(), QString(), 2));
    // Exactly one box: the first OK click, made without files, is answered by this message and
    // leaves the dialog open for the clicks that follow.
    EXPECT_EQ(boxes, QStringList{"请选择要上传的文件"});
    EXPECT_EQ(pickedPath, "公共文档\\合同\\二零二六");

    // The inner join finds documents only through their link to the customer, so an upload that
    // stored a document but no link would come back short. Sorting by name fixes the order of the
    // sizes compared below.
    TClientDataSet rows =
        query("select d.ID, d.Code, d.RcRule, d.DirId, d.FileName, d.FileExt, d.FileSize, "
              "d.OwnerUserID from s_doc d inner join s_doc_MultiRlt l on l.MultiRcID = d.ID "
              "where l.RltMdSheetID = :P0 and l.RltRcID = :P1 order by d.FileName",
              {Customers, C1});
    ASSERT_EQ(rows.RecordCount(), 3);
    QSet<QString> ids, codes;
    QStringList sizes;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        ids.insert(rows.AsString("ID"));
        codes.insert(rows.AsString("Code"));
        sizes.append(rows.AsString("FileName") + " " + rows.AsString("FileSize"));
        // A public folder makes a public document, whatever level the caller asked for.
        EXPECT_EQ(rows.AsInteger("RcRule"), 8);
        EXPECT_EQ(rows.AsString("DirId"), "{DIR-2026}");
        EXPECT_EQ(rows.AsString("FileExt"), ".txt");
        EXPECT_EQ(rows.AsString("OwnerUserID"), ag_CurrUser()->ID);
        // The stored file is named by the document's ID alone, without the extension.
        EXPECT_TRUE(QFile::exists(mhhome::homePath("LocalDoc/CusDoc/" + rows.AsString("ID"))));
    }
    EXPECT_EQ(ids.size(), 3);
    // The three documents have separate IDs but share one code, as they were uploaded together.
    EXPECT_EQ(codes.size(), 1);
    EXPECT_EQ(sizes, (QStringList{"文件0.txt 1 KB", "文件1.txt 2 KB", "文件2.txt 3 KB"}));
}

TEST_P(PutDoc, TheFolderPickerMakesAFirstTimeUsersRowsAndWantsAFolder)
{
    // A fresh database: no public folder row yet.
    execSql("delete from s_sysconfig where Name = 'PublicDocDir'");
    SetModalHook([&](QDialog *d) {
        auto *dirs = qobject_cast<TfrmSelDocDir *>(d);
        EXPECT_NE(dirs, nullptr);
        if (!dirs)
            return int(QDialog::Rejected);
        EXPECT_EQ(dirs->lstDir->topLevelItemCount(), 2);
        EXPECT_EQ(dirs->lstDir->topLevelItem(0)->text(0), "我的文档");
        EXPECT_EQ(dirs->lstDir->topLevelItem(1)->text(0), "公共文档");
        EXPECT_EQ(dirs->lstDir->topLevelItem(1)->childCount(), 0);
        // With no current node the OK click must leave the dialog unaccepted and show the message
        // checked below; only then is a folder picked.
        dirs->lstDir->setCurrentItem(nullptr);
        QTest::mouseClick(dirs->btnOkBase, Qt::LeftButton);
        EXPECT_FALSE(dirs->result() == QDialog::Accepted);
        dirs->lstDir->setCurrentItem(dirs->lstDir->topLevelItem(0));
        QTest::mouseClick(dirs->btnOkBase, Qt::LeftButton);
        return d->result();
    });
    TfrmSelDocDir picker(nullptr);
    ASSERT_EQ(ExecModal(&picker), QDialog::Accepted);
    EXPECT_EQ(boxes, QStringList{"请选择上传目录"});
    EXPECT_EQ(picker.Path, "我的文档");
    // The user's own root gives type 0, unlike the public folders stored by the upload test, which
    // carry 3.
    EXPECT_EQ(picker.DirType, 0);
    EXPECT_EQ(query("select count(*) AS N from s_user_config where UserID = :P0", {ag_CurrUser()->ID})
                  .AsInteger("N"),
              1);
    // The row deleted at the start is there again, and only once.
    EXPECT_EQ(query("select count(*) AS N from s_sysconfig where Name = 'PublicDocDir'").AsInteger("N"), 1);
}

// A started kilobyte counts as a whole one: 2048 bytes are exactly 2 KB, and one byte more gives 3
// KB. Zero stays 0 KB.
TEST(DocSize, KilobytesRoundedUp)
{
    const QList<QPair<qint64, QString>> cases = {
        {0, "0 KB"}, {1, "1 KB"}, {1024, "1 KB"}, {2048, "2 KB"}, {2049, "3 KB"}};
    for (const auto &c : cases)
        EXPECT_EQ(DocSizeText(c.first), c.second) << c.first;
}

// Each PutDoc test runs once per engine; the size test needs no database and runs once.
INSTANTIATE_TEST_SUITE_P(Engines, PutDoc, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);

} // namespace
