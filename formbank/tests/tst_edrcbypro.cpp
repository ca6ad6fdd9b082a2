// The record form with property pages: who may only look at a record (and is refused a save), the totals
// a new sales or purchase object starts with, FreeCredit in fixed point, the master record by relation type,
// the record group and the owner-change list, on both engines.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "formbank.h"
#include "mhModal.h"
#include "tstEdSheet.h"
#include "tstFormDriver.h"
#include "tstSheets.h"
#include "uEdRcByProRules.h"
#include "ufrmEdRcByPro.h"
#include "ufrmSelDepUser.h"
#include "ufrmUsChange.h"
#include "umhInfo.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

using namespace tstsystem;
using namespace tstsheets;
using tsted::click;

namespace
{

QString valueOf(const TParameList &list, const char *name)
{
    const TParame *p = list.FindParam(QString::fromLatin1(name));
    return p ? TClientDataSet::ValueText(p->Value()) : QStringLiteral("<none>");
}

} // namespace

TEST(EdRcByProRules, ReadOnlyModeByRecordRightOwnerAndUser)
{
    const QString me = QStringLiteral("{ME}"), other = QStringLiteral("{OTHER}");
    // A record is read-only when it is already stored, the user is neither its owner nor the
    // built-in administrator, and it is either marked read-only or a customer seen without right
    // 30. The new customer shows why Existing is needed: its owner is still empty, so the owner
    // test alone would lock it.
    const struct {
        const char *name;
        bool customer, existing, right30, storedReadOnly;
        QString owner, user;
        bool readOnly;
    } cases[] = {
        {"plain record", false, true, false, false, other, me, false},
        {"record marked read-only", false, true, true, true, other, me, true},
        {"own read-only record", false, true, true, true, me, me, false},
        {"read-only record, administrator", false, true, true, true, other, BuiltinAdminUserID, false},
        {"customer without right 30", true, true, false, false, other, me, true},
        {"own customer without right 30", true, true, false, false, me, me, false},
        {"customer with right 30", true, true, true, false, other, me, false},
        {"new customer without right 30", true, false, false, false, QString(), me, false},
        {"customer without right 30, administrator", true, true, false, false, other, BuiltinAdminUserID,
         false},
    };
    for (const auto &c : cases) {
        TReadOnlyFacts facts;
        facts.CustomerSheet = c.customer;
        facts.Existing = c.existing;
        facts.Right30 = c.right30;
        facts.StoredReadOnly = c.storedReadOnly;
        facts.OwnerID = c.owner;
        facts.UserID = c.user;
        EXPECT_EQ(IsReadOnlyMode(facts), c.readOnly) << c.name;
    }
}

TEST(EdRcByProRules, FreeCreditIsCreditLessReceivablesToFourDecimals)
{
    // Worked case: 5000 - 1234.5678 = 3765.4322. A null credit counts as zero, and 1.23456 is
    // rounded to 1.2346. The 18-digit case has more digits than a double can hold, and 0.1 + 0.2
    // as a double is slightly above 0.3, yet must give exactly 0.
    const struct {
        QVariant credit, receivables;
        const char *free;
    } cases[] = {{"5000", "1234.5678", "3765.4322"}, {"0.1", "0.3", "-0.2"},
                 {QVariant(), "12.34", "-12.34"},    {"99999999999999.9999", "0.0001", "99999999999999.9998"},
                 {"1.23456", 0, "1.2346"},           {0.1 + 0.2, "0.3", "0"}};
    for (const auto &c : cases)
        EXPECT_EQ(FreeCreditOf(c.credit, c.receivables).toString(), QString::fromLatin1(c.free))
            << c.credit.toString().toStdString();
}

