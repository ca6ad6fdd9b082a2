// Stored and generated query descriptions the compiler once turned into invalid SQL. Every one must either
// be refused with 904 or give a statement both engines run. The files in corpus/ are replayed as they
// stand; the generator adds a fixed, seeded set of trees built from the same pieces.
#include "TFakeSession.h"
#include "querysmith.h"
#include "tablegate.h"
#include "tstBackendExec.h"

#include "mhDataSet.h"
#include "mhGbk.h"
#include "umhFilter.h"
#include "umhInfo.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace
{

const char *SqliteTables[] = {
    "CREATE TABLE s_Customer (ID VARCHAR(40) NOT NULL PRIMARY KEY, Name VARCHAR(50), Amount REAL, "
    "CreateDate DATETIME, SignDate DATETIME, RcRule INTEGER, Tel VARCHAR(20), Mobile VARCHAR(20), "
    "OwnerUserID VARCHAR(40))",
    "CREATE TABLE s_rcgrouprlt (ID VARCHAR(40) NOT NULL PRIMARY KEY, RcID VARCHAR(40), RcGroupID "
    "VARCHAR(40), "
    "RcType INTEGER, Name VARCHAR(50), Amount REAL, Tel VARCHAR(20))",
    "CREATE TABLE s_User (ID VARCHAR(40) NOT NULL PRIMARY KEY, Name VARCHAR(50), LeaveDate DATETIME, "
    "Amount REAL, Tel VARCHAR(20))"};
const char *MariaTables[] = {
    "CREATE TABLE s_Customer (ID VARCHAR(40) NOT NULL PRIMARY KEY, Name VARCHAR(50), Amount DECIMAL(18,4), "
    "CreateDate DATETIME, SignDate DATETIME, RcRule INT, Tel VARCHAR(20), Mobile VARCHAR(20), "
    "OwnerUserID VARCHAR(40)) ENGINE=InnoDB",
    "CREATE TABLE s_rcgrouprlt (ID VARCHAR(40) NOT NULL PRIMARY KEY, RcID VARCHAR(40), RcGroupID "
    "VARCHAR(40), "
    "RcType INT, Name VARCHAR(50), Amount DECIMAL(18,4), Tel VARCHAR(20)) ENGINE=InnoDB",
    "CREATE TABLE s_User (ID VARCHAR(40) NOT NULL PRIMARY KEY, Name VARCHAR(50), LeaveDate DATETIME, "
    "Amount DECIMAL(18,4), Tel VARCHAR(20)) ENGINE=InnoDB"};

enum class TCompile { Select, Aggregate, Group };

const char *compileName(TCompile c)
{
    return c == TCompile::Select ? "select" : c == TCompile::Aggregate ? "aggregate" : "group";
}

QStringList corpusFiles()
{
    const QDir dir(QStringLiteral(MHTEST_CORPUS_DIR));
    QStringList files;
    for (const QString &name : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        files.append(dir.filePath(name));
    return files;
}

class SqlCorpus : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        MHTEST_BACKEND_EXEC(GetParam(), pool, exec);
        session = std::make_unique<mhtest::TDialectScope>(dbTypeOf(GetParam()), 50);
        for (const char *table : {"s_Customer", "s_rcgrouprlt", "s_User"})
            exec->ExecSql(TSqlInfo(QString("DROP TABLE IF EXISTS ") + table));
        for (const char *sql : GetParam() == TBackend::Sqlite ? SqliteTables : MariaTables)
            exec->ExecSql(TSqlInfo(sql));
    }

    // Empty when the description is refused with 904 or its statement runs; else what went wrong.
    std::string Check(const std::function<void(TRcGroupFilter &)> &fill, TCompile kind)
    {
        TRcGroupFilter filter(QString(), QString(), QStringLiteral("s_Customer"), {QStringLiteral("Name")}, 1,
                              false);
        std::unique_ptr<TSqlInfo> sql;
        try {
            fill(filter);
            if (kind == TCompile::Select)
                sql = sc_SelectCp(filter);
            else if (kind == TCompile::Aggregate)
                sql = sc_AggregateCp(filter);
            else
                sql = sc_RcGroupCp(filter);
        } catch (const TMhRegError &e) {
            if (e.Code() == 904)
                return {};
            return "refused with " + std::to_string(e.Code()) + ": " + e.Message().toStdString();
        }
        try {
            QVariant data;
            exec->OpenQuery(*sql, data);
        } catch (const TMhRegError &e) {
            return std::string(compileName(kind)) + " gave " + sql->GetSql().toStdString() + "\n  -> " +
                   e.Message().toStdString();
        }
        return {};
    }

    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
    std::unique_ptr<mhtest::TDialectScope> session;
};

// The stored form is read as a saved search is read; a document the reader refuses never compiles.
void loadStored(const QString &path, TRcGroupFilter &filter)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString());
    QDomDocument doc;
    if (!mhgbk::readXml(file.readAll(), doc))
        throw TMhRegError(904, 2, QStringLiteral("not XML"));
    if (!filter.LoadFromXml(doc))
        throw TMhRegError(904, 2, QStringLiteral("no filter"));
    filter.SetPageIndex(1);
}

// ---- the generator: small trees of conditions, groups (often empty), plain and total fields, joins
// (the joined tables carry the columns the conditions name)

class TGenerator
{
public:
    explicit TGenerator(unsigned seed) : m_random(seed) {}

