// A user's choice and order of a sheet's child pages, made in the dialog as a user does, on both engines.
#include "IAppCache.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TmhCkTreeList.h"
#include "formbank.h"
#include "mhModal.h"
#include "tstFormDriver.h"
#include "tstSessionOverlay.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uChildPgChoice.h"
#include "ufrmSetChildPg.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QUuid>

using namespace tstsystem;
using namespace tstsheets;

namespace
{

// The result keeps the order of the rows, so comparing it with a list checks the order as well as
// the content.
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
    // A document without child elements gives an empty list, because the first element is then
    // null and the loop does not run. The cancel test depends on this.
    SessionServices()->AppCache()->GetUserChildPg(Customers, false, doc);
    QStringList out;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        out.append(e.tagName() + "=" + e.attribute("MdSheetID"));
    return out;
}

// The expected entry for one sheet. Dropping the first and last character removes the braces,
// which an XML element name may not contain: "{C}" becomes "P_C={C}".
QString element(const QString &id)
{
    return "P_" + id.mid(1, id.size() - 2) + "=" + id;
}

// Gives each test a customer sheet with one extra child, the quotation lines, and a user with
// modules for three of the children only. The tests run once per engine.
class ChildPgSetting : public tstform::TFormTest
{
protected:
    void SetUp() override
    {
        TFormTest::SetUp();
        // A failed ASSERT or a skip in the base SetUp leaves only that function, so it has to be
        // asked for here before the database is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The added relation makes the detail sheet a child of customers. It is the last one in
        // relation order, which the expected lists below rely on.
        ASSERT_EQ(
            execSql("insert into s_mdsheet_rlt (Id, MstMdId, ChildMdId, RltType) values (:P0, :P1, :P2, 0)",
                    {QUuid::createUuid().toString().toUpper(), Customers, QuotationLines}),
            1);
        // The insert went straight to the database, so the relations are fetched again before a
        // test asks the cache for them.
        SessionServices()->AppCache()->GetMdSheetRlts(true);
        scope = std::make_unique<TOverlayScope>();
        // QSet compares strings case-sensitively, hence the upper case. Services is left out on
        // purpose: the user's rows must lack it while the designer's rows still show it.
        scope->Overlay->Modules = QSet<QString>{Linkmen.toUpper(), Activities.toUpper(), Documents.toUpper()};
    }
    void TearDown() override
    {
        // The overlay goes before the base fixture is torn down, the reverse of the order in
        // SetUp.
        scope.reset();
        TFormTest::TearDown();
    }

    const TMdSheet &customer() { return *SessionServices()->AppCache()->GetMdSheet(Customers, false); }

    // A pointer, so that the overlay can start after the base SetUp and end before the base
    // TearDown.
    std::unique_ptr<TOverlayScope> scope;
};

// An empty document stands for a user who has stored no choice.
TEST_P(ChildPgSetting, WithoutAChoiceEveryChildTheUserMayOpenIsTickedInRelationOrder)
{
    const QList<TChildPgRow> rows = TChildPgChoice::UserRows(customer(), QDomDocument());
    // No module for the service records; the detail sheet is listed all the same.
    EXPECT_EQ(idsOf(rows), (QStringList{Linkmen, Activities, Documents, QuotationLines}));
    // Equal lists mean that no row is unticked.
    EXPECT_EQ(idsOf(rows, true), idsOf(rows));
    EXPECT_EQ(rows.at(0).Caption, "联系人");
    EXPECT_EQ(rows.at(2).Caption, "相关文档");
}

