#pragma once

#include "mhExport.h"

#include <QString>

class TSqlInfo;

// SQL pieces in the dialect of the current database, for statements written by hand (the analysis
// centre). Handed out by querysmith's Sc_fun and held by std::shared_ptr.
class MH_EXPORT ISqlFun
{
public:
    virtual ~ISqlFun() = default;

    // Text: an expression formatting Table.Field as a date by Format ("yyyy-MM-dd"); empty when the
    // dialect has none. Raises when a name is not a plain identifier or Format holds a quote.
    virtual void DateFormatSql(const QString &table, const QString &field, const QString &format,
                               QString &text) = 0;
    // Limits the statement to its first N rows.
    virtual void TopSql(TSqlInfo &statement, int n) = 0;
};