TEST(EdRcByProRules, NewSalesAndPurchaseObjectsStartFromZero)
{
    TMdSheet sell(QStringLiteral("{S}"), "t_sell", "S", QString());
    sell.SetIsSellObj(true);
    TMdSheet purchase(QStringLiteral("{P}"), "t_buy", "P", QString());
    purchase.SetIsPurchaseObj(true);
    TMdSheet other(QStringLiteral("{O}"), "t_other", "O", QString());

    // The preset 77 must not survive: a total handed in for a new sales object is replaced by
    // zero, not kept.
    TParameList untyped;
    untyped.Add("TotalSellMoney", 77);
    AddNewRecordTotals(untyped, sell);
    for (const char *n :
         {"TotalSellMoney", "TotalGathering", "TotalReceivables", "TotalSalePrepay", "Credit", "FreeCredit"})
        EXPECT_EQ(valueOf(untyped, n), "0") << n;

    // Credit, unlike the totals, keeps the value that was given. With receivables at zero all of
    // it is free, so FreeCredit is 2500.5 too.
    TParameList typed;
    typed.Add("Credit", "2500.5");
    AddNewRecordTotals(typed, sell);
    EXPECT_EQ(valueOf(typed, "Credit"), "2500.5");
    EXPECT_EQ(valueOf(typed, "FreeCredit"), "2500.5");

    TParameList bought;
    AddNewRecordTotals(bought, purchase);
    for (const char *n : {"TotalStockMoney", "TotalPayment", "TotalPayable", "TotalPurPrepay"})
        EXPECT_EQ(valueOf(bought, n), "0") << n;
    // A purchase object has no credit side, so the name must be absent and not merely zero.
    EXPECT_EQ(valueOf(bought, "Credit"), "<none>");

    // A sheet that is neither a sales nor a purchase object leaves the list untouched.
    TParameList none;
    AddNewRecordTotals(none, other);
    EXPECT_EQ(none.Count(), 0);
}

class EdRcByPro : public tsted::TEdFormTest
{
protected:
    // CurrUser gives access to the session's own user, and tests write to it. It is restored
    // before the base class cleans up, so the next test does not run as somebody else.
    void TearDown() override
    {
        SessionServices()->CurrUser() = user;
        TEdFormTest::TearDown();
    }
    // Hides the base template of the same name to supply the default form type, so most tests can
    // call open without a template argument. The credit test names its own subclass.
    template <typename T = TfrmEdRcByPro>
    std::unique_ptr<T> open(const QString &sheetId, const QString &recordId = QString(),
                            const TParameList *init = nullptr)
    {
        return TEdFormTest::open<T>(sheetId, recordId, init);
    }
    // The receivables are fixed at 1234.5678 and Credit is left out, which gives the credit test a
    // known amount to subtract. Rule 2 corresponds to the "limit" button.
    void storeCustomer(const QString &id, const QString &owner, int readOnly)
    {
        ASSERT_EQ(
            execSql("insert into s_customer (ID, Code, Name, OwnerUserID, OwnerUserIDValues, RcReadOnly, "
                    "RcRule, TotalReceivables, RcIdentifier) values (:P0, :P1, :P2, :P3, :P4, :P5, 2, "
                    "1234.5678, :P6)",
                    {id, "KH9", "Acme", owner, "Other", readOnly, CustomerKind}),
            1);
    }
};