    void Fill(TRcGroupFilter &f)
    {
        addItems(f.Filters(), 0);
        for (int i = pick(4); i > 0; --i)
            addField(f.SelectFields(), false);
        for (int i = pick(3); i > 0; --i) {
            const bool user = pick(2) == 0;
            TJoinFilterItem *join =
                user ? f.JoinFilters().Add(QStringLiteral("s_User"), QStringLiteral("OwnerUserID"),
                                           QStringLiteral("ID"), quint8(pick(2)))
                     : f.JoinFilters().Add(QStringLiteral("s_rcgrouprlt"), QStringLiteral("ID"),
                                           QStringLiteral("RcID"), 0);
            if (user) {
                for (int k = pick(3); k > 0; --k)
                    addField(join->SelectFields(), true);
                if (pick(2) == 0)
                    join->JoinOnExpressList().Add(QStringLiteral("LeaveDate"), QStringLiteral("is null"));
            } else {
                join->JoinOnExpressList().Add(QStringLiteral("RcType"), QStringLiteral("= 1"));
            }
            if (pick(3) == 0)
                addGroup(join->Filters(), 1);
        }
        if (pick(2) == 0)
            f.OrderBys().Add(QStringLiteral("CreateDate"), pick(2) ? otDesc : otAsc);
        f.SetPageIndex(pick(4) - 1);
    }

private:
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_random)); }

    void addField(TSelFields &fields, bool joined)
    {
        static const quint8 kinds[] = {0, 0, 1, 2, 4};
        const quint8 kind = kinds[pick(5)];
        const QString field = joined    ? QStringLiteral("Name")
                              : pick(2) ? QStringLiteral("Amount")
                                        : QStringLiteral("Name");
        const QString column = kind == 2 || kind == 4 ? QStringLiteral("Amount") : field;
        fields.Add(joined && kind != 0 ? QStringLiteral("ID") : column,
                   QStringLiteral("F%1").arg(m_fieldNo++), joined && kind > 1 ? 1 : kind);
    }

    void addGroup(TFilters &filters, int depth)
    {
        TFilterGroupItem *group = filters.AddGroupItem(quint8(pick(2)));
        if (pick(3) > 0)
            addItems(group->SubFilters(), depth + 1);
    }

    void addItems(TFilters &filters, int depth)
    {
        for (int i = pick(4); i > 0; --i) {
            const quint8 relation = quint8(pick(2));
            switch (depth < 3 ? pick(4) : pick(2)) {
            case 0: {
                const int op = pick(8);
                filters.AddStrItem(QStringLiteral("Name"), op,
                                   op >= 6 ? QStringLiteral("'a','b'") : QStringLiteral("x"), relation);
                break;
            }
            case 1:
                filters.AddNumItem(QStringLiteral("Amount"), pick(8), 5, relation);
                break;
            case 2:
                addGroup(filters, depth);
                break;
            default: // a condition carrying sub-conditions of its own
                addItems(filters.AddStrItem(QStringLiteral("Tel"), 1, QString(), relation)->SubFilters(),
                         depth + 1);
            }
        }
    }

    std::mt19937 m_random;
    int m_fieldNo = 0;
};

} // namespace

TEST_P(SqlCorpus, StoredInputsAreRefusedOrRun)
{
    const QStringList files = corpusFiles();
    ASSERT_FALSE(files.isEmpty());
    for (const QString &path : files) {
        for (TCompile kind : {TCompile::Select, TCompile::Aggregate, TCompile::Group})
            EXPECT_EQ(Check([&](TRcGroupFilter &f) { loadStored(path, f); }, kind), "")
                << QFileInfo(path).fileName().toStdString() << " " << compileName(kind);
    }
}

TEST_P(SqlCorpus, GeneratedTreesAreRefusedOrRun)
{
    constexpr int Trees = 300;
    int failures = 0;
    for (int seed = 1; seed <= Trees && failures < 5; ++seed) {
        for (TCompile kind : {TCompile::Select, TCompile::Aggregate, TCompile::Group}) {
            const std::string problem =
                Check([seed](TRcGroupFilter &f) { TGenerator(unsigned(seed)).Fill(f); }, kind);
            if (!problem.empty()) {
                ++failures;
                ADD_FAILURE() << "seed " << seed << ": " << problem;
            }
        }
    }
}

// What the smallest inputs mean once compiled.
TEST_P(SqlCorpus, EmptyGroupsAddNoConditionAndTotalsNeedATotal)
{
    TRcFilter groups("s_Customer");
    groups.Filters().AddStrItem("Name", 0, "a", 0);
    groups.Filters().AddGroupItem(1);
    groups.Filters().AddGroupItem(0)->SubFilters().AddGroupItem(1);
    const std::unique_ptr<TSqlInfo> select = sc_SelectCp(groups);
    EXPECT_EQ(select->GetSql().count(" Where "), 1);
    EXPECT_FALSE(select->GetSql().contains(" or  )")) << select->GetSql().toStdString();
    QVariant data;
    EXPECT_NO_THROW(exec->OpenQuery(*select, data));

    TRcFilter onlyEmpty("s_Customer");
    onlyEmpty.Filters().AddGroupItem(0);
    EXPECT_FALSE(sc_SelectCp(onlyEmpty)->GetSql().contains("Where"));

    for (const bool joined : {false, true}) {
        TRcFilter plain("s_Customer");
        plain.SelectFields().Add("Name", "N", 0);
        if (joined)
            plain.JoinFilters()
                .Add("s_User", "OwnerUserID", "ID", 1)
                ->SelectFields()
                .Add("Name", "OwnerName", 0);
        try {
            sc_AggregateCp(plain);
            ADD_FAILURE() << "an aggregate of plain fields compiled";
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), 904);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlCorpus, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);
