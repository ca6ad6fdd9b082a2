// The stored-document chooser: what each area lists, and the dialog driven as a user does, on both engines.
#include "ISessionServices.h"
#include "formbank.h"
#include "mhModal.h"
#include "tstFormDriver.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uDocChooser.h"
#include "uDocFolders.h"
#include "ufrmSelDoc.h"
#include "umhScramble.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

using namespace tstsystem;
using namespace tstsheets;

namespace
{

// Owner of the rows that stand for somebody else's documents, as opposed to those stored under the
// session user's ID.
const QString Other = "{0THER000-0000-4000-8000-000000000001}";

// Seeds nine document rows and two folder trees, on which both the direct queries and the dialog
// tests rely. The trees decide which folders the dialog shows, while the DirId of a row decides
// where a document is listed, so the ids in the two must agree.
class SelDoc : public tstform::TFormTest
{
protected:
    void SetUp() override
    {
        TFormTest::SetUp();
        // A fatal assertion or a skip in the base class ends just that function, so without this
        // check the seeding would go on with no session behind it.
        if (HasFatalFailure() || IsSkipped())
            return;
        const QString me = ag_CurrUser()->ID;
        // The numbers before the folder are the RcRule values 1, 2, 4 and 8. With 1 or 2 the
        // user's own rows stay in the personal area, while 8 moves even an own row to the public
        // one. Of the other owner's rows, 2 shows as restricted, 4 as department, 8 as public, and
        // 1 in none of the areas tested.
        doc("{MINE-TOP}", "我的.doc", me, 2, "");
        doc("{MINE-PRIVATE}", "私人.txt", me, 1, "{DIR-A}");
        doc("{MINE-SUB}", "下级.txt", me, 2, "{DIR-B}");
        doc("{MINE-PUBLIC}", "公开.txt", me, 8, "");
        doc("{OTHER-LIMITED}", "他人.xls", Other, 2, "{DIR-X}");
        doc("{OTHER-PRIVATE}", "他人私有.txt", Other, 1, "");
        doc("{OTHER-DEP}", "部门.ppt", Other, 4, "");
        doc("{PUB-TOP}", "公告.txt", Other, 8, "");
        doc("{PUB-IN}", "制度.xml", Other, 8, "{DIR-P}");
        // The rows the folder picker makes, then the trees.
        TDocFolders::Personal(true);
        TDocFolders::Public(true);
        const TFolder sub{"子项", "{DIR-B}", {}};
        // The row count of 1 matters: an update that finds no row is no SQL error, and the dialog
        // would then simply open without folders.
        ASSERT_EQ(execSql("update s_user_config set DocDir = :P0 where UserID = :P1",
                          {folders({{"项目", "{DIR-A}", {sub}}}, 0), me}),
                  1);
        ASSERT_EQ(execSql("update s_sysconfig set XmlStm = :P0 where Name = 'PublicDocDir'",
                          {folders({{"制度", "{DIR-P}", {}}}, 3)}),
                  1);
    }

    void doc(const QString &id, const QString &name, const QString &owner, int rule, const QString &dir)
    {
        // The extension keeps its dot, so "公告.txt" is stored with ".txt". A name without a dot
        // would store the whole name as its extension.
        ASSERT_EQ(execSql("insert into s_doc (ID, FileName, FileExt, OwnerUserID, OwnerOrgID, RcRule, DirId, "
                          "RcReadOnly, Protected) values (:P0, :P1, :P2, :P3, :P4, :P5, :P6, 0, 0)",
                          {id, name, name.mid(name.lastIndexOf('.')), owner, TopOrg, rule, dir}),
                  1);
    }