TEST_P(EdRcByPro, TheExportOpensIt)
{
    bool opened = false;
    // Only the type of the form matters here. Rejecting it at once makes the export return false,
    // and no message may appear on the way.
    SetModalHook([&](QDialog *d) {
        opened = dynamic_cast<TfrmEdRcByPro *>(d) != nullptr;
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(Pfrm_SmModifyFrm(nullptr, Customers, QString(), nullptr));
    EXPECT_TRUE(opened);
    EXPECT_EQ(boxes, QStringList());
}

TEST_P(EdRcByPro, AReadOnlyRecordOffersNoSaveAndRefusesOne)
{
    storeCustomer("{C1}", "{OTHER}", 1);
    // {CLERK} is neither the owner {OTHER} nor the built-in administrator, so the stored mark
    // takes effect. The ID must be set before the form is opened.
    SessionServices()->CurrUser().ID = QStringLiteral("{CLERK}");
    auto form = open(Customers, "{C1}");
    EXPECT_EQ(form->ReadOnlyMode, 1);
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral("[只读数据]")))
        << form->windowTitle().toStdString();
    for (QAction *a : {form->actSave, form->actSaveAndNew, form->actSaveAndClose})
        EXPECT_FALSE(a->isVisible());
    tsted::type(form->PanelOf("Name")->GetEditor(), "Changed");
    // The action is invisible but is fired all the same, so the save itself has to refuse. The
    // unchanged name and the empty s_log show that nothing was written before the refusal.
    click(*form, form->actSave);
    EXPECT_EQ(boxes, QStringList(QStringLiteral("只读数据不允许修改")));
    EXPECT_EQ(query("select Name from s_customer where ID = '{C1}'").AsString("Name"), "Acme");
    EXPECT_EQ(int(query("select count(*) as N from s_log").AsInteger("N")), 0);

    // The owner may, and a record without the mark may be saved by anyone with right 30.
    SessionServices()->CurrUser().ID = QStringLiteral("{OTHER}");
    auto own = open(Customers, "{C1}");
    EXPECT_EQ(own->ReadOnlyMode, 0);
    EXPECT_TRUE(own->actSave->isVisible());
    EXPECT_EQ(own->windowTitle(), QStringLiteral("编辑客户"));
}

TEST_P(EdRcByPro, ANewCustomerStartsFromZeroWithItsProperties)
{
    auto form = open(Customers);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("新建客户"));
    // A record that is not stored yet has no owner changes to list, so the tab is hidden.
    EXPECT_FALSE(form->PgEdit->isTabVisible(form->PgEdit->indexOf(form->pgTabUserChange)));
    EXPECT_TRUE(form->rbLimit->isChecked());
    EXPECT_EQ(form->btnEdtOwnerUser->text(), user.Name);
    // The page has to be current before its widgets are used, since a check box on a hidden page
    // cannot take the focus. The first page is brought back later for the same reason, before the
    // name is typed.
    form->PgEdit->setCurrentWidget(form->pgTabSysPro);
    QTest::mouseClick(form->rbPublic, Qt::LeftButton);
    form->cxchckbxReadOnly->setFocus();
    QTest::keyClick(form->cxchckbxReadOnly, Qt::Key_Space);
    form->PgEdit->setCurrentIndex(0);
    tsted::type(form->PanelOf("Name")->GetEditor(), "Acme");
    click(*form, form->actSaveAndClose);
    EXPECT_EQ(boxes, QStringList());
    // RecordID is readable on the form after the save, so the new row is found by key and not by
    // its name.
    const TClientDataSet row = query("select * from s_customer where ID = :P0", {form->RecordID});
    ASSERT_EQ(row.RecordCount(), 1);
    // The public button stands for rule 8; the form had started on the limit button.
    EXPECT_EQ(row.AsInteger("RcRule"), 8);
    EXPECT_EQ(row.FieldValue("RcReadOnly").toInt(), 1);
    EXPECT_EQ(row.FieldValue("Protected").toInt(), 0);
    EXPECT_EQ(row.AsString("OwnerUserID"), user.ID);
    EXPECT_EQ(row.AsString("OwnerUserIDValues"), user.Name);
    EXPECT_EQ(row.AsString("RcCreateUserId"), user.ID);
    EXPECT_EQ(row.AsString("RcLastModifyUserID"), user.ID);
    EXPECT_FALSE(row.IsNull("CreateDate"));
    for (const char *n :
         {"TotalSellMoney", "TotalGathering", "TotalReceivables", "TotalSalePrepay", "Credit", "FreeCredit"})
        EXPECT_EQ(row.AsCurrency(QString::fromLatin1(n)).ToString(), "0") << n;
}

