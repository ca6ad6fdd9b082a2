/*
 * Builds and runs the SQLite statements for tables, columns and indexes, and rebuilds a table when
 * one of its columns changes. Creation passes through createParts, which splits the XML
 * description into column texts, a primary key clause and, where needed, a unique index standing
 * in for that key. BuildCreateSql and CreateIndexes each take their share of those parts, and
 * CreateTableSql lists the table before its indexes. ModifyColumn reuses the same parts, taken
 * from the table as the database has it now. Lists of statements run as one transaction, so a
 * refusal leaves the old structure in place.
 */
#include "TDbSqliteHd.h"

#include "TDbEngine.h"

#include "TDbDialect.h"
#include "mhDataSet.h"
#include "mhSqlNames.h"
#include "mhSqliteTypes.h"
#include "uDbIdentifier.h"
#include "uTableXml.h"
#include "umhInfo.h"
#include "umhNudInfo.h"
#include "umhUtils.h"

TDbSqliteHd::TDbSqliteHd(std::shared_ptr<IReservoir> pool, const QString &userKey)
    : TDbHdBase(std::move(pool), userKey, TDbDialect::ForDBType(dbtLocal))
{
}

namespace
{

// The check that refuses a text longer than its column (see TDbEngine::LengthCheckName).
QString lengthCheckSql(const QString &column, int dataType, int size)
{
    // Only type 1 with a positive size is limited; a size of 0 means no check is written.
    if (dataType != 1 || size <= 0)
        return QString();
    const auto quote = [](const QString &name) { return u'"' + name + u'"'; };
    // For a column Name of size 20 the condition is length("Name") <= 20. SQLite does not enforce
    // the length in a declared type, so this check does it. A null value passes, because the
    // comparison is then null and not false.
    return QStringLiteral(" CONSTRAINT %1 CHECK (length(%2) <= %3)")
        .arg(quote(TDbEngine::LengthCheckName(column)), quote(column), QString::number(size));
}

// Gives the name of the first column of type 14, or an empty string when there is none;
// createParts decides the form of the primary key by it.
QString firstAutoInc(const QDomDocument &xml)
{
    for (QDomElement c = TableXmlSection(xml, QStringLiteral("Columns")).firstChildElement(); !c.isNull();
         c = c.nextSiblingElement()) {
        if (TableXmlInt(c, QStringLiteral("DataType")) == 14)
            return c.tagName();
    }
    return QString();
}

} // namespace

// Types 9 and 10 are turned away before the shared declaration is asked, because ColumnSql takes
// them and this method does not. An empty declaration means an unknown type and raises the same
// error 903.
QString TDbSqliteHd::CreateTypeSql(int dataType, int size)
{
    if (dataType == 9 || dataType == 10)
        throw TMhRegError(903, 2, QStringLiteral("TdataType") + QString::number(dataType));
    const QString type = SqliteColumnDeclaration(dataType, size);
    if (type.isEmpty())
        throw TMhRegError(903, 2, QStringLiteral("TdataType") + QString::number(dataType));
    return u' ' + type;
}

// The result follows the column name directly: type, then NOT NULL with its default, then the
// length check. Types 14 and 15 raise error 306, so they can't be added or changed this way.
QString TDbSqliteHd::ColumnSql(const TDTFieldInfoBase &field) const
{
    switch (field.DataType) {
    case 1:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 16:
        return u' ' + SqliteColumnDeclaration(field.DataType, field.Size) + u' ' + NotNullDefaultSql(field) +
               lengthCheckSql(field.FieldName, field.DataType, field.Size);
    default:
        throw TMhRegError(306, 1);
    }
}

QString TDbSqliteHd::indexSql(const QString &table, const QString &name, const QDomElement &key,
                              bool unique) const
{
    QStringList quoted;
    for (const QString &f : SplitFieldNames(key.attribute(QStringLiteral("FieldNames"))))
        quoted.append(QuoteName(f));
    return QStringLiteral("CREATE%1 INDEX %2 ON %3 (%4)")
        .arg(unique ? QStringLiteral(" UNIQUE") : QString(), QuoteName(name), QuoteName(table),
             quoted.join(u','));
}

