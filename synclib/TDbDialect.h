#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QString>

class IDBExec;

// What differs between the database engines when a table is described or its rows are written: the
// quoting of names and the catalogue a table's structure is read from. Chosen once from the pool's
// database type (IReservoir::GetDBType).
class MH_EXPORT TDbDialect
{
public:
    virtual ~TDbDialect();

    // TMhRegError 1 for a database type without a dialect.
    static const TDbDialect &ForDBType(int dbType);

    virtual int DBType() const = 0;
    // The name, checked as an identifier, in the engine's identifier quotes.
    virtual QString QuoteName(const QString &name) const = 0;
    // Inserts one row that takes every column's default.
    virtual QString InsertDefaultsSql(const QString &tableName) const = 0;
    // The table-structure document of a table read through exec; a null document when the table has no
    // columns, which is also the answer for a table that does not exist.
    virtual QDomDocument WriteTableXml(IDBExec &exec, const QString &tableName) const = 0;
};
