// The saved-search and classification editors on both engines, driven as a user does: a search written
// by one user and run by another with the same records, read-only searches of others, removing a
// condition, the classification's field order and its tree.
#include "TQuickSearch.h"
#include "TRcGroupBox.h"
#include "TRcSortTree.h"
#include "business.h"
#include "tstFormDriver.h"
#include "tstSheets.h"
#include "uSavedQueries.h"
#include "ufrmAdvSearch.h"
#include "ufrmRcSort.h"
#include "umhScramble.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

using namespace tstform;
using namespace tstsheets;

namespace
{

// What the search button last ran.
QStringList g_ran;

// Works on a copy, so the change of page index does not reach the filter the dialog or the store
// handed over.
QStringList namesOf(const TRcFilter &filter)
{
    TRcFilter copy("s_customer");
    copy.Assign(filter);
    copy.SetPageIndex(-1);
    QVariant data;
    bs_GetCDS(data, copy, false);
    TClientDataSet ds;
    ds.SetData(data);
    QStringList names;
    for (int i = 0; i < ds.RecordCount(); ++i)
        names << ds.RowValue(i, ds.FieldIndex("Name")).toString();
    // Makes the result independent of the engine's row order. The order is by character code, not
    // pinyin, which is why expected lists read 东方科技, 华安贸易, 安平电子.
    names.sort();
    return names;
}

// Handed to both dialog openers as their search callback. The names are read during the call, so
// the filter pointer need not outlive it.
void ranOnPage(quint16, TRcFilter *filter)
{
    g_ran = namesOf(*filter);
}

// The customer belongs to whoever is logged in at the call, so add customers before switching
// users. An empty type or source is stored as null, not as an empty string.
void addCustomer(const QString &name, const QString &type = QString(), const QString &source = QString())
{
    ASSERT_EQ(tstsystem::execSql("insert into s_customer (ID, Code, Name, RcIdentifier, OwnerUserID, RcRule, "
                                 "CusType, CusSource) values (:P0, :P1, :P2, :P3, :P4, 8, :P5, :P6)",
                                 {QUuid::createUuid().toString().toUpper(), "KH" + name, name, CustomerKind,
                                  ag_CurrUser()->ID, type.isEmpty() ? QVariant() : QVariant(type),
                                  source.isEmpty() ? QVariant() : QVariant(source)}),
              1);
}

// One condition through the dialog's own editors: field, operator, value, relation, "添加到列表".
void addCondition(TfrmAdvSearch *dlg, const QString &field, const QString &op, const QString &value, bool orRelation = false)
{
    auto *fields = dlg->qcksrch1->findChild<QComboBox *>("FieldBox");
    auto *operators = dlg->qcksrch1->findChild<QComboBox *>("OperatorBox");
    ASSERT_TRUE(fields && operators);
    fields->setCurrentIndex(fields->findText(field));
    operators->setCurrentIndex(operators->findText(op));
    // Looked up after the field and operator are chosen, so that it is the value editor in place
    // for that choice.
    auto *edit = dlg->qcksrch1->findChild<QWidget *>("ValueArea")->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    typeInto(edit, value);
    QRadioButton *relation = orRelation ? dlg->rbOr : dlg->cxRadioButton1;
    // Near the left edge, on the indicator: a click in the middle of a wide radio button can miss
    // its text and change nothing.
    QTest::mouseClick(relation, Qt::LeftButton, {}, QPoint(8, relation->height() / 2));
    click(dlg->btnAddFt);
}

} // namespace

