// The properties of a stored document, edited in the record form as a user does, on both engines.
#include "IFileHandle.h"
#include "ISessionServices.h"
#include "formbank.h"
#include "mhModal.h"
#include "tstFormDriver.h"
#include "tstLocalStore.h"
#include "tstSessionOverlay.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uDocFolders.h"
#include "ufrmDocPro.h"
#include "umhDocRoutines.h"
#include "umhScramble.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tstsystem;
using namespace tstsheets;

namespace
{

// Checks which right rules let a document keep its folder, then drives the property form on a
// document already in the store. The fixture stores one small text file as a row with rule 8 in
// folder {DIR-P} and writes a folder tree that names that folder, so each parameterised test
// starts from a public document. A test installs its modal hook before it calls Pfrm_SmModifyFrm,
// because the hook has to answer the dialogs that call opens. What the form did is then read back
// from s_doc, from the collected message boxes and from the file store.
TEST(DocFolder, KeptWithinItsArea)
{
    struct Case {
        int stored, chosen;
        bool kept;
    };
    // Rules 1 and 2 share folders, so 1->2 keeps the folder, while 8 keeps it only when it stays
    // 8. Rule 4 keeps none even when nothing changes: 4->4 is false.
    const QList<Case> cases = {{1, 2, true},  {2, 1, true},  {2, 2, true},  {8, 8, true},
                               {8, 2, false}, {2, 8, false}, {4, 4, false}, {2, 4, false}};
    for (const Case &c : cases)
        EXPECT_EQ(TfrmDocPro::KeepsFolder(c.stored, c.chosen), c.kept) << c.stored << "->" << c.chosen;
}

class DocPro : public tstform::TLocalStoreTest
{
protected:
    void Prepare() override
    {
        QFile f(work.filePath("旧版.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("旧内容");
        f.close();
        TDocRowInfo row;
        row.RcRule = 8;
        row.DirId = "{DIR-P}";
        row.Code = "WD9";
        // The content is only a few bytes, yet the form test expects "1 KB", so a started kilobyte
        // counts as a whole one.
        row.SizeInKB = true;
        int size = 0;
        ASSERT_TRUE(StoreDocument(work.filePath("旧版.txt"), id, size, row));
        // The tag names serve as folder captions and DirID as the key. A row with DirId {DIR-P} is
        // therefore shown as 制度\人事 below the public root, whose caption 公共文档 does not come from
        // this tree.
        QDomDocument folders;
        folders.appendChild(folders.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"GBK\""));
        QDomElement root = folders.createElement("DirRoot");
        folders.appendChild(root);
        QDomElement rules = folders.createElement("制度");
        rules.setAttribute("DirID", "{DIR-R}");
        root.appendChild(rules);
        QDomElement p = folders.createElement("人事");
        p.setAttribute("DirID", "{DIR-P}");
        rules.appendChild(p);
        TDocFolders::Public(true);
        // An update creates no row, so the count of 1 also proves that the PublicDocDir entry
        // existed before the tree was written into it.
        ASSERT_EQ(execSql("update s_sysconfig set XmlStm = :P0 where Name = 'PublicDocDir'",
                          {SaveXmlToScrambled(folders)}),
                  1);
    }
    QString id;
};

TEST_P(DocPro, APublicDocumentBecomesRestrictedWithANewFileAndLeavesItsFolder)
{
    QFile f(work.filePath("新版.doc"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1500, 'n'));
    f.close();
    // The hook runs once for the property form and again, nested, for the file dialog that the
    // form opens. Since it returns an int, the ASSERT macros cannot be used inside it; null
    // pointers are met with EXPECT and an early Rejected.
    SetModalHook([this](QDialog *d) {
        QApplication::setActiveWindow(d);
        if (auto *files = qobject_cast<QFileDialog *>(d)) {
            files->setDirectory(work.path());
            // fileNameEdit is the object name inside Qt's own file dialog. A native dialog has no
            // such child, so the lookup would give null.
            auto *name = files->findChild<QLineEdit *>("fileNameEdit");
            EXPECT_NE(name, nullptr);
            if (!name)
                return int(QDialog::Rejected);
            name->setText("新版.doc");
            QTest::keyClick(name, Qt::Key_Return);
            return files->result();
        }
        auto *form = qobject_cast<TfrmDocPro *>(d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        EXPECT_EQ(form->cxedtName->text(), "旧版.txt");
        EXPECT_EQ(form->lblLocation->text(), "公共文档\\制度\\人事");
        EXPECT_EQ(form->lblSize->text(), "1 KB");
        EXPECT_EQ(form->lblCode->text(), "WD9");
        EXPECT_TRUE(form->rbCorp->isChecked());
        EXPECT_FALSE(form->actSave->isVisible());
        // The click comes back only after the nested hook call has answered the file dialog, so
        // the name box can be checked on the next line.
        QTest::mouseClick(form->btnUpdate, Qt::LeftButton);
        EXPECT_EQ(form->cxedtName->text(), "新版.doc");
        // Going from rule 8 to rule 2 leaves the folder's area, as in the 8->2 case of
        // KeepsFolder, which is why DirId is expected to be empty after the save.
        QTest::mouseClick(form->rbLimit, Qt::LeftButton);
        form->actSaveAndClose->trigger();
        return d->result();
    });
    ASSERT_TRUE(Pfrm_SmModifyFrm(nullptr, Documents, id, nullptr)) << boxes.join(' ').toStdString();
    TClientDataSet row =
        query("select FileName, FileExt, FileSize, RcRule, DirId from s_doc where ID = :P0", {id});
    EXPECT_EQ(row.AsString("FileName"), "新版.doc");
    EXPECT_EQ(row.AsString("FileExt"), ".doc");
    // 1500 / 1024 is about 1.46, so this tells rounding up (2 KB) from rounding to the nearest (1
    // KB).
    EXPECT_EQ(row.AsString("FileSize"), "2 KB");
    EXPECT_EQ(row.AsInteger("RcRule"), 2);
    EXPECT_EQ(row.AsString("DirId"), "");
    std::shared_ptr<IFileHandle> store;
    GetFileHandler(false, store);
    ASSERT_TRUE(store);
    // The new bytes are read under the same id, so the content was replaced and no second document
    // made. A stream that is not found becomes an empty array and fails the comparison.
    EXPECT_EQ(store->GetStream(id, "CusDoc\\").value_or(QByteArray()), QByteArray(1500, 'n'));
}

TEST_P(DocPro, AReadOnlyDocumentOfAnotherOwnerIsNotChanged)
{
    // Both columns matter: the refusal is for a read-only document whose owner is a different
    // user.
    ASSERT_EQ(execSql("update s_doc set RcReadOnly = 1, OwnerUserID = 'someone else' where ID = :P0", {id}),
              1);
    SetModalHook([](QDialog *d) {
        auto *form = qobject_cast<TfrmDocPro *>(d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        form->cxedtName->setText("改名.txt");
        form->actSaveAndClose->trigger();
        // A refused save must leave the form open. The hook then has to close it itself, and the
        // unsaved name is dropped.
        EXPECT_TRUE(form->isVisible());
        form->actClose->trigger();
        return d->result();
    });
    EXPECT_FALSE(Pfrm_SmModifyFrm(nullptr, Documents, id, nullptr));
    EXPECT_EQ(boxes, QStringList{"该文档为只读文档，只有文档所属人员才能编辑"});
    EXPECT_EQ(query("select FileName from s_doc where ID = :P0", {id}).AsString("FileName"), "旧版.txt");
}

INSTANTIATE_TEST_SUITE_P(Engines, DocPro, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);

} // namespace