    // A folder holds its sub-folders by value, so a tree of any depth can be written as one nested
    // initializer.
    struct TFolder {
        QString Name;
        QString Id;
        QList<TFolder> Children;
    };
    // Works depth first and gives the same type to all levels. The folder's name becomes the
    // element's tag, so it has to be a valid XML name, without blanks and not starting with a
    // digit. Passing the parent by value is enough, because QDomElement is a handle to the shared
    // node.
    static void addFolders(QDomDocument &doc, QDomElement parent, const QList<TFolder> &folders, int type)
    {
        for (const TFolder &f : folders) {
            QDomElement e = doc.createElement(f.Name);
            e.setAttribute("DirID", f.Id);
            e.setAttribute("DirType", type);
            parent.appendChild(e);
            addFolders(doc, e, f.Children, type);
        }
    }
    // A stored folder tree.
    static QString folders(const QList<TFolder> &list, int type)
    {
        QDomDocument doc;
        // XML allows the declaration at the very start only, so it is appended before the root
        // element.
        doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"GBK\""));
        QDomElement root = doc.createElement("DirRoot");
        doc.appendChild(root);
        addFolders(doc, root, list, type);
        // The result goes into DocDir and XmlStm as it is; both columns take the scrambled text
        // and not plain XML.
        return SaveXmlToScrambled(doc);
    }

};

// The ids are sorted because the order of the query is not under test. Expected lists must
// therefore be written in sorted order, such as {MINE-PUBLIC} before {PUB-TOP}.
QStringList ids(TClientDataSet ds)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out.append(ds.AsString("ID"));
    out.sort();
    return out;
}

TEST_P(SelDoc, EachAreaListsItsDocuments)
{
    struct Case {
        const char *name;
        int area;
        QString dir;
        int fileType;
        QStringList expected;
    };
    // Areas run from 0 to 3: own, restricted, department and public. File type 0 filters nothing.
    // An empty folder means the top level in areas 0 and 3, but in area 1 it still finds
    // {OTHER-LIMITED}, which lies in {DIR-X}.
    const QList<Case> cases = {
        {"my top", 0, "", 0, {"{MINE-TOP}"}},
        {"my folder", 0, "{DIR-A}", 0, {"{MINE-PRIVATE}"}},
        {"my sub-folder", 0, "{DIR-B}", 0, {"{MINE-SUB}"}},
        {"my top, text files", 0, "", 6, {}},
        {"restricted, any folder", 1, "", 0, {"{OTHER-LIMITED}"}},
        {"restricted, Office files take workbooks", 1, "", 1, {"{OTHER-LIMITED}"}},
        {"restricted, Word only", 1, "", 2, {}},
        {"department", 2, "", 0, {"{OTHER-DEP}"}},
        {"public top", 3, "", 0, {"{MINE-PUBLIC}", "{PUB-TOP}"}},
        {"public folder", 3, "{DIR-P}", 0, {"{PUB-IN}"}},
        {"public folder, xml", 3, "{DIR-P}", 5, {"{PUB-IN}"}},
    };
    for (const Case &c : cases) {
        // The comparison below is the same line for all cases, so the trace is what tells in a
        // failure which case it was.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(TDocChooser::ListDocuments(c.area, c.dir, c.fileType)), c.expected);
    }
}

// Captions stay in the order of the model, so the comparisons also check that folders come before
// documents.
QStringList shown(const TfrmSelDoc &dlg)
{
    QStringList out;
    for (int r = 0; r < dlg.DocModel->rowCount(); ++r)
        out.append(dlg.DocModel->item(r)->text());
    return out;
}

// The caption must match in full; when it is missing the index is invalid.
QModelIndex rowOf(const TfrmSelDoc &dlg, const QString &caption)
{
    for (int r = 0; r < dlg.DocModel->rowCount(); ++r) {
        if (dlg.DocModel->item(r)->text() == caption)
            return dlg.DocModel->index(r, 0);
    }
    return QModelIndex();
}