class AdvSearch : public TFormTest
{
protected:
    void SetUp() override
    {
        TFormTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The names are chosen to split: 安 occurs in the first two, 东方 in the third alone, so a
        // filter that is ignored or wrongly applied gives a different list.
        for (const char *name : {"华安贸易", "安平电子", "东方科技"})
            ASSERT_NO_FATAL_FAILURE(addCustomer(QString::fromUtf8(name)));
        // The variable outlives a test; without this, a search that never ran could pass on the
        // names of an earlier one.
        g_ran.clear();
    }
    // Adds an active user without super-user rights. The password is stored empty, so the tests
    // log in with an empty one. A failed insert is reported without stopping the test, since
    // ASSERT cannot be used in a function that returns a value.
    QString addUser(const QString &login)
    {
        const QString id = QUuid::createUuid().toString().toUpper();
        EXPECT_EQ(
            tstsystem::execSql("insert into s_user (ID, Code, Name, LoginName, Pwd, Actived, SuperUser, "
                               "OwnerOrgID) values (:P0, :P1, :P2, :P2, '', 1, 0, :P3)",
                               {id, "U" + login, login, TopOrg}),
            1);
        return id;
    }
};

TEST_P(AdvSearch, ASearchSavedByOneUserListsTheSameRecordsForAnother)
{
    // The lambda runs inside the Pfrm_SmAdvSearch call below, while the dialog is open. It may
    // therefore capture locals by reference, and what it does is finished when the opener returns.
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmAdvSearch *>(d);
        EXPECT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("新增查询"));
        EXPECT_TRUE(dlg->rbPrivate->isChecked());
        addCondition(dlg, QStringLiteral("客户名称"), QStringLiteral("包含"), QStringLiteral("安"));
        EXPECT_EQ(dlg->lstFt->topLevelItemCount(), 1);
        click(dlg->btnSearch);
        EXPECT_EQ(d->result(), 0) << "the search keeps the dialog open";
        // The first save is refused for want of a name: it shows a message and switches to the
        // page with the name box. The dialog stays open, so the same button can be tried again
        // below.
        click(dlg->btnSave);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("请输入查询名称")});
        EXPECT_EQ(dlg->pgcMain->currentWidget(), dlg->pgTabInfo);
        typeInto(dlg->cxedtCaption, QStringLiteral("安字号"));
        // On its indicator: the button is wider than its text.
        QTest::mouseClick(dlg->rbCorp, Qt::LeftButton, {}, QPoint(8, dlg->rbCorp->height() / 2));
        EXPECT_TRUE(dlg->rbCorp->isChecked());
        click(dlg->btnSave);
        return d->result();
    });
    // True because the search was saved; running a search and then closing gives false, as the
    // next test shows.
    ASSERT_TRUE(Pfrm_SmAdvSearch(nullptr, Customers, ranOnPage, QString()));
    const QStringList annSaw = g_ran;
    EXPECT_EQ(annSaw, (QStringList{"华安贸易", "安平电子"}));
    TClientDataSet stored = tstsystem::query("select RcRule, MsID, OwnerUserIDValues from s_customsearch");
    ASSERT_EQ(stored.RecordCount(), 1);
    // 8 is what choosing rbCorp stores, and what makes the search visible to the second user
    // below.
    EXPECT_EQ(stored.RowValue(0, 0).toInt(), 8);
    EXPECT_EQ(stored.RowValue(0, 1).toString(), Customers);

    addUser("cai");
    // Replaces the session's current user, so everything above was done as the owner and
    // everything below as cai.
    ASSERT_TRUE(ag_Login("cai", QString()));
    const QList<TSavedQuery> seen = VisibleSavedQueries(ESavedQueryKind::Search, Customers);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first().Name, QStringLiteral("安字号"));
    EXPECT_EQ(seen.first().RcRule, 8);
    // Rebuilds the filter from the store and runs it as cai, without the dialog, so the comparison
    // covers what was stored and not what an editor still held.
    EXPECT_EQ(namesOf(*SavedSearchFilter(seen.first().ID, Customers, CustomerKind, "s_customer")), annSaw);
}

