// Goods purchase prices and the provider stay in the database for a user without operation 29 of the
// goods module: the record picker's list and the record print read NULL in their place, and the search
// and classification dialogs and the picker do not offer them; a user with the right reads them. On both
// engines.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TQuickSearch.h"
#include "TRcGroupBox.h"
#include "TRcSortTree.h"
#include "business.h"
#include "fakepressroom.h"
#include "mhAppHome.h"
#include "mhTestServers.h"
#include "tstFormDriver.h"
#include "tstSheets.h"
#include "uRltRcList.h"
#include "uSavedQueries.h"
#include "ufrmAdvSearch.h"
#include "ufrmPrintRcInfo.h"
#include "ufrmRcSort.h"
#include "ufrmSelRltRc.h"
#include "umhFilter.h"
#include "umhGlobalRoutines.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>

using namespace tstsystem;
using namespace tstform;
using namespace tstsheets;

namespace
{

// Fixed, so that SetUp inserts the row under this ID and the print test can open its form on the
// same record.
const QString GoodsID = QStringLiteral("{AD100000-0000-4000-8000-000000000001}");
// The order here is the order of TUserCase::Values, because rowTexts results are compared with
// them by position.
const QStringList Fields = {"Name", "StandardSellRate", "StandardPurchRate", "MaxPurchRate",
                            "ProviderIDValues"};

// One user and what that user must read from the goods row. An empty text in Values stands for a
// NULL field.
struct TUserCase {
    const char *User;
    bool Clerk;
    QStringList Values;
};
// The administrator has to come first: the loops log the clerk in and never log back, so a case
// placed after the clerk's with Clerk false would still run as the clerk.
const TUserCase Users[] = {{"administrator", false, {"订书机", "5", "8", "9", "某文具厂"}},
                           {"clerk without the right", true, {"订书机", "5", "", "", ""}}};

} // namespace

class MaskedReads : public TFormTest
{
protected:
    // The base fixture may fail or skip the test. Returning then keeps the insert from running on
    // a database that was not set up.
    void SetUp() override
    {
        TFormTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The two purchase prices (8 and 9) and the selling price (5) all differ, so a column read
        // in place of another shows up in the comparison. Exactly one row must go in, as the tests
        // expect a record count of 1.
        ASSERT_EQ(
            execSql("insert into s_goods (ID, Name, UnitageName, StandardSellRate, StandardPurchRate, "
                    "MaxPurchRate, ProviderIDValues, Actived, RcRule, RcLastModifyDate) values (:P0, :P1, "
                    ":P2, 5, 8, 9, :P3, 1, 8, :P4)",
                    {GoodsID, QStringLiteral("订书机"), QStringLiteral("台"), QStringLiteral("某文具厂"),
                     QDateTime::currentDateTime()}),
            1);
    }
    // An ASSERT that fails in the print test returns while the program folder still points at its
    // temporary directory, which is then deleted. Setting it again here keeps that from reaching
    // the next test.
    void TearDown() override
    {
        mhhome::setProgramDir(mhtest::binDir());
        TFormTest::TearDown();
    }
};

TEST_P(MaskedReads, ThePickersListReadsPurchasePricesOnlyForAUserWithTheRight)
{
    for (const TUserCase &c : Users) {
        SCOPED_TRACE(c.User);
        if (c.Clerk) {
            ASSERT_TRUE(loginAsClerk());
        }
        // Built after the login and anew for each user, so nothing read for the administrator can
        // turn up in the clerk's list.
        TRltRcList list(RequireMdSheet(Goods), QString(), nullptr);
        TClientDataSet rows = list.Page(1);
        ASSERT_EQ(rows.RecordCount(), 1);
        EXPECT_EQ(rowTexts(rows, 0, Fields), c.Values);
        // A quick search starts a new list, read the same way.
        list.NewFilter().Filters().AddStrItem(QStringLiteral("Name"), FilterOp::StrContains,
                                              QStringLiteral("书"), FilterRel::And);
        // The same goods row matches, since 订书机 contains 书. The masked columns must therefore be
        // the same as before the filter.
        rows = list.Page(1);
        ASSERT_EQ(rows.RecordCount(), 1);
        EXPECT_EQ(rowTexts(rows, 0, Fields), c.Values);
    }
}

