#pragma once

#include "ISqlFun.h"

#include <memory>

// MS SQL (and the base of the others): no date format; Top-N by "Select Top N".
class TSqlFunBase : public ISqlFun
{
public:
    void DateFormatSql(const QString &table, const QString &field, const QString &format,
                       QString &text) override;
    // Every "Select" (in this letter case) becomes "Select Top " + N.
    void TopSql(TSqlInfo &statement, int n) override;
};

// The stand-alone SQLite database: strftime, and " Limit " + N.
class TAccessFun : public TSqlFunBase
{
public:
    void DateFormatSql(const QString &table, const QString &field, const QString &format,
                       QString &text) override;
    void TopSql(TSqlInfo &statement, int n) override;
};

// MySQL: DATE_FORMAT, and " Limit " + N.
class TMySqlFun : public TSqlFunBase
{
public:
    void DateFormatSql(const QString &table, const QString &field, const QString &format,
                       QString &text) override;
    void TopSql(TSqlInfo &statement, int n) override;
};

// The SQL-function object of the session's database; raises "没有对应的SqlFun编译器" for none.
std::shared_ptr<ISqlFun> CreateSqlFun();
