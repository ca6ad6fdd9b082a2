/*
 * Builds and reads a small s_report table through the IDBExec the caller passes. A test calls
 * createReportTable first, fills it with addReport and compares the outcome as text from
 * reportRows.
 */
#pragma once

// The s_report table of the print-template tests, made by hand on the test's engine.

#include "IDBExec.h"
#include "mhDataSet.h"
#include "umhInfo.h"

#include <QStringList>
#include <gtest/gtest.h>

// Accepts 0 as well, since creating or dropping a table changes no rows; a negative result is the
// failure.
inline void runReportSql(IDBExec &exec, const QString &sql)
{
    TSqlInfo s(sql);
    ASSERT_GE(exec.ExecSql(s), 0) << sql.toStdString();
}

inline void createReportTable(IDBExec &exec)
{
    // Clears a table left by an earlier run, which would make the create fail.
    runReportSql(exec, "drop table if exists s_report");
    runReportSql(exec, "create table s_report (ID varchar(38) primary key, MdSheetID varchar(38), "
                       "Name varchar(100), RpType int, DefRp int)");
}

// The ID must be new, being the primary key. The default flag is a QVariant so that a null can be
// stored too.
inline void addReport(IDBExec &exec, const QString &id, const QString &sheet, const QString &name, int rpType,
                      const QVariant &def)
{
    TSqlInfo s("insert into s_report (ID, MdSheetID, Name, RpType, DefRp) values (:ID, :S, :N, :T, :D)");
    s.GetParams()->Add(":ID", id);
    s.GetParams()->Add(":S", sheet);
    s.GetParams()->Add(":N", name);
    s.GetParams()->Add(":T", rpType);
    s.GetParams()->Add(":D", def);
    ASSERT_EQ(exec.ExecSql(s), 1);
}

// "Key=DefRp" of the rows (of one sheet, when given), ordered by both.
inline QStringList reportRows(IDBExec &exec, const QString &keyColumn, const QString &sheet = QString())
{
    const QString where = sheet.isEmpty() ? QString() : QStringLiteral(" where MdSheetID = :S");
    TSqlInfo s("select " + keyColumn + " as K, DefRp from s_report" + where + " order by " + keyColumn +
               ", DefRp");
    // Bound just when the where clause names it.
    if (!sheet.isEmpty())
        s.GetParams()->Add(":S", sheet);
    QVariant data;
    exec.OpenQuery(s, data);
    TClientDataSet ds;
    ds.SetData(data);
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.AsString("K") + "=" + ds.AsString("DefRp");
    return out;
}