void doubleClick(QListView *view, const QModelIndex &index)
{
    // Item views report a double click only on the index that was pressed before, so a plain click
    // at the same point has to come first. The point is in viewport coordinates, which is why the
    // events go to the viewport.
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

TEST_P(SelDoc, TheUserWalksTheFoldersAndPicksADocument)
{
    // The hook is called in place of the modal loop once Pfrm_SmSelDoc below opens the dialog, and
    // what it returns counts as the dialog's result.
    SetModalHook([this](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelDoc *>(d);
        // An ASSERT would not compile here, since it returns nothing from a lambda that returns
        // int; hence the EXPECT and the separate exit.
        EXPECT_NE(dlg, nullptr);
        if (!dlg)
            return int(QDialog::Rejected);
        QApplication::setActiveWindow(dlg);
        EXPECT_EQ(dlg->windowTitle(), "选择文件");
        EXPECT_EQ(dlg->cxpdtDir->text(), "我的文档");
        EXPECT_EQ(shown(*dlg), (QStringList{"项目", "我的.doc"}));
        EXPECT_FALSE(dlg->btnPreDir->isEnabled());
        EXPECT_FALSE(dlg->btnParentDir->isEnabled());
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
        EXPECT_EQ(boxes, QStringList{"请选择文件"});

        doubleClick(dlg->lvDoc, rowOf(*dlg, "项目"));
        EXPECT_EQ(dlg->cxpdtDir->text(), "项目");
        EXPECT_EQ(shown(*dlg), (QStringList{"子项", "私人.txt"}));
        EXPECT_TRUE(dlg->btnPreDir->isEnabled());
        EXPECT_TRUE(dlg->btnParentDir->isEnabled());
        // Another file type keeps the folder.
        dlg->cbbFileExt->setCurrentIndex(2);
        EXPECT_EQ(dlg->cxpdtDir->text(), "项目");
        EXPECT_EQ(shown(*dlg), (QStringList{"子项"}));
        dlg->cbbFileExt->setCurrentIndex(0);

        QTest::mouseClick(dlg->btnLimite, Qt::LeftButton);
        EXPECT_EQ(dlg->cxpdtDir->text(), "受限访问");
        EXPECT_EQ(shown(*dlg), (QStringList{"他人.xls"}));
        EXPECT_FALSE(dlg->btnParentDir->isEnabled());
        // Back follows the places visited, even across areas: from the restricted list it returns
        // to the folder 项目 and not to the top of the personal area. The parent button below
        // follows the tree instead, from 项目 up to 我的文档.
        QTest::mouseClick(dlg->btnPreDir, Qt::LeftButton);
        EXPECT_EQ(dlg->cxpdtDir->text(), "项目");

        QTest::mouseClick(dlg->btnParentDir, Qt::LeftButton);
        EXPECT_EQ(dlg->cxpdtDir->text(), "我的文档");
        QTest::mouseClick(dlg->btnCorp, Qt::LeftButton);
        EXPECT_EQ(dlg->cxpdtDir->text(), "公共文档");
        const QModelIndex notice = rowOf(*dlg, "公告.txt");
        // A single click puts the name in the box and leaves the dialog open; OK then finishes the
        // choice.
        QTest::mouseClick(dlg->lvDoc->viewport(), Qt::LeftButton, {},
                          dlg->lvDoc->visualRect(notice).center());
        EXPECT_EQ(dlg->cbbFileName->currentText(), "公告.txt");
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
        return d->result();
    });
    QString picked = "old";
    EXPECT_TRUE(Pfrm_SmSelDoc(picked, nullptr));
    EXPECT_EQ(picked, "{PUB-TOP}");
}

TEST_P(SelDoc, CancelLeavesNoDocument)
{
    SetModalHook([](QDialog *d) {
        QTest::mouseClick(static_cast<TfrmSelDoc *>(d)->btnCancel, Qt::LeftButton);
        return d->result();
    });
    // The old text makes it visible that cancelling empties the caller's string instead of leaving
    // it alone.
    QString picked = "old";
    EXPECT_FALSE(Pfrm_SmSelDoc(picked, nullptr));
    EXPECT_EQ(picked, QString());
}

INSTANTIATE_TEST_SUITE_P(Engines, SelDoc, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);

} // namespace