TDbSqliteHd::TCreateParts TDbSqliteHd::createParts(const QDomDocument &xml) const
{
    TCreateParts parts;
    parts.Table = xml.documentElement().tagName();
    // The name is kept unquoted in the parts, since index names are built from it, so it is
    // checked here before any use.
    RequireSqlName(parts.Table);
    const QString autoInc = firstAutoInc(xml);
    for (QDomElement c = TableXmlSection(xml, QStringLiteral("Columns")).firstChildElement(); !c.isNull();
         c = c.nextSiblingElement()) {
        const int type = TableXmlInt(c, QStringLiteral("DataType"));
        const int size = TableXmlInt(c, QStringLiteral("Size"));
        QString column =
            QuoteName(c.tagName()) + CreateTypeSql(type, size) + lengthCheckSql(c.tagName(), type, size);
        if (VarToIntDef(c.attribute(QStringLiteral("IsNotNull")), 0) == 1 && type != 14)
            column += QStringLiteral(" NOT NULL");
        const QString def = c.attribute(QStringLiteral("DefaultValue"));
        if (!def.isEmpty())
            column += QStringLiteral(" DEFAULT ") + QuotedStr(def);
        // ColumnNames and Columns grow together and share their positions; ModifyColumn finds a
        // column in the first and replaces its text in the second.
        parts.ColumnNames.append(c.tagName());
        parts.Columns.append(column);
    }
    const QDomElement primary = TableXmlSection(xml, QStringLiteral("Primarykeys")).firstChildElement();
    if (!primary.isNull()) {
        const QStringList fields = SplitFieldNames(primary.attribute(QStringLiteral("FieldNames")));
        // The key takes one of three forms. Without a type 14 column it is a PRIMARY KEY clause
        // over its fields. If the type 14 column ID is the whole key, nothing is added, and "id"
        // counts as the same name. If the key is ID with Code, or another field, a unique index
        // named after the table with _PK keeps it unique.
        if (autoInc.isEmpty()) {
            QStringList quoted;
            for (const QString &f : fields)
                quoted.append(QuoteName(f));
            parts.PrimaryKey = QStringLiteral("PRIMARY KEY (") + quoted.join(u',') + u')';
        } else if (fields.size() != 1 || fields.first().compare(autoInc, Qt::CaseInsensitive) != 0) {
            parts.PrimaryIndex.append(
                indexSql(parts.Table, parts.Table + QStringLiteral("_PK"), primary, true));
        }
    }
    return parts;
}

// The table name must arrive already quoted; this lets ModifyColumn create the same table under a
// temporary name.
QString TDbSqliteHd::createSql(const TCreateParts &parts, const QString &table)
{
    QStringList list = parts.Columns;
    if (!parts.PrimaryKey.isEmpty())
        list.append(parts.PrimaryKey);
    return QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + list.join(u',') + u')';
}

QString TDbSqliteHd::BuildCreateSql(const QDomDocument &xml) const
{
    const TCreateParts parts = createParts(xml);
    return createSql(parts, QuoteName(parts.Table));
}

QStringList TDbSqliteHd::CreateIndexes(const QDomDocument &xml) const
{
    const TCreateParts parts = createParts(xml);
    QStringList statements = parts.PrimaryIndex;
    int counter = 0;
    for (QDomElement k = TableXmlSection(xml, QStringLiteral("Indexes")).firstChildElement(); !k.isNull();
         k = k.nextSiblingElement(), ++counter) {
        // SQLite index names must be unique across the database, so each starts with the table
        // name: the indexes of T become T_0, T_1 and so on.
        statements.append(indexSql(parts.Table, parts.Table + u'_' + QString::number(counter), k,
                                   VarToIntDef(k.attribute(QStringLiteral("Unique")), 0) == 1));
    }
    return statements;
}

void TDbSqliteHd::CreateTableSql(const QDomDocument &xml, TSqlInfoList &list) const
{
    list.Add(new TSqlInfo(BuildCreateSql(xml)));
    for (const QString &sql : CreateIndexes(xml))
        list.Add(new TSqlInfo(sql));
}

QString TDbSqliteHd::DropTableSql(const QString &tableName) const
{
    // There is no IF EXISTS here, so a missing table is a refusal and DropTable gives false.
    return QStringLiteral("DROP TABLE ") + QuoteName(tableName);
}

QString TDbSqliteHd::DropIndexSql(const QString &, const QString &indexName) const
{
    return QStringLiteral("DROP INDEX ") + QuoteName(indexName);
}

QStringList TDbSqliteHd::GetTableNames()
{
    // The underscore is a wildcard in LIKE; escaping it hides SQLite's own sqlite_ tables without
    // hiding a table named, say, sqliteX.
    TClientDataSet ds = OpenSql(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                               "AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY name"));
    QStringList names;
    for (ds.First(); !ds.Eof(); ds.Next())
        names.append(ds.AsString(QStringLiteral("name")));
    return names;
}