// Credit is no field of the generic customer layout; a form that collects one, as bill forms do.
class TfrmCreditEditor : public TfrmEdRcByPro
{
public:
    using TfrmEdRcByPro::TfrmEdRcByPro;
    // The credit has to be in ChangedValues before the base method runs, because FreeCredit is
    // worked out from it there. The fifth decimal checks the rounding: 5000.00004 is stored as
    // 5000.
    void BeforeUpdatePost() override
    {
        TEdRecordPost::SetValue(ChangedValues, QStringLiteral("Credit"), QStringLiteral("5000.00004"));
        TfrmEdRcByPro::BeforeUpdatePost();
    }
};

TEST_P(EdRcByPro, AChangedCreditLeavesWhatTheReceivablesDoNotTake)
{
    storeCustomer("{C1}", user.ID, 0);
    auto form = open<TfrmCreditEditor>(Customers, "{C1}");
    click(*form, form->actSaveAndClose);
    EXPECT_EQ(boxes, QStringList());
    const TClientDataSet row = query("select Credit, FreeCredit from s_customer where ID = '{C1}'");
    EXPECT_EQ(row.AsCurrency("Credit").ToString(), "5000");
    // 5000 - 1234.5678 = 3765.4322, with the receivables taken from the stored customer, since the
    // test enters none.
    EXPECT_EQ(row.AsCurrency("FreeCredit").ToString(), "3765.4322");
}

TEST_P(EdRcByPro, RelationType2KeepsTheMasterInTheRecordsOwnColumns)
{
    storeCustomer("{C1}", user.ID, 0);
    // The relation arrives with the starting values: type 2, then the master's sheet and record,
    // each with its caption. The panel shows the captions, and the combo box carries the sheet ID
    // as its data.
    TParameList init;
    init.Add("RcRltType", 2);
    init.Add("MstRcMdSheetID", Customers);
    init.Add("MstRcMdSheetIDValues", QStringLiteral("客户"));
    init.Add("MstRCID", "{C1}");
    init.Add("MstRCIDValue", "Acme");
    auto form = open(Linkmen, QString(), &init);
    EXPECT_FALSE(form->pnlRlt->isHidden());
    EXPECT_EQ(form->cbbRltObjPro->currentData().toString(), Customers);
    EXPECT_EQ(form->btnRltRcPro->text(), "Acme");
    tsted::type(form->PanelOf("Name")->GetEditor(), "Li");
    click(*form, form->actSaveAndClose);
    EXPECT_EQ(boxes, QStringList());
    const TClientDataSet row = query("select * from s_linkman where ID = :P0", {form->RecordID});
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.AsString("MstRcMdSheetID"), Customers);
    EXPECT_EQ(row.AsString("MstRCID"), "{C1}");
    EXPECT_EQ(row.AsString("MstRCIDValue"), "Acme");
    // With type 2 the new row alone holds the relation, so a link row would record it twice.
    EXPECT_EQ(int(query("select count(*) as N from s_linkman_MultiRlt").AsInteger("N")), 0);
}

TEST_P(EdRcByPro, RelationType3WritesALinkRowInstead)
{
    storeCustomer("{C1}", user.ID, 0);
    TParameList init;
    init.Add("RcRltType", 3);
    init.Add("MstRcMdSheetID", Customers);
    init.Add("MstRCID", "{C1}");
    init.Add("MstRCIDValue", "Acme");
    auto form = open(Linkmen, QString(), &init);
    // With type 3 the master is not shown on the form, though it was passed in and is used when
    // saving.
    EXPECT_TRUE(form->pnlRlt->isHidden());
    tsted::type(form->PanelOf("Name")->GetEditor(), "Li");
    click(*form, form->actSaveAndClose);
    EXPECT_EQ(boxes, QStringList());
    const TClientDataSet row = query("select * from s_linkman where ID = :P0", {form->RecordID});
    ASSERT_EQ(row.RecordCount(), 1);
    // The record's own master columns stay empty, and the relation is found only in the link row:
    // MultiRcID is the new contact and RltRcID the customer.
    EXPECT_EQ(row.AsString("MstRcMdSheetID"), QString());
    EXPECT_EQ(row.AsString("MstRCID"), QString());
    const TClientDataSet link = query("select * from s_linkman_MultiRlt");
    ASSERT_EQ(link.RecordCount(), 1);
    EXPECT_EQ(link.AsString("MultiRcID"), form->RecordID);
    EXPECT_EQ(link.AsString("RltMdSheetID"), Customers);
    EXPECT_EQ(link.AsString("RltRcID"), "{C1}");
}