TEST_P(AdvSearch, AReadOnlySearchOfAnotherUserRunsButIsNotSaved)
{
    TRcFilter f("s_customer");
    f.Filters().AddStrItem("Name", FilterOp::StrContains, "东方", FilterRel::And);
    QString id;
    // Stored without the dialog. The id goes in empty to ask for a new entry and comes back
    // filled, which the opener needs below. The 8 and the true reappear in the dialog as rbCorp
    // and the read-only box, both checked.
    SaveStoredQuery(ESavedQueryKind::Search, id, Customers, "东方", "", 8, true, StorableFilterText(f));
    addUser("cai");
    ASSERT_TRUE(ag_Login("cai", QString()));
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmAdvSearch *>(d);
        EXPECT_TRUE(dlg->rbCorp->isChecked());
        EXPECT_TRUE(dlg->chkbxReadOnly->isChecked());
        EXPECT_EQ(dlg->cxedtCaption->text(), QStringLiteral("东方"));
        // Saving is barred while the search button still works, so g_ran is filled although the
        // opener returns false.
        EXPECT_FALSE(dlg->btnSave->isEnabled());
        EXPECT_EQ(dlg->lstFt->topLevelItem(0)->text(0), QStringLiteral("客户名称"));
        click(dlg->btnSearch);
        click(dlg->btnClose);
        return d->result();
    });
    EXPECT_FALSE(Pfrm_SmAdvSearch(nullptr, Customers, ranOnPage, id));
    EXPECT_EQ(g_ran, QStringList{"东方科技"});
    // Nor does the store take it from him.
    QString same = id;
    // Takes a copy of the id because the parameter can be written to. The refusal must also leave
    // the entry alone: its name is still 东方 afterwards, not 改.
    EXPECT_THROW(SaveStoredQuery(ESavedQueryKind::Search, same, Customers, "改", "", 8, false, StorableFilterText(f)),
                 TMhRegError);
    EXPECT_EQ(ReadStoredQuery(ESavedQueryKind::Search, id).Name, QStringLiteral("东方"));
}

TEST_P(AdvSearch, RemovingTheMiddleConditionRemovesExactlyThatOne)
{
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmAdvSearch *>(d);
        addCondition(dlg, QStringLiteral("客户名称"), QStringLiteral("包含"), QStringLiteral("安"));
        addCondition(dlg, QStringLiteral("客户名称"), QStringLiteral("包含"), QStringLiteral("平"), true);
        addCondition(dlg, QStringLiteral("客户名称"), QStringLiteral("包含"), QStringLiteral("华"));
        // Column 3 holds the relation. The middle row is the one joined by "or", which tells it
        // apart from its neighbours.
        EXPECT_EQ(dlg->lstFt->topLevelItem(1)->text(3), QStringLiteral("或者"));
        clickRow(dlg->lstFt, dlg->lstFt->topLevelItem(1));
        click(dlg->btnRemoveFt);
        typeInto(dlg->cxedtCaption, QStringLiteral("两个条件"));
        click(dlg->btnSave);
        return d->result();
    });
    ASSERT_TRUE(Pfrm_SmAdvSearch(nullptr, Customers, ranOnPage, QString()));
    const QList<TSavedQuery> saved = VisibleSavedQueries(ESavedQueryKind::Search, Customers);
    ASSERT_EQ(saved.size(), 1);
    QDomDocument doc;
    // The body is stored scrambled, so it is turned back into XML before a filter can load it.
    // Reading the stored form shows that the removal reached the filter and not just the list on
    // screen.
    ASSERT_TRUE(LoadXmlFromScrambled(ReadStoredQuery(ESavedQueryKind::Search, saved.first().ID).Body, doc));
    TRcFilter read("s_customer");
    ASSERT_TRUE(read.LoadFromXml(doc));
    // Asserted before the items are read by index. Of 安, 平 and 华 the first and last must remain;
    // removing the last row by mistake would leave 安 and 平.
    ASSERT_EQ(read.Filters().Count(), 2);
    EXPECT_EQ(read.Filters().GetItem(0)->FilterValue1().toString(), QStringLiteral("安"));
    EXPECT_EQ(read.Filters().GetItem(1)->FilterValue1().toString(), QStringLiteral("华"));
    EXPECT_EQ(read.Filters().GetItem(0)->FilterTypeStrValue(), QStringLiteral("包含"));
}