// Table and indexes share one transaction, so a refused index also takes back the new table.
bool TDbSqliteHd::CreateTable(const QDomDocument &xml)
{
    TSqlInfoList list;
    CreateTableSql(xml, list);
    return ExecStatements(list);
}

bool TDbSqliteHd::TableExists(const QString &tableName)
{
    return !OpenSql(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                   "AND name = :T COLLATE NOCASE"),
                    tableName)
                .IsEmpty();
}

bool TDbSqliteHd::EnsureStatistics(const QString &tableName)
{
    // The table sqlite_stat1 does not exist before the first ANALYZE, so its presence is tested
    // first; selecting from it otherwise would raise an error.
    const bool analyzed =
        TableExists(QStringLiteral("sqlite_stat1")) &&
        !OpenSql(QStringLiteral("SELECT 1 FROM sqlite_stat1 WHERE tbl = :T COLLATE NOCASE LIMIT 1"), tableName)
             .IsEmpty();
    if (analyzed)
        return true;
    // Counted no further than the threshold, so a large table costs no full scan here.
    const TClientDataSet rows = OpenSql(QStringLiteral("SELECT COUNT(*) AS N FROM (SELECT 1 FROM %1 LIMIT %2)")
                                            .arg(QuoteName(tableName))
                                            .arg(StatisticsRows));
    // The inner LIMIT caps the count at StatisticsRows, so reaching exactly that number already
    // means the table is large enough.
    if (rows.FieldValue(0).toInt() < StatisticsRows)
        return true;
    return Exec(QStringLiteral("ANALYZE ") + QuoteName(tableName));
}

bool TDbSqliteHd::DropTable(const QString &tableName)
{
    return Exec(DropTableSql(tableName));
}

// SQLite has no statement that changes a column's type, so the table is created anew with the
// changed column, filled from the old one and put in its place. False is given before anything
// runs when the table or the column is not found.
bool TDbSqliteHd::ModifyColumn(const TDTFieldInfoBase &field)
{
    const QString column = QuoteName(field.FieldName) + ColumnSql(field);
    const QString table = QuoteName(field.TableName);
    const QDomDocument current = Dialect().WriteTableXml(Executor(), field.TableName);
    if (current.isNull())
        return false;
    TCreateParts parts = createParts(current);
    qsizetype at = -1;
    for (qsizetype i = 0; i < parts.ColumnNames.size() && at < 0; ++i) {
        if (parts.ColumnNames.at(i).compare(field.FieldName, Qt::CaseInsensitive) == 0)
            at = i;
    }
    if (at < 0)
        return false;
    // Only this column's text changes; the other columns are written again from the structure just
    // read.
    parts.Columns[at] = column;

    QStringList names;
    for (const QString &n : parts.ColumnNames)
        names.append(QuoteName(n));
    const QString columns = names.join(u',');
    // The table name is an identifier of at most 64 characters, so the suffixed name stays one.
    const QString rebuilt = u'"' + field.TableName + QStringLiteral("_mhrebuild\"");

    TSqlInfoList list;
    list.Add(new TSqlInfo(createSql(parts, rebuilt)));
    // The same column list stands on both sides, so values are matched by name. A row that breaks
    // the new NOT NULL or length check makes the database refuse the copy, and the original table
    // stays as it was.
    list.Add(
        new TSqlInfo(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(rebuilt, columns, table)));
    // The old table has to go before the rename, which needs its name. Its indexes disappear with
    // it, which frees their names for the statements below.
    list.Add(new TSqlInfo(QStringLiteral("DROP TABLE ") + table));
    list.Add(new TSqlInfo(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rebuilt, table)));
    // The indexes keep their names, except those SQLite named for a UNIQUE constraint, a name no
    // statement may give; the primary key stays in the table definition.
    int counter = 0;
    for (QDomElement k = TableXmlSection(current, QStringLiteral("Indexes")).firstChildElement(); !k.isNull();
         k = k.nextSiblingElement(), ++counter) {
        // The counter advances for every index, renamed or not, so a constraint's index in third
        // place on table T becomes T_U2.
        const QString name = k.tagName().startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
                                 ? field.TableName + QStringLiteral("_U") + QString::number(counter)
                                 : k.tagName();
        list.Add(new TSqlInfo(
            indexSql(field.TableName, name, k, VarToIntDef(k.attribute(QStringLiteral("Unique")), 0) == 1)));
    }
    return ExecStatements(list);
}