TEST_P(ChildPgSetting, TheChoiceIsMadeInTheDialogAndStoredInItsOrder)
{
    // The hook plays the user while the dialog is up, and what it returns becomes the outcome of
    // the modal call.
    SetModalHook([](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSetChildPg *>(d);
        EXPECT_NE(dlg, nullptr);
        // EXPECT does not stop the lambda and ASSERT cannot be used where a value is returned, so
        // a wrong dialog is left by hand. The cast gives both returns the type int, as the deduced
        // return type needs.
        if (!dlg)
            return int(QDialog::Rejected);
        QApplication::setActiveWindow(dlg);
        TmhCkTreeList *tree = dlg->cklstChildPg;
        // The pages are children of one root item, in the order of the rows: contacts, activities,
        // documents, quotation lines.
        QTreeWidgetItem *root = tree->topLevelItem(0);
        EXPECT_EQ(root->text(0), "客户从属分页");
        // Untick the activities, then move the documents up before the contacts.
        QTreeWidgetItem *activity = root->child(1);
        // An item view receives its mouse events through the viewport, so the click goes there, in
        // the middle of the check box.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->CheckRect(activity).center());
        QTreeWidgetItem *doc = root->child(2);
        // The up button moves the current item. The documents start at index 2, pass the unticked
        // activities, then the contacts, and are first after two clicks.
        tree->setCurrentItem(doc);
        QTest::mouseClick(dlg->btnUp, Qt::LeftButton);
        QTest::mouseClick(dlg->btnUp, Qt::LeftButton);
        QTest::mouseClick(dlg->btnUp, Qt::LeftButton); // at the top nothing moves
        QTest::mouseClick(dlg->btnOkBase, Qt::LeftButton);
        return dlg->result();
    });
    EXPECT_TRUE(Pfrm_SwSetCustomChildPgFrm(nullptr, customer(), QDomDocument()));
    EXPECT_EQ(boxes, QStringList{"从属分页设置保存成功"});
    // The activities are unticked and so are not stored at all. The remaining order is the one on
    // screen.
    EXPECT_EQ(storedChoice(), (QStringList{element(Documents), element(Linkmen), element(QuotationLines)}));

    // Stored again: the one row of the user and sheet changes.
    QDomDocument setting;
    SessionServices()->AppCache()->GetUserChildPg(Customers, false, setting);
    QList<TChildPgRow> rows = TChildPgChoice::UserRows(customer(), setting);
    // Stored pages come first in their stored order. A child missing from the choice is added at
    // the end without a tick, so the activities move from third to last.
    EXPECT_EQ(idsOf(rows), (QStringList{Documents, Linkmen, QuotationLines, Activities}));
    EXPECT_EQ(idsOf(rows, true), (QStringList{Documents, Linkmen, QuotationLines}));
    // Unticking the first row must remove the documents from the stored choice and leave the other
    // two in order.
    rows[0].Ticked = false;
    ASSERT_TRUE(TChildPgChoice::SaveUserChoice(Customers, rows));
    EXPECT_EQ(storedChoice(), (QStringList{element(Linkmen), element(QuotationLines)}));
    EXPECT_EQ(query("select count(*) AS N from s_user_md_config where MdSheetID = :P0 and UserID = :P1",
                    {Customers, ag_CurrUser()->ID})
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
    // No box at all, so the success message belongs to a real save only.
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_P(ChildPgSetting, TheDesignerSeesTheRelatedSheetsFirstAndNoSheetOfTheSameTable)
{
    const QList<TChildPgRow> rows = TChildPgChoice::SheetRows(customer());
    // Services is expected here although SetUp gives the user no module for it: the designer's
    // list does not follow the user's modules.
    const QStringList related{Linkmen,    Activities,     Services, Forecasts, Quotation,
                              SalesOrder, GatheringSheet, Charges,  Documents};
    // The detail sheet's relation is to no candidate, so it is not listed.
    EXPECT_EQ(idsOf(rows, true), related);
    // With the ticked rows checked above, this shows that the related sheets also stand at the
    // front, before any unticked candidate.
    EXPECT_EQ(idsOf(rows).mid(0, related.size()), related);
    EXPECT_FALSE(idsOf(rows).contains(Prospects)) << "a sheet on s_customer";
    EXPECT_FALSE(idsOf(rows).contains(QuotationLines));
    // Row 2 is the service records, row 0 the contacts and row 8 the documents. Type 1 is tied to
    // a key field, while types 2 and 3 have none and show "（无）".
    EXPECT_EQ(rows.at(2).RltType, 1);
    EXPECT_EQ(rows.at(2).RltFieldCaption, "客户");
    EXPECT_EQ(rows.at(2).RltDtMappingFtName, "customername");
    EXPECT_EQ(rows.at(0).RltType, 2);
    EXPECT_EQ(rows.at(0).RltFieldCaption, "（无）");
    EXPECT_EQ(rows.at(8).RltType, 3);
}

// Works on a sheet built in memory, so it needs neither the fixture nor an engine and runs once.
TEST(ChildPgRelation, TypeAndKeyFieldChoicesFollowEachOther)
{
    const QString master = "{M0000000-0000-4000-8000-000000000001}";
    TMdSheet child("{C}", "s_child", "子表", QString());
    // Two fields point to the master and one to another sheet. KeyFields must return the first two
    // only.
    child.AddRltField(master, "s_master", "主表", "Name", "主表名称", "MasterId", "MasterIdValues", 0, "");
    child.AddRltField(master, "s_master", "主表", "Code", "主表编号", "MasterId2", "MasterId2Values", 0, "");
    child.AddRltField("{OTHER}", "s_other", "其他", "Name", "其他", "OtherId", "OtherIdValues", 0, "");
    const QList<TChildKeyField> keys = TChildPgChoice::KeyFields(master, child);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(TChildPgChoice::TypeChoices(true, true), (QStringList{"通用关联", "主键关联", "多重关联"}));
    EXPECT_EQ(TChildPgChoice::TypeChoices(false, false), QStringList{"通用关联"});

    TChildPgRow row;
    // Choosing the key type without naming a field takes the first key field, here "Name" with its
    // mapping column MasterId.
    TChildPgChoice::ChooseType(row, "主键关联", keys);
    EXPECT_EQ(row.RltType, 1);
    EXPECT_EQ(row.RltFieldCaption, "主表名称");
    EXPECT_EQ(row.RltDtMappingFtName, "MasterId");
    // The index counts within the key fields. Index 1 replaces all the field values of the row
    // together, so that caption, source column and mapping columns stay a matching set.
    TChildPgChoice::ChooseKeyField(row, 1, keys);
    EXPECT_EQ(row.RltFieldCaption, "主表编号");
    EXPECT_EQ(row.DBFieldName, "Code");
    EXPECT_EQ(row.RltDtMappingValuesFtName, "MasterId2Values");
    // A type without a key field clears what the earlier choice filled in.
    TChildPgChoice::ChooseType(row, "多重关联", keys);
    EXPECT_EQ(row.RltType, 3);
    EXPECT_EQ(row.RltFieldCaption, "（无）");
    EXPECT_TRUE(row.RltDtMappingFtName.isEmpty());
    // The link works the other way too: picking a field turns type 3 into type 1, and index -1,
    // meaning no field, turns it into type 2.
    TChildPgChoice::ChooseKeyField(row, 0, keys);
    EXPECT_EQ(row.RltType, 1);
    TChildPgChoice::ChooseKeyField(row, -1, keys);
    EXPECT_EQ(row.RltType, 2);
    EXPECT_TRUE(row.DBFieldName.isEmpty());
}

TEST_P(ChildPgSetting, TheDesignerStoresTheRelationsInOneTransaction)
{
    // Queries afresh on each call, so it can be used after every save. Ordering by serial makes
    // the stored page order visible.
    auto relations = [] {
        return query(
            "select ChildMdId, RltType, RltFieldCaption, DBFieldName, MstMdCaption from s_mdsheet_rlt "
            "where MstMdId = :P0 order by serial",
            {Customers});
    };
    // Counted before any save and compared at the end, to show that saving touches the relations
    // of this master alone.
    const int others = int(
        query("select count(*) AS N from s_mdsheet_rlt where MstMdId <> :P0", {Customers}).AsInteger("N"));
    SetModalHook([](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSetChildPg *>(d);
        EXPECT_NE(dlg, nullptr);
        if (!dlg)
            return int(QDialog::Rejected);
        QApplication::setActiveWindow(dlg);
        QTreeWidgetItem *root = dlg->cklstChildPg->topLevelItem(0);
        // The contacts have no related field on customers: only the general and the multiple relation.
        QComboBox *linkmanType = dlg->TypeBox(root->child(0));
        EXPECT_EQ(linkmanType->count(), 2);
        // With two entries, one step down goes from the general to the multiple relation.
        QTest::keyClick(linkmanType, Qt::Key_Down);
        EXPECT_EQ(linkmanType->currentText(), "多重关联");
        EXPECT_EQ(dlg->KeyBox(root->child(0))->currentText(), "（无）");
        // The service records drop their key field and move to the top.
        QComboBox *serviceKey = dlg->KeyBox(root->child(2));
        EXPECT_EQ(serviceKey->currentText(), "客户");
        // One step up leaves "客户" for "（无）", and the type box must follow to the general relation.
        QTest::keyClick(serviceKey, Qt::Key_Up);
        EXPECT_EQ(dlg->TypeBox(root->child(2))->currentText(), "通用关联");
        // The service records go from index 2 to 0 in two clicks, which gives services, contacts,
        // activities.
        dlg->cklstChildPg->setCurrentItem(root->child(2));
        QTest::mouseClick(dlg->btnUp, Qt::LeftButton);
        QTest::mouseClick(dlg->btnUp, Qt::LeftButton);
        // The boxes are asked for again by item after the move, to check that the row kept its
        // choice.
        EXPECT_EQ(dlg->TypeBox(root->child(0))->currentText(), "通用关联");
        // Only the first three stay.
        for (int i = 3; i < root->childCount(); ++i)
            TmhCkTreeList::SetImageIndex(root->child(i), 1);
        QTest::mouseClick(dlg->btnOkBase, Qt::LeftButton);
        return dlg->result();
    });
    // The dialog has no parent, so the unique_ptr owns it. ExecModal runs the hook above.
    std::unique_ptr<TfrmSetChildPg> dialog(TfrmSetChildPg::CreateForSheet(nullptr, customer()));
    ASSERT_EQ(ExecModal(dialog.get()), QDialog::Accepted);
    EXPECT_EQ(boxes, QStringList{"从属分页设置保存成功"});
    TClientDataSet stored = relations();
    QStringList rows;
    for (stored.First(); !stored.Eof(); stored.Next())
        rows.append(stored.AsString("ChildMdId") + " " + stored.AsString("RltType") + " " +
                    stored.AsString("RltFieldCaption") + " " + stored.AsString("DBFieldName") + " " +
                    stored.AsString("MstMdCaption"));
    // The two spaces in each row enclose an empty DBFieldName, since none of the three relations
    // has a key field now.
    EXPECT_EQ(rows, (QStringList{Services + " 2 （无）  客户", Linkmen + " 3 （无）  客户",
                                 Activities + " 2 （无）  客户"}));

    // A refused insert keeps the relations as they were.
    QList<TChildPgRow> bad = TChildPgChoice::SheetRows(customer());
    // The first row is ticked, so its caption of 300 characters really reaches the insert.
    bad[0].Caption = QString(300, QChar(0x5b57));
    EXPECT_THROW(TChildPgChoice::SaveRelations(customer(), bad), TMhRegError);
    // Still the three rows of the dialog's save: the failed save removed none of them and left no
    // part of its own.
    EXPECT_EQ(relations().RecordCount(), 3);

    // Nothing ticked: the sheet has no relations left, the other sheets keep theirs.
    QList<TChildPgRow> none = TChildPgChoice::SheetRows(customer());
    for (TChildPgRow &r : none)
        r.Ticked = false;
    TChildPgChoice::SaveRelations(customer(), none);
    EXPECT_EQ(relations().RecordCount(), 0);
    EXPECT_EQ(
        query("select count(*) AS N from s_mdsheet_rlt where MstMdId <> :P0", {Customers}).AsInteger("N"),
        others);
}

// Every TEST_P of the fixture runs once on each engine, and the engine's name becomes part of the
// test name.
INSTANTIATE_TEST_SUITE_P(Engines, ChildPgSetting, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);

} // namespace