TEST_P(MaskedReads, TheRecordPrintReadsPurchasePricesOnlyForAUserWithTheRight)
{
    // The program folder of the real libraries with the stand-in printing library in it.
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    const QDir bin(mhtest::binDir());
    for (const QString &file : bin.entryList(QDir::Files)) {
        if (file != QLatin1String("libpressroom.so")) {
            ASSERT_TRUE(QFile::link(bin.filePath(file), program.filePath(file))) << file.toStdString();
        }
    }
    ASSERT_TRUE(QFile::link(QStringLiteral(MH_FAKE_PRESS_DIR "/libpressroom.so"),
                            program.filePath(QStringLiteral("libpressroom.so"))));

    for (const TUserCase &c : Users) {
        SCOPED_TRACE(c.User);
        if (c.Clerk) {
            ASSERT_TRUE(loginAsClerk());
        }
        TMdSheet &sheet = RequireMdSheet(Goods);
        // The sheet's one template, its default.
        ASSERT_EQ(
            execSql("insert into s_report (ID, MdSheetID, Name, RpType, DefRp) values (:P0, :P1, :P2, 1, 1)",
                    {QUuid::createUuid().toString().toUpper(), Goods, QStringLiteral("商品卡片")}),
            1);
        TfrmPrintRcInfo form(nullptr, GoodsID, sheet, SessionServices()->DbExec());
        mhhome::setProgramDir(program.path());
        QVariant printed;
        void *handle = nullptr;
        const auto set = LoadDllProcAs<TFakeSetPressroomProc>("pressroom.dll", "fake_SetPressroom", handle);
        ASSERT_TRUE(set);
        set([](TMdSheet &, TRcFilter &, const QString &, const QString &, quint8) { return true; },
            [&printed](TMdSheet &, TRcFilter &filter, const QString &, bool) {
                // Runs the filter the form passes to the printing library and keeps the rows in
                // printed. That is the data a printout would be made from, so the masking is
                // checked on the print path itself. The variable is captured by reference and has
                // to outlive the trigger below.
                bs_GetCDS(printed, filter, true);
            });
        form.actPrint->trigger();
        // Put back before the checks, so a failing ASSERT further down does not leave the folder
        // switched.
        mhhome::setProgramDir(mhtest::binDir());
        // A message shown during the print would mean it was refused or failed. Its text goes into
        // the test output.
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        TClientDataSet rows;
        rows.SetData(printed);
        ASSERT_EQ(rows.RecordCount(), 1);
        EXPECT_EQ(rowTexts(rows, 0, Fields), c.Values);
    }
}

TEST_P(MaskedReads, TheSearchDialogsAndThePickerOfferAPurchaseFieldOnlyToAUserWithTheRight)
{
    // Reads the captions offered in a quick search bar. With no FieldBox the list stays empty,
    // which the check for the selling price then reports.
    const auto searched = [](TQuickSearch *bar) {
        QStringList captions;
        const auto *fields = bar->findChild<QComboBox *>(QStringLiteral("FieldBox"));
        for (int i = 0; fields && i < fields->count(); ++i)
            captions << fields->itemText(i);
        return captions;
    };
    const QStringList purchase = {"标准采购价", "供应商"}; // the purchase fields of the goods list's columns
    for (const TUserCase &c : Users) {
        SCOPED_TRACE(c.User);
        if (c.Clerk) {
            ASSERT_TRUE(loginAsClerk());
        }
        // Filled by the dialog handlers below, one entry per dialog, with its name for the trace.
        QList<std::pair<const char *, QStringList>> offered;
        // The handler has to be in place before the dialog is opened, because the Pfrm_ call
        // returns only after the dialog is answered. It notes the fields and rejects, so nothing
        // is searched.
        answer([&](QDialog *d) {
            offered.append({"advanced search", searched(qobject_cast<TfrmAdvSearch *>(d)->qcksrch1)});
            return int(QDialog::Rejected);
        });
        Pfrm_SmAdvSearch(nullptr, Goods, nullptr, QString());
        QStringList refusals;
        // Starts at -1, a count no tree can have, so a handler that never ran is not taken for the
        // clerk's expected 0 groups.
        int groups = -1;
        answer([&](QDialog *d) {
            auto *dlg = qobject_cast<TfrmRcSort *>(d);
            QStringList fields;
            for (int i = 0; i < dlg->lstField->count(); ++i)
                fields << dlg->lstField->item(i)->text();
            offered.append({"classification", fields});
            // A field put on the group bar another way is not counted either.
            boxes.clear();
            dlg->rcgrpbx1->DropField(QStringLiteral("StandardPurchRate"), QStringLiteral("标准采购价"), 0);
            // Kept while the dialog is still open, so that only messages caused by the drop are
            // compared.
            refusals = boxes;
            groups = dlg->tvGroup->topLevelItemCount();
            return int(QDialog::Rejected);
        });
        Pfrm_SmSortSearch(nullptr, Goods, nullptr, QString(), 1);
        answer([&](QDialog *d) {
            offered.append({"record picker", searched(qobject_cast<TfrmSelRltRc *>(d)->qcksrch1)});
            return int(QDialog::Rejected);
        });
        QString ids, values;
        Pfrm_SmSelRltRc(nullptr, Goods, QString(), ids, values, 0, nullptr);
        // Proves that all three dialogs opened. Otherwise the loop below could pass by having
        // nothing to check.
        ASSERT_EQ(offered.size(), 3);
        for (const auto &[where, fields] : offered) {
            SCOPED_TRACE(where);
            // The selling price is offered to both users. It shows that a missing purchase field
            // is due to the right and not to an empty list.
            EXPECT_TRUE(fields.contains("标准销售价")) << fields.join(',').toStdString();
            for (const QString &field : purchase)
                EXPECT_EQ(fields.contains(field), !c.Clerk) << field.toStdString();
        }
        EXPECT_EQ(refusals, c.Clerk ? QStringList{QStringLiteral("您无权按字段[标准采购价]查询")} : QStringList());
        // The administrator's drop makes one group for the single goods row, while the clerk's
        // refused drop leaves the tree empty.
        EXPECT_EQ(groups, c.Clerk ? 0 : 1);
    }
}