TEST_P(AdvSearch, ASearchWithoutConditionsOrWithSqlOfItsOwnIsNotStored)
{
    // A name is typed first, so that the missing conditions are the reason for the refusal; boxes
    // must hold that one message. The refused save leaves the result at 0, which the opener
    // reports as false.
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmAdvSearch *>(d);
        typeInto(dlg->cxedtCaption, QStringLiteral("空"));
        click(dlg->btnNewSearch);
        click(dlg->btnSave);
        return d->result();
    });
    EXPECT_FALSE(Pfrm_SmAdvSearch(nullptr, Customers, ranOnPage, QString()));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("请添加查询条件")});
    TRcFilter trusted("s_customer");
    // A value marked as trusted SQL is a statement rather than data, and StorableFilterText throws
    // instead of turning it into text to be stored.
    trusted.Filters().AddStrItem("ID", FilterOp::StrInList, "select ID from s_customer", 0)->SetTrustedSqlValue(true);
    EXPECT_THROW(StorableFilterText(trusted), TMhRegError);
    TRcFilter list("s_customer");
    // Not marked as SQL, yet the text closes the list's parenthesis and goes on with a condition
    // of its own; it is refused as well.
    list.Filters().AddStrItem("Name", FilterOp::StrInList, "'a') or (1=1", 0);
    EXPECT_THROW(StorableFilterText(list), TMhRegError);
    EXPECT_TRUE(VisibleSavedQueries(ESavedQueryKind::Search, Customers).isEmpty());
}

TEST_P(AdvSearch, AClassificationKeepsItsFieldOrderAndCountsEachNodeOnce)
{
    // Two of the three share a type, and the fixture's own customers have none, so the VIP node
    // must count exactly 2.
    for (const auto &[name, type, source] : {std::tuple{"甲", "VIP客户", "展会"}, std::tuple{"乙", "VIP客户", "电话营销"},
                                             std::tuple{"丙", "普通客户", "展会"}})
        ASSERT_NO_FATAL_FAILURE(addCustomer(QString::fromUtf8(name), QString::fromUtf8(type), QString::fromUtf8(source)));
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmRcSort *>(d);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("新增分类查询"));
        dlg->rcgrpbx1->DropField("CusType", QStringLiteral("客户类型"), 0);
        // The last argument places the field: 5000 lands behind the one dropped at 0, giving the
        // order CusType, Name that is checked after saving.
        dlg->rcgrpbx1->DropField("Name", QStringLiteral("客户名称"), 5000);
        QTreeWidgetItem *vip = findItem(dlg->tvGroup, QStringLiteral("VIP客户[2]"));
        EXPECT_NE(vip, nullptr);
        if (vip) {
            clickRow(dlg->tvGroup, vip);
            // The second click on the same node must not load its children again; the count stays
            // at 2 and does not become 4.
            clickRow(dlg->tvGroup, vip);
            EXPECT_EQ(vip->childCount(), 2);
            EXPECT_EQ(dlg->rcgrpbx1->ActiveIndex(), 0);
            // A child lies one level deeper, so the active field moves from index 0, the type, to
            // index 1, the name. Its search combines both levels and finds a single customer.
            dlg->tvGroup->setCurrentItem(vip->child(0));
            click(dlg->btnSearch);
            EXPECT_EQ(dlg->rcgrpbx1->ActiveIndex(), 1);
        }
        typeInto(dlg->cxedtCaption, QStringLiteral("类型来源"));
        click(dlg->btnSave);
        return d->result();
    });
    ASSERT_TRUE(Pfrm_SmSortSearch(nullptr, Customers, ranOnPage, QString(), 1));
    EXPECT_EQ(g_ran.size(), 1);
    const QList<TSavedQuery> saved = VisibleSavedQueries(ESavedQueryKind::Sort, Customers);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().FtSortSpStr, QStringLiteral("CusType,Name"));

    // A stored name the sheet no longer offers is dropped; the order stays.
    ASSERT_EQ(tstsystem::execSql("update s_customsort set FtSortSpStr = 'Name,Gone,CusType'"), 1);
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmRcSort *>(d);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("编辑分类查询"));
        // From Name,Gone,CusType the unknown Gone is left out and the other two keep their places.
        // Name now leads, so the top level of the tree shows 甲[1] instead of the types.
        EXPECT_EQ(dlg->rcgrpbx1->FieldNames(), (QStringList{"Name", "CusType"}));
        EXPECT_NE(findItem(dlg->tvGroup, QStringLiteral("甲[1]")), nullptr);
        click(dlg->btnSave);
        return d->result();
    });
    ASSERT_TRUE(Pfrm_SmSortSearch(nullptr, Customers, ranOnPage, saved.first().ID, 1));
    // Saving writes the cleaned list back, so the unknown name is gone from the store too.
    EXPECT_EQ(VisibleSavedQueries(ESavedQueryKind::Sort, Customers).first().FtSortSpStr,
              QStringLiteral("Name,CusType"));
}

