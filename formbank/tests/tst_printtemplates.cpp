/*
 * Exercises a sheet's list of print templates against a real report table on two database engines.
 * A test inserts rows through add, builds TPrintTemplates for one sheet and calls Load before it
 * uses the list. SetDefault, Delete and Rename then change the database and the loaded list
 * together, so the tests compare both. Rows are read back as "ID=default" or "Name=default"
 * strings, which lets one comparison cover which rows exist and which of them are defaults.
 */
#include "IDBExec.h"
#include "TMhRegError.h"
#include "mhDataSet.h"
#include "tstBackendExec.h"
#include "tstReportTable.h"
#include "tstSheets.h"
#include "uPrintTemplates.h"
#include "umhInfo.h"

#include <gtest/gtest.h>

using namespace tstsheets;

class PrintTemplates : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        MHTEST_BACKEND_EXEC(GetParam(), pool, exec);
        createReportTable(*exec);
    }

    void add(const QString &id, const QString &sheet, const QString &name, int rpType, QVariant def)
    {
        addReport(*exec, id, sheet, name, rpType, def);
    }

    QStringList rows(const QString &sheet) { return reportRows(*exec, "ID", sheet); }

    QStringList names() { return reportRows(*exec, "Name"); }

    // Members are destroyed in reverse order of declaration, so exec lets go of its connection
    // before pool does.
    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
};

TEST_P(PrintTemplates, ListHoldsTheSheetsRecordTemplatesWithTheLastDefault)
{
    // Both a and c are marked default, so the index must point at the later one. Row d has report
    // type 0 and e belongs to another sheet; neither may be listed.
    add("a", Customers, "甲", 1, 1);
    add("b", Customers, "乙", 1, QVariant());
    add("c", Customers, "丙", 1, 1);
    add("d", Customers, "列表", 0, 1);
    add("e", Prospects, "别的", 1, 1);
    TPrintTemplates list(exec, Customers);
    list.Load();
    QStringList ids;
    for (const auto &t : list.Items())
        ids << t.ID;
    // Sorting makes the comparison independent of the order in which Load returns the templates.
    ids.sort();
    EXPECT_EQ(ids, QStringList({"a", "b", "c"}));
    ASSERT_GE(list.DefaultIndex(), 0);
    EXPECT_EQ(list.Items().at(list.DefaultIndex()).ID, "c");

    TPrintTemplates none(exec, "{00000000-0000-0000-0000-000000000000}");
    none.Load();
    EXPECT_TRUE(none.Items().isEmpty());
    EXPECT_EQ(none.DefaultIndex(), -1);
}

TEST_P(PrintTemplates, SetDefaultLeavesOneDefaultOfTheSheetsRecordTemplates)
{
    add("a", Customers, "甲", 1, 1);
    add("b", Customers, "乙", 1, 0);
    add("c", Customers, "丙", 1, 1);
    add("d", Customers, "列表", 0, 1);
    add("e", Prospects, "别的", 1, 1);
    TPrintTemplates list(exec, Customers);
    list.Load();
    list.SetDefault("b");
    // Both earlier defaults, a and c, are cleared, while d keeps its 1 because its report type is
    // 0.
    EXPECT_EQ(rows(Customers), QStringList({"a=0", "b=1", "c=0", "d=1"}));
    EXPECT_EQ(rows(Prospects), QStringList({"e=1"}));
    EXPECT_EQ(list.Items().at(list.DefaultIndex()).ID, "b");
}

TEST_P(PrintTemplates, TheDefaultIsNeverDeleted)
{
    add("a", Customers, "甲", 1, 1);
    add("b", Customers, "乙", 1, 0);
    TPrintTemplates list(exec, Customers);
    list.Load();
    list.Delete("b");
    EXPECT_EQ(rows(Customers), QStringList({"a=1"}));
    EXPECT_EQ(list.Items().size(), 1);
    try {
        list.Delete("a");
        // Reached only if Delete returned without throwing.
        ADD_FAILURE() << "the default was deleted";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("默认打印模板不能删除"));
    }
    EXPECT_EQ(rows(Customers), QStringList({"a=1"}));
}

// Another user made the template the default after this list was read.
TEST_P(PrintTemplates, ATemplateThatBecameTheDefaultMeanwhileIsKept)
{
    add("a", Customers, "甲", 1, 1);
    add("b", Customers, "乙", 1, 0);
    TPrintTemplates stale(exec, Customers);
    stale.Load();
    TPrintTemplates other(exec, Customers);
    other.Load();
    other.SetDefault("b");
    // This list still holds a as the default, so the refusal has to come from the state in the
    // database.
    EXPECT_THROW(stale.Delete("b"), TMhRegError);
    EXPECT_EQ(rows(Customers), QStringList({"a=0", "b=1"}));
    // The refused Delete also brings the list up to date: its default index now points at b.
    EXPECT_EQ(stale.Items().at(stale.DefaultIndex()).ID, "b");
}

TEST_P(PrintTemplates, ANameIsStoredAsTyped)
{
    add("a", Customers, "甲", 1, 1);
    TPrintTemplates list(exec, Customers);
    list.Load();
    // The quotes and the separator would end an SQL literal early if the name were pasted into the
    // statement. It must come back character for character, with row a still present.
    const QString typed = QStringLiteral("O'Brien \"报价\" '); delete from s_report; --");
    list.Rename("a", typed);
    EXPECT_EQ(names(), QStringList({typed + "=1"}));
    EXPECT_EQ(list.Items().at(0).Name, typed);
    EXPECT_EQ(rows(Customers), QStringList({"a=1"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, PrintTemplates, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);