TEST_P(MaskedReads, AClassificationSavedByAUserWithoutTheRightKeepsItsPurchaseFields)
{
    // Stored is the field list in the row before the clerk opens it, Saved the list expected
    // afterwards. The hidden field stands first in one case and in the middle in the other, so its
    // place is checked as well as its presence.
    const struct {
        const char *Case;
        const char *Stored;
        const char *Added; // a field the clerk puts on the group bar before saving; null for none
        const char *Saved;
    } cases[] = {
        {"saved as it was", "StandardPurchRate,Name", nullptr, "StandardPurchRate,Name"},
        {"a field added", "Name,ProviderIDValues,GoodsTypeIDValues", "Specs",
         "Name,ProviderIDValues,GoodsTypeIDValues,Specs"},
    };
    // Taken before the login, after which the current user is the clerk.
    const QString admin = ag_CurrUser()->ID;
    ASSERT_TRUE(loginAsClerk());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // Removes the row of the previous case, so that exactly one classification is visible.
        // Zero deleted rows is fine on the first pass.
        ASSERT_GE(execSql("delete from s_customsort"), 0);
        // Shared by the administrator, and not read-only.
        ASSERT_EQ(execSql("insert into s_customsort (ID, Name, Remark, OwnerUserID, OwnerOrgID, MsID, FtSortSpStr, "
                          "RcRule, ReadOnly) values (:P0, :P1, '', :P2, '', :P3, :P4, 8, 0)",
                          {QUuid::createUuid().toString().toUpper(), QStringLiteral("按价格"), admin, Goods,
                           QString(c.Stored)}),
                  1);
        // Read as the clerk, which also proves that the administrator's row is visible to this
        // user. Its ID opens the dialog below.
        const QList<TSavedQuery> stored = VisibleSavedQueries(ESavedQueryKind::Sort, Goods);
        ASSERT_EQ(stored.size(), 1);
        // The clerk must not see the purchase fields on the group bar, and yet saving from this
        // dialog must not drop them from the stored list.
        answer([&](QDialog *d) {
            auto *dlg = qobject_cast<TfrmRcSort *>(d);
            EXPECT_FALSE(dlg->rcgrpbx1->FieldNames().contains("StandardPurchRate"));
            EXPECT_FALSE(dlg->rcgrpbx1->FieldNames().contains("ProviderIDValues"));
            // Dropped far to the right, so Specs lands after the fields already there:
            // Name,ProviderIDValues,GoodsTypeIDValues becomes the same list with Specs at its end.
            if (c.Added)
                dlg->rcgrpbx1->DropField(QString(c.Added), QStringLiteral("规格型号"), 5000);
            click(dlg->btnSave);
            // Hands back the result the save button gave the dialog, so the call below returns
            // true only if the save went through.
            return d->result();
        });
        EXPECT_TRUE(Pfrm_SmSortSearch(nullptr, Goods, nullptr, stored.first().ID, 1));
        // value(0) gives an empty query when the list is empty, so a lost row fails the comparison
        // instead of crashing the test.
        EXPECT_EQ(VisibleSavedQueries(ESavedQueryKind::Sort, Goods).value(0).FtSortSpStr, QString(c.Saved));
    }
}

// Runs every test of the fixture once per engine, with the engine's name in the test name.
INSTANTIATE_TEST_SUITE_P(, MaskedReads, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