TEST_P(EdRcByPro, AStoredRecordShowsItsPropertiesAndOwnerChanges)
{
    storeCustomer("{C1}", "{OTHER}", 0);
    // None of the four buttons stands for rule 5. The form must keep it in CurrentRcRule, leave
    // every button unchecked and write 5 back on saving, or an unrelated edit would change who may
    // see the record.
    ASSERT_EQ(execSql("update s_customer set RcRule = 5 where ID = '{C1}'"), 1);
    ASSERT_EQ(execSql("insert into s_userchange (ID, MdSheetId, RcID, OldUserIDValues, CurrUserIDValues, "
                      "ChangeDate, CreateUserIDValues, Remark) values ('{U1}', :P0, '{C1}', 'Old', 'Other', "
                      "'2024-03-05 10:11:12', 'Boss', 'moved')",
                      {Customers}),
              1);
    auto form = open(Customers, "{C1}");
    EXPECT_EQ(form->btnEdtOwnerUser->text(), "Other");
    EXPECT_EQ(form->CurrentRcRule, 5);
    for (QRadioButton *b : {form->rbPrive, form->rbLimit, form->rbDepPublic, form->rbPublic})
        EXPECT_FALSE(b->isChecked());
    const int tab = form->PgEdit->indexOf(form->pgTabUserChange);
    ASSERT_TRUE(form->PgEdit->isTabVisible(tab));
    form->PgEdit->setCurrentIndex(tab);
    ASSERT_EQ(form->lstUsChange->topLevelItemCount(), 1);
    const QTreeWidgetItem *item = form->lstUsChange->topLevelItem(0);
    EXPECT_EQ(item->text(0), "Old");
    EXPECT_EQ(item->text(1), "Other");
    // Only the date is shown; the stored time 10:11:12 is cut off.
    EXPECT_EQ(item->text(2), "2024-03-05");
    EXPECT_EQ(item->text(3), "Boss");
    EXPECT_EQ(item->text(4), "moved");

    // Written back unchanged.
    click(*form, form->actSaveAndClose);
    EXPECT_EQ(boxes, QStringList());
    EXPECT_EQ(query("select RcRule from s_customer where ID = '{C1}'").AsInteger("RcRule"), 5);
}

