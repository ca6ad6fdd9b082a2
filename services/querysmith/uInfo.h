#pragma once

#include "umhInfo.h"

#include <QString>

// The clauses of one statement while it is assembled. Every text starts empty; each clause builder fills
// its own clause once and then returns at once when asked again.
struct TCpInfo {
    explicit TCpInfo(const QString &tableName) : TableName(tableName) {}
    TCpInfo(const TCpInfo &) = delete;
    TCpInfo &operator=(const TCpInfo &) = delete;

    QString SelectKeyword;
    QString FieldList;
    // " FROM "; for an insert " " + table + " ".
    QString FromKeyword;
    // The main table followed by the join clauses.
    QString FromTable;
    QString WhereClause;
    QString OrderClause;
    // The parameters made while building; copied into the statement at the end.
    TParameList Params;
    QString DeleteKeyword;
    QString UpdateKeyword;
    // "(" columns ")" + " values " + "(" placeholders ")".
    QString InsertValues;
    QString InsertKeyword;
    QString SetClause;
    QString GroupClause;
    QString TableName;

    struct {
        bool Order = false;
        bool Group = false;
        bool Where = false;
        bool Joins = false;
        bool InsertValues = false;
        bool Set = false;
        bool SelFields = false;
    } Built;
};
