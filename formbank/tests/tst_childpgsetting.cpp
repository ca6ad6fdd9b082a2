// A user's choice and order of a sheet's child pages, made in the dialog as a user does, on both engines.
#include "IAppCache.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCkTreeList.h"
#include "formbank.h"
#include "mhModal.h"
#include "tstSessionOverlay.h"
#include "tstSystemSession.h"
#include "uChildPgChoice.h"
#include "ufrmSetChildPg.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QUuid>

using namespace tstsystem;

namespace
{

const QString Customer = "{7D7ED0F7-4059-457E-A45C-5172EC78803A}";
const QString Linkman = "{FE1677D6-A668-4F56-AB60-AD942DB09CC2}";
const QString Activity = "{9A65B0D9-B5B9-420D-9945-A4B6AC108E19}";
const QString Service = "{F955138F-687C-4A27-8C8A-4E7D979ECD36}";
const QString QuotationDetail = "{45C5DDC4-752B-44A8-86AD-2FCA0F926DF5}";
const QString Doc = "{4F31968C-91D9-481A-9E2F-CD7A32D25F5B}";

QStringList idsOf(const QList<TChildPgRow> &rows, bool tickedOnly = false)
{
    QStringList ids;
    for (const TChildPgRow &r : rows) {
        if (!tickedOnly || r.Ticked)
            ids.append(r.Id);
    }
    return ids;
}

// The stored choice: each element's name and MdSheetID.
QStringList storedChoice()
{
    QDomDocument doc;
    SessionServices()->AppCache()->GetUserChildPg(Customer, false, doc);
    QStringList out;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        out.append(e.tagName() + "=" + e.attribute("MdSheetID"));
    return out;
}

QString element(const QString &id)
{
    return "P_" + id.mid(1, id.size() - 2) + "=" + id;
}

class ChildPgSetting : public TSessionTest
{
protected:
    void SetUp() override
    {
        TSessionTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_EQ(
            execSql("insert into s_mdsheet_rlt (Id, MstMdId, ChildMdId, RltType) values (:P0, :P1, :P2, 0)",
                    {QUuid::createUuid().toString().toUpper(), Customer, QuotationDetail}),
            1);
        SessionServices()->AppCache()->GetMdSheetRlts(true);
        scope = std::make_unique<TOverlayScope>();
        scope->Overlay->Modules = QSet<QString>{Linkman.toUpper(), Activity.toUpper(), Doc.toUpper()};
        SetMsgBoxHook(
            [this](QWidget *, const QString &, const QString &text, int, QMessageBox::StandardButtons) {
                boxes << text;
                return int(QMessageBox::Ok);
            });
    }
    void TearDown() override
    {
        SetModalHook(nullptr);
        scope.reset();
        TSessionTest::TearDown();
    }

    const TMdSheet &customer() { return *SessionServices()->AppCache()->GetMdSheet(Customer, false); }

    std::unique_ptr<TOverlayScope> scope;
    QStringList boxes;
};

TEST_P(ChildPgSetting, WithoutAChoiceEveryChildTheUserMayOpenIsTickedInRelationOrder)
{
    const QList<TChildPgRow> rows = TChildPgChoice::UserRows(customer(), QDomDocument());
    // No module for the service records; the detail sheet is listed all the same.
    EXPECT_EQ(idsOf(rows), (QStringList{Linkman, Activity, Doc, QuotationDetail}));
    EXPECT_EQ(idsOf(rows, true), idsOf(rows));
    EXPECT_EQ(rows.at(0).Caption, "联系人");
    EXPECT_EQ(rows.at(2).Caption, "相关文档");
}

TEST_P(ChildPgSetting, TheChoiceIsMadeInTheDialogAndStoredInItsOrder)
{
    SetModalHook([](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSetChildPg *>(d);
        EXPECT_NE(dlg, nullptr);
        if (!dlg)
            return int(QDialog::Rejected);
        QApplication::setActiveWindow(dlg);
        TmhCkTreeList *tree = dlg->cklstChildPg;
        QTreeWidgetItem *root = tree->topLevelItem(0);
        EXPECT_EQ(root->text(0), "客户从属分页");
        // Untick the activities, then move the documents up before the contacts.
        QTreeWidgetItem *activity = root->child(1);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->CheckRect(activity).center());
        QTreeWidgetItem *doc = root->child(2);
        tree->setCurrentItem(doc);
        QTest::mouseClick(dlg->btnUp, Qt::LeftButton);
        QTest::mouseClick(dlg->btnUp, Qt::LeftButton);
        QTest::mouseClick(dlg->btnUp, Qt::LeftButton); // at the top nothing moves
        QTest::mouseClick(dlg->btnOkBase, Qt::LeftButton);
        return dlg->result();
    });
    EXPECT_TRUE(Pfrm_SwSetCustomChildPgFrm(nullptr, customer(), QDomDocument()));
    EXPECT_EQ(boxes, QStringList{"从属分页设置保存成功"});
    EXPECT_EQ(storedChoice(), (QStringList{element(Doc), element(Linkman), element(QuotationDetail)}));

    // Stored again: the one row of the user and sheet changes.
    QDomDocument setting;
    SessionServices()->AppCache()->GetUserChildPg(Customer, false, setting);
    QList<TChildPgRow> rows = TChildPgChoice::UserRows(customer(), setting);
    EXPECT_EQ(idsOf(rows), (QStringList{Doc, Linkman, QuotationDetail, Activity}));
    EXPECT_EQ(idsOf(rows, true), (QStringList{Doc, Linkman, QuotationDetail}));
    rows[0].Ticked = false;
    ASSERT_TRUE(TChildPgChoice::SaveUserChoice(Customer, rows));
    EXPECT_EQ(storedChoice(), (QStringList{element(Linkman), element(QuotationDetail)}));
    EXPECT_EQ(query("select count(*) AS N from s_user_md_config where MdSheetID = :P0 and UserID = :P1",
                    {Customer, ag_CurrUser()->ID})
                  .AsInteger("N"),
              1);
}

TEST_P(ChildPgSetting, CancelStoresNothing)
{
    SetModalHook([](QDialog *d) {
        QTest::mouseClick(static_cast<TfrmSetChildPg *>(d)->btnCancelBase, Qt::LeftButton);
        return d->result();
    });
    EXPECT_FALSE(Pfrm_SwSetCustomChildPgFrm(nullptr, customer(), QDomDocument()));
    EXPECT_TRUE(storedChoice().isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, ChildPgSetting, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);

} // namespace
