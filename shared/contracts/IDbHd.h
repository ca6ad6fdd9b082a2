#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QString>
#include <QStringList>
#include <memory>

class IDBExec;
class TDTFieldInfoBase;

// Schema handler of one database (schemakit's mdh_GetDbHd), held by std::shared_ptr. It has its own pool
// and executor, so it addresses the stand-alone database or the server database whatever the session
// works on. Names are checked as identifiers before they reach a statement; a name that is not one
// raises TMhRegError. Boolean results are false when the database refuses the statement.
class MH_EXPORT IDbHd
{
public:
    virtual ~IDbHd() = default;

    virtual void GetDbExec(std::shared_ptr<IDBExec> &exec) = 0;
    // The user tables of the handler's database.
    virtual QStringList GetTableNames() = 0;
    // The table-structure document of a table of the session's database; null when there is none.
    virtual void GetTableXml(const QString &tableName, QDomDocument &xml) = 0;
    // Creates the table a table-structure document describes, with its keys, all or nothing. An
    // unsupported DataType raises TMhRegError 903 before anything runs.
    virtual bool CreateTable(const QDomDocument &xml) = 0;
    virtual bool TableExists(const QString &tableName) = 0;
    // Letter case does not count.
    virtual bool FieldExists(const QString &tableName, const QString &fieldName) = 0;
    virtual bool DropTable(const QString &tableName) = 0;
    virtual bool DropColumn(const QString &tableName, const QString &fieldName) = 0;
    // A type outside text, integer, Boolean, float, currency, date, time, date-time and memo raises
    // TMhRegError 306 before anything runs.
    virtual bool AddColumn(const TDTFieldInfoBase &field) = 0;
    // Changes the column's type, size, not-null flag and default; raises as AddColumn.
    virtual bool ModifyColumn(const TDTFieldInfoBase &field) = 0;
};

// Progress receiver of schemakit's synchronisation runs (implemented by the caller); the calls arrive on
// the thread that runs the synchronisation. A run takes a null pointer and then reports nothing.
class MH_EXPORT ISyncProgress
{
public:
    virtual ~ISyncProgress() = default;

    // Number of tables of the phase that starts.
    virtual void SetMax(int count) = 0;
    // The table now handled and the progress position.
    virtual void SetStep(const QString &text, int position) = 0;
    // The phase caption.
    virtual void SetCaption(const QString &text) = 0;
};
