#pragma once

#include "IReservoir.h"
#include "mhExport.h"

#include <QDomDocument>
#include <QSet>
#include <QString>
#include <memory>

class IDBExec;
class TDbHdBase;
class TSystemDbDefinition;
struct TBuiltinRow;

// Brings one database up to the system definition, on any engine the schema handlers know: missing
// tables are created, missing columns added to existing tables (their rows stay), and a database whose
// stored definition version is older gets the built-in rows it lacks. A database that is up to date is
// left as it is, so running it again changes nothing.
class MH_EXPORT TSystemDbBuilder
{
public:
    // The pool's database type picks the handler; TMhRegError 1 for a pool without one.
    explicit TSystemDbBuilder(std::shared_ptr<IReservoir> pool);
    ~TSystemDbBuilder();
    TSystemDbBuilder(const TSystemDbBuilder &) = delete;
    TSystemDbBuilder &operator=(const TSystemDbBuilder &) = delete;

    // AdminPassword is the administrator's first password, used only when his row is written. Raises
    // TMhRegError when the database refuses a change; tables made before stay. Programs starting at once
    // on one database build it one after the other. A database holding tables but none of the system's
    // is another program's: it is refused and left untouched.
    void Ensure(const QString &adminPassword);

private:
    void refuseForeignDatabase(const TSystemDbDefinition &definition) const;
    void ensureSheetTables(const TSystemDbDefinition &definition);
    void ensureTable(const QDomDocument &xml);
    void ensureIndexes(const QDomDocument &xml);
    void ensureStatistics(const QString &table);
    QSet<QString> columnsOf(const QString &table);
    int storedVersion();
    void writeRows(const TSystemDbDefinition &definition, const QString &adminPassword, int storedVersion);
    bool rowExists(const TBuiltinRow &row);

    std::shared_ptr<IReservoir> m_pool;
    std::shared_ptr<TDbHdBase> m_hd;
    std::shared_ptr<IDBExec> m_exec;
    QSet<QString> m_tables; // lower-case names of the tables the database has
};
