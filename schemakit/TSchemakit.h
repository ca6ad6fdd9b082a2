#pragma once

#include "IDbHd.h"
#include "mhExport.h"

#include <QDomDocument>
#include <QString>

class TMdSheet;

// Module sheets to tables and back, and the synchronisation runs between the server database and the
// stand-alone one. Made for one call; it keeps nothing.
class MH_EXPORT TSchemakit
{
public:
    // The table-structure document of the table a sheet describes: its main-table fields in order, then
    // two columns per related field (the related record's ID, or a memo of IDs for a multiple choice,
    // and its display text), its primary key and its indexes.
    static QDomDocument TableXmlOfSheet(const TMdSheet &sheet);

    // Creates the sheet's table on the database of the handler, or of the session's login type.
    bool CreateTableBySheet(IDbHd &hd, const TMdSheet &sheet);
    bool CreateTableBySheet(const TMdSheet &sheet);

    // A new module sheet made from an existing table of the session's database, stored in s_mdsheet;
    // SheetID is its ID, or empty when there is no such table or the row was not stored.
    void CreateSheetByTable(const QString &tableName, QString &sheetID);

    // Replaces the stand-alone database's tables with the server's structure. The new structure is built
    // in one transaction, so a run that fails leaves the previous tables and rows as they were.
    void SyncServerStructToLocal(ISyncProgress *progress);
    // Replaces the rows of every local table that the server has with the server's rows, table by table;
    // each table is replaced whole or, when it fails, kept as it was and the run ends.
    void SyncServerRecordsToLocal(ISyncProgress *progress);
    // Sends the rows of every local table to the server, which replaces its rows with them.
    void SyncLocalRecordsToServer(ISyncProgress *progress);
};
