// Deep pages of an ordered list are read through their keys; they must hold exactly the rows, in the same
// order, that the plain offset gives, on both engines, with ties in the order and with conditions.
#include "TFakeSession.h"
#include "querysmith.h"
#include "tablegate.h"
#include "tstBackendExec.h"

#include "mhDataSet.h"
#include "umhFilter.h"
#include "umhInfo.h"

#include <gtest/gtest.h>

namespace
{

constexpr int Rows = 1500;
constexpr int PageRows = 7;

struct TOrderCase {
    const char *Name;
    QList<std::pair<QString, EOrderType>> Order;
    bool OnlyGrouped; // condition: Grp is not null and below 9
    QString RawWhere;
    QString RawOrder;
    friend void PrintTo(const TOrderCase &c, std::ostream *os) { *os << c.Name; }
};

std::vector<TOrderCase> orderCases()
{
    return {
        {"serial_desc", {{"Serial", otDesc}}, false, "", "Serial DESC"},
        {"ties_then_serial", {{"Grp", otAsc}, {"Serial", otDesc}}, false, "", "Grp, Serial DESC"},
        {"text_desc_then_serial", {{"Name", otDesc}, {"Serial", otAsc}}, false, "", "Name DESC, Serial"},
        {"filtered",
         {{"Grp", otDesc}, {"Serial", otAsc}},
         true,
         " WHERE Grp IS NOT NULL AND Grp < 9",
         "Grp DESC, Serial"},
    };
}

template <class Param> class TDeepFixture : public ::testing::TestWithParam<Param>
{
protected:
    virtual TBackend Backend() const = 0;

    void SetUp() override
    {
        MHTEST_BACKEND_EXEC(Backend(), pool, exec);
        session = std::make_unique<mhtest::TDialectScope>(dbTypeOf(Backend()), PageRows);
        ASSERT_NE(exec->ExecSql(TSqlInfo("DROP TABLE IF EXISTS t_deep")), -1);
        ASSERT_NE(
            exec->ExecSql(TSqlInfo("CREATE TABLE t_deep (ID VARCHAR(10) NOT NULL PRIMARY KEY, Serial INT, "
                                   "Grp INT, Name VARCHAR(20))")),
            -1);
        for (int start = 0; start < Rows; start += 250) {
            QStringList values;
            for (int r = start; r < start + 250; ++r) {
                // Serial unique but not in insert order; Grp has many ties and some NULLs; Name ties too.
                const int serial = (r * 7919) % 100003;
                const QString grp = r % 13 == 0 ? QStringLiteral("NULL") : QString::number(r % 11);
                values << QStringLiteral("('k%1',%2,%3,'n%4')").arg(r).arg(serial).arg(grp).arg(r % 37);
            }
            ASSERT_EQ(
                exec->ExecSql(TSqlInfo("INSERT INTO t_deep (ID,Serial,Grp,Name) VALUES " + values.join(','))),
                250);
        }
    }

    QStringList ids(const TSqlInfo &sql)
    {
        QVariant data;
        exec->OpenQuery(sql, data);
        TClientDataSet ds;
        ds.SetData(data);
        QStringList out;
        const int field = ds.FieldIndex("ID");
        for (int i = 0; i < ds.RecordCount(); ++i)
            out << ds.RowValue(i, field).toString();
        return out;
    }

    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
    std::unique_ptr<mhtest::TDialectScope> session;
};

class DeepPage : public TDeepFixture<std::tuple<TBackend, TOrderCase>>
{
protected:
    TBackend Backend() const override { return std::get<0>(GetParam()); }
};

class DeepPageColumns : public TDeepFixture<TBackend>
{
protected:
    TBackend Backend() const override { return GetParam(); }
};

TEST_P(DeepPage, HoldsTheOffsetRowsInTheirOrder)
{
    const TOrderCase &c = std::get<1>(GetParam());
    const int matching = ids(TSqlInfo("SELECT ID FROM t_deep" + c.RawWhere)).size();
    const int lastPage = (matching + PageRows - 1) / PageRows;
    // 142 and 143 are read with the plain offset, 144 on through the keys.
    for (const int page : {1, 142, 143, 144, 145, 190, lastPage - 1, lastPage, lastPage + 1}) {
        TRcFilter filter("t_deep");
        filter.SetPageIndex(page);
        if (c.OnlyGrouped) {
            filter.Filters().AddNumItem("Grp", FilterOp::NumNotNull, QVariant(), FilterRel::And);
            filter.Filters().AddNumItem("Grp", FilterOp::NumLess, 9, FilterRel::And);
        }
        for (const auto &[field, type] : c.Order)
            filter.OrderBys().Add(field, type);
        const std::unique_ptr<TSqlInfo> sql = sc_SelectCp(filter);
        const bool deep = qint64(page - 1) * PageRows >= 1000;
        EXPECT_EQ(sql->GetSql().contains("mhPage"), deep) << "page " << page;

        const QStringList expected =
            ids(TSqlInfo(QStringLiteral("SELECT ID FROM t_deep%1 ORDER BY %2 LIMIT %3 OFFSET %4")
                             .arg(c.RawWhere, c.RawOrder)
                             .arg(PageRows)
                             .arg(qint64(page - 1) * PageRows)));
        EXPECT_EQ(ids(*sql), expected) << "page " << page;
        EXPECT_EQ(expected.isEmpty(), page > lastPage) << "page " << page;
    }
}

TEST_P(DeepPageColumns, ADeepPageHasOnlyTheTablesColumns)
{
    TRcFilter filter("t_deep");
    filter.SetPageIndex(200);
    filter.OrderBys().Add("Serial", otAsc);
    QVariant data;
    exec->OpenQuery(*sc_SelectCp(filter), data);
    TClientDataSet ds;
    ds.SetData(data);
    QStringList fields;
    for (int i = 0; i < ds.FieldCount(); ++i)
        fields << ds.FieldDef(i).Name;
    EXPECT_EQ(fields.join(',').toLower(), "id,serial,grp,name");
    EXPECT_EQ(ds.RecordCount(), PageRows);
}

INSTANTIATE_TEST_SUITE_P(Engines, DeepPage,
                         ::testing::Combine(::testing::Values(TBackend::Sqlite, TBackend::Maria),
                                            ::testing::ValuesIn(orderCases())),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) == TBackend::Sqlite ? "sqlite_"
                                                                                            : "mariadb_") +
                                    std::get<1>(info.param).Name;
                         });

INSTANTIATE_TEST_SUITE_P(Engines, DeepPageColumns, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         [](const auto &info) {
                             return info.param == TBackend::Sqlite ? "sqlite" : "mariadb";
                         });

} // namespace