TEST_P(AdvSearch, AConditionWithoutValueListsAnEmptyValue)
{
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmAdvSearch *>(d);
        auto *fields = dlg->qcksrch1->findChild<QComboBox *>("FieldBox");
        auto *operators = dlg->qcksrch1->findChild<QComboBox *>("OperatorBox");
        // EXPECT with an explicit return stands in for ASSERT, which cannot be used in a lambda
        // that returns an int.
        EXPECT_TRUE(fields && operators);
        if (!fields || !operators)
            return d->result();
        fields->setCurrentIndex(fields->findText(QStringLiteral("客户名称")));
        operators->setCurrentIndex(operators->findText(QStringLiteral("不为空")));
        click(dlg->btnAddFt);
        EXPECT_EQ(dlg->lstFt->topLevelItemCount(), 1);
        if (QTreeWidgetItem *row = dlg->lstFt->topLevelItem(0)) {
            // The value column is empty but still present, so the relation stays in column 3; 并且
            // is there without a relation having been clicked.
            EXPECT_EQ((QStringList{row->text(0), row->text(1), row->text(2), row->text(3)}),
                      (QStringList{"客户名称", "不为空", "", "并且"}));
        }
        click(dlg->btnSearch);
        click(dlg->btnClose);
        return d->result();
    });
    EXPECT_FALSE(Pfrm_SmAdvSearch(nullptr, Customers, ranOnPage, QString()));
    EXPECT_EQ(g_ran, (QStringList{"东方科技", "华安贸易", "安平电子"}));
}

// Calls a static function and needs no session, hence a plain TEST. The suite has its own name
// because googletest does not allow one suite to mix fixture classes.
TEST(AdvSearchValues, ARangeShowsItsTwoValuesJoinedAndAMissingSecondValueOnlyTheFirst)
{
    // The separator depends on the second value alone: null or empty drops it, while 5 after a
    // missing first value still gives ";5".
    const struct {
        QVariant V1, V2;
        const char *Shown;
    } cases[] = {{10, 90, "10;90"},
                 {QStringLiteral("安"), QVariant(), "安"},
                 {QStringLiteral("安"), QString(), "安"},
                 {QVariant(), QVariant(), ""},
                 {QVariant(), 5, ";5"}};
    for (const auto &c : cases)
        EXPECT_EQ(TfrmAdvSearch::ValueText(c.V1, c.V2), QString::fromUtf8(c.Shown)) << c.Shown;
}

// Runs the AdvSearch tests once per engine, with the engine's name as suffix; AdvSearchValues is
// not repeated.
INSTANTIATE_TEST_SUITE_P(Engines, AdvSearch, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         [](const auto &info) { return info.param == TBackend::Sqlite ? "sqlite" : "mariadb"; });
