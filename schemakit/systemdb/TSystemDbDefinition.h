#pragma once

#include "TBuiltinSheets.h"
#include "mhExport.h"

#include <QDateTime>
#include <QDomDocument>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// One built-in row: written when its table has no row with its key value.
struct TBuiltinRow {
    QString Table;
    QString KeyColumn;
    QVariant KeyValue;
    QList<QPair<QString, QVariant>> Values; // the key included
};

// The one definition of the system database that every engine is built from: the system tables, the
// built-in module sheets with their tables, and the built-in rows. It is compiled in and read at
// construction; nothing here touches a database.
class MH_EXPORT TSystemDbDefinition
{
public:
    // A database whose stored version is lower gets the built-in rows it lacks.
    static constexpr int Version = 1;

    static constexpr char AdminUserID[] = "{A752BE23-913F-4806-A496-F8CA3D5D8AEE}";
    static constexpr char TopDepartmentID[] = "{54A70B24-FEB2-4BDA-BB19-62D30D7634D4}";
    static constexpr char MainStorageID[] = "{35AD2E17-6976-4882-9768-FD580881DF00}";
    static constexpr char DefaultRuleGroupID[] = "{1A086794-72EF-4131-A574-0111FEB12A5F}";

    // s_sysconfig names of the stored documents besides the options.
    static constexpr char SysModuleName[] = "SysModule";
    static constexpr char VersionName[] = "SystemDb";

    // Raises TMhRegError when the compiled-in data cannot be read.
    TSystemDbDefinition();
    ~TSystemDbDefinition();
    TSystemDbDefinition(const TSystemDbDefinition &) = delete;
    TSystemDbDefinition &operator=(const TSystemDbDefinition &) = delete;

    // Table-structure documents of the tables with fixed columns.
    const QList<QDomDocument> &SystemTables() const { return m_systemTables; }
    const TBuiltinSheets &Sheets() const { return *m_sheets; }

    // The table of a sheet with multiple relations: its name, the link table's document.
    static QString MultiRltTableName(const QString &dtName);
    static QDomDocument MultiRltTableXml(const QString &dtName);

    // The system module XML, the default right group's rights (every module, every operation) and the
    // version stamp, as stored documents.
    QDomDocument ModuleXml() const;
    QDomDocument DefaultRuleXml() const;
    static QDomDocument VersionXml(int version);
    // The version a stamp document names; 0 for none.
    static int VersionOf(const QDomDocument &stamp);

    // Every built-in row but the code counters, in writing order; date columns the data leaves open
    // are given Now.
    QList<TBuiltinRow> Rows(const QDateTime &now) const;
    // The counter rows of one sheet's code rule, one per serial part.
    static QList<TBuiltinRow> CounterRows(const TMdSheet &sheet, const QDateTime &now);

private:
    QDomDocument storedDocument(const QString &name) const;
    QVariant typedValue(const QString &table, const QString &column, const QString &text) const;
    void addTableTypes(const QDomDocument &xml);
    void addDataRows(QList<TBuiltinRow> &rows, const QDateTime &now) const;
    void addSheetRows(QList<TBuiltinRow> &rows) const;
    void addRelationRows(QList<TBuiltinRow> &rows) const;

    QDomDocument m_rows;
    QDomDocument m_modules;
    QHash<QString, QDomDocument> m_documents; // SysOption, CustomerOption, AnalyseCfg
    QList<QDomDocument> m_systemTables;
    std::unique_ptr<TBuiltinSheets> m_sheets;
    QHash<QString, QHash<QString, int>> m_columnTypes; // lower-case table -> lower-case column -> DataType
};