TEST_P(EdRcByPro, TheOwnerButtonMovesAStoredRecordAndListsTheChange)
{
    storeCustomer("{C1}", "{OTHER}", 0);
    auto form = open(Customers, "{C1}");
    QString newOwner;
    // The dialogs nest: the owner button opens the change form, whose own button opens the user
    // picker. The hook is therefore entered a second time while the first call is still waiting in
    // trigger().
    SetModalHook([&](QDialog *d) {
        if (auto *picker = qobject_cast<TfrmSelDepUser *>(d)) {
            QTreeWidgetItem *dep = picker->cklstDep->topLevelItem(0);
            EXPECT_NE(dep, nullptr);
            // The department row is clicked first because the user list is read only after a
            // department has been chosen.
            tstform::clickRow(picker->cklstDep, dep);
            QTreeWidgetItem *user = picker->cklstUser->topLevelItem(0);
            EXPECT_NE(user, nullptr);
            if (!user)
                return int(QDialog::Rejected);
            // Column 1 holds the user's name. It is kept so that the form and the stored
            // OwnerUserIDValues can be compared with what was really picked.
            newOwner = user->text(1);
            tstform::clickRow(picker->cklstUser, user);
            tstform::click(picker->btnOkBase);
            return d->result();
        }
        auto *change = qobject_cast<TfrmUsChange *>(d);
        EXPECT_NE(change, nullptr);
        if (!change)
            return int(QDialog::Rejected);
        change->btnEdtUsChange->findChild<QAction *>("btnEdtUsChangeButton")->trigger();
        change->cxmRemark->setFocus();
        // Selecting everything first makes the typed remark replace any text already in the box.
        QTest::keyClick(change->cxmRemark, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(change->cxmRemark, QStringLiteral("handover"));
        tstform::click(change->btnOkBase);
        return d->result();
    });
    form->PgEdit->setCurrentIndex(form->PgEdit->indexOf(form->pgTabUserChange));
    form->btnEdtOwnerUser->actions().constFirst()->trigger();
    EXPECT_EQ(boxes, QStringList());

    ASSERT_FALSE(newOwner.isEmpty());
    const TClientDataSet history = query("select * from s_userchange where RcID = '{C1}'");
    ASSERT_EQ(history.RecordCount(), 1);
    EXPECT_EQ(history.AsString("OldUserIDValues"), "Other");
    EXPECT_EQ(history.AsString("Remark"), "handover");
    // The history row and its log entry share one ID, so the log can be looked up with the ID from
    // s_userchange.
    EXPECT_EQ(int(query("select count(*) as N from s_log where ID = :P0", {history.AsString("ID")})
                      .AsInteger("N")),
              1);
    // The form shows the stored owner and the new line at once.
    EXPECT_EQ(form->btnEdtOwnerUser->text(), newOwner);
    // The customer row is already changed although the form was never saved: changing the owner is
    // a write of its own.
    EXPECT_EQ(query("select OwnerUserIDValues from s_customer where ID = '{C1}'").AsString("OwnerUserIDValues"),
              newOwner);
    ASSERT_EQ(form->lstUsChange->topLevelItemCount(), 1);
    EXPECT_EQ(form->lstUsChange->topLevelItem(0)->text(4), "handover");
}

TEST_P(EdRcByPro, TheOwnerOfANewRecordCannotBeChangedBeforeItIsSaved)
{
    auto form = open(Customers);
    form->btnEdtOwnerUser->actions().constFirst()->trigger();
    // An owner change refers to a stored record, so an unsaved one gets this message, and no
    // history row may be left behind.
    EXPECT_EQ(boxes, QStringList(QStringLiteral("请先保存数据，再变更所属人")));
    EXPECT_EQ(int(query("select count(*) as N from s_userchange").AsInteger("N")), 0);
}

TEST_P(EdRcByPro, APropertyAPanelAlsoShowsIsPostedOnce)
{
    TMdSheet *sheet = SessionServices()->AppCache()->GetMdSheet(Customers, false);
    ASSERT_NE(sheet, nullptr);
    // A QDomElement is a shared handle, so placing it alters the sheet's own layout tree and not a
    // copy. This must happen before the form is opened, because the panels are built from that
    // tree.
    QDomElement readOnly = sheet->MstTbNode.firstChildElement("RcReadOnly");
    ASSERT_FALSE(readOnly.isNull());
    tsted::place(readOnly, 400, 10);
    auto form = open(Customers);
    ASSERT_NE(form->PanelOf("RcReadOnly"), nullptr);
    // The panel's editor is clicked while the check box on the property page is left alone, so the
    // two disagree about RcReadOnly. The stored 0 shows that the property page's value is the one
    // posted.
    QTest::mouseClick(form->PanelOf("RcReadOnly")->GetEditor(), Qt::LeftButton);
    tsted::type(form->PanelOf("Name")->GetEditor(), "Acme");
    click(*form, form->actSaveAndClose);
    EXPECT_EQ(boxes, QStringList());
    // An accepted form with no message shows that the save went through even though two widgets
    // stand for one column.
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
    EXPECT_EQ(
        query("select RcReadOnly from s_customer where ID = :P0", {form->RecordID}).AsInteger("RcReadOnly"),
        0);
}

INSTANTIATE_TEST_SUITE_P(, EdRcByPro, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
