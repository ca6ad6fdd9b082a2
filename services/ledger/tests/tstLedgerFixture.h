#pragma once

// A small record table on one backend, the fake session's dialect, and its executor for the ledger.

#include "TFakeSession.h"
#include "tablegate.h"
#include "tstBackendExec.h"

#include "mhDataSet.h"
#include "umhInfo.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>

static inline void PrintTo(TBackend backend, std::ostream *os)
{
    *os << (backend == TBackend::Sqlite ? "sqlite" : "mariadb");
}

namespace tstledger
{

// Rows per page of the session.
constexpr int PageRows = 3;

// Hand-counted: Kind A 2 rows, B 3, C 1, none 1; Qty 1..10 with one null.
inline const char *const FixtureRows[] = {"('l01','C01','alpha',5,'A')",    "('l02','C02','beta',3,'A')",
                                          "('l03','C03','gamma',NULL,'B')", "('l04','C04','delta',7,'B')",
                                          "('l05','C05','eps',2,'B')",      "('l06','C06','zeta',10,'C')",
                                          "('l07','C07','eta',1,NULL)"};

// Test names of a backend crossed with named cases.
template <class Case> std::string caseName(const ::testing::TestParamInfo<std::tuple<TBackend, Case>> &info)
{
    return std::string(std::get<0>(info.param) == TBackend::Sqlite ? "sqlite_" : "mariadb_") +
           std::get<1>(info.param).Name;
}

template <class Param> class TLedgerFixture : public ::testing::TestWithParam<Param>
{
protected:
    virtual TBackend Backend() const = 0;

    void SetUp() override
    {
        MHTEST_BACKEND_EXEC(Backend(), pool, exec);
        const quint8 dbType = dbTypeOf(Backend());
        session = std::make_unique<mhtest::TDialectScope>(dbType, PageRows);
        execScope = std::make_unique<mhtest::TExecScope>(exec);

        ASSERT_NE(exec->ExecSql(TSqlInfo("DROP TABLE IF EXISTS t_ledger")), -1);
        const QString columns = "ID VARCHAR(38) NOT NULL PRIMARY KEY, Code VARCHAR(20), Topic VARCHAR(50), "
                                "Qty INTEGER, Kind VARCHAR(10)";
        const QString engine = Backend() == TBackend::Maria ? " ENGINE=InnoDB" : "";
        ASSERT_NE(exec->ExecSql(TSqlInfo("CREATE TABLE t_ledger (" + columns + ")" + engine)), -1);
        for (const char *row : FixtureRows)
            ASSERT_EQ(exec->ExecSql(TSqlInfo(QString("INSERT INTO t_ledger VALUES ") + row)), 1) << row;
    }

    // The whole table read past the ledger, one "ID:Code:Topic:Qty:Kind" per row, sorted here since the
    // engines collate differently.
    QString Snapshot() const
    {
        QVariant data;
        exec->OpenQuery(TSqlInfo("SELECT ID, Code, Topic, Qty, Kind FROM t_ledger"), data);
        QStringList rows = RowsText(data).split(' ');
        rows.sort();
        return rows.join(' ');
    }

    static QString RowsText(const QVariant &data)
    {
        TClientDataSet ds;
        ds.SetData(data);
        QStringList rows;
        for (int r = 0; r < ds.RecordCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < ds.FieldCount(); ++f) {
                const QVariant v = ds.RowValue(r, f);
                cells << (v.isNull() ? QStringLiteral("-") : v.toString());
            }
            rows << cells.join(':');
        }
        return rows.join(' ');
    }

    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
    std::unique_ptr<mhtest::TDialectScope> session;
    std::unique_ptr<mhtest::TExecScope> execScope;
};

} // namespace tstledger
