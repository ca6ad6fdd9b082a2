/*
 * Turns a table description in XML, or a single field description, into MySQL statements and runs
 * them through the executor of the base class. The methods ending in Sql only build text;
 * CreateTable, DropTable and ModifyColumn pass that text to Exec, which gives false when the
 * database refuses it. Column types come from two separate mappings: CreateTypeSql serves whole
 * tables and ColumnSql serves columns added or changed later. A new type code therefore has to be
 * considered in both.
 */
#include "TDbMySqlHd.h"

#include "TDbDialect.h"
#include "mhDataSet.h"
#include "uDbIdentifier.h"
#include "uTableXml.h"
#include "umhInfo.h"
#include "umhNudInfo.h"
#include "umhUtils.h"

TDbMySqlHd::TDbMySqlHd(std::shared_ptr<IReservoir> pool, const QString &userKey)
    : TDbHdBase(std::move(pool), userKey, TDbDialect::ForDBType(dbtMySql))
{
}

// Size means a length for type 1 but the number of decimals for types 6, 7 and 8: size 2 with type
// 7 gives DECIMAL(24,2). The other types ignore it. Types 9 and 10 are refused here although
// ColumnSql accepts them.
QString TDbMySqlHd::CreateTypeSql(int dataType, int size)
{
    const QString n = QString::number(size);
    switch (dataType) {
    case 1:
        return QStringLiteral(" varchar(") + n + u')';
    case 3:
        return QStringLiteral(" int(11)");
    case 5:
        return QStringLiteral(" tinyint(3) unsigned");
    case 6:
        return QStringLiteral(" double(24,") + n + u')';
    case 7:
    case 8:
        return QStringLiteral(" DECIMAL(24,") + n + u')';
    case 11:
        return QStringLiteral("datetime");
    case 14:
        return QStringLiteral("int(10) unsigned NOT NULL AUTO_INCREMENT");
    case 15:
        return QStringLiteral(" blob ");
    case 16:
        return QStringLiteral(" text ");
    default:
        throw TMhRegError(903, 2, QStringLiteral("TdataType") + QString::number(dataType));
    }
}

// The text starts with a space because callers append it directly to the quoted column name. Types
// 14 and 15 can be created with a table but not added or changed here: they raise error 306.
QString TDbMySqlHd::ColumnSql(const TDTFieldInfoBase &field) const
{
    const QString n = QString::number(field.Size);
    QString type;
    switch (field.DataType) {
    case 1:
        type = QStringLiteral(" VARCHAR(") + n + QStringLiteral(") ");
        break;
    case 3:
        type = QStringLiteral(" INTEGER ");
        break;
    case 5:
        type = QStringLiteral(" TINYINT(1) ");
        break;
    case 6:
        type = QStringLiteral(" DOUBLE (24,") + n + u')';
        break;
    case 7:
    case 8:
        type = QStringLiteral(" DECIMAL(24,") + n + u')';
        break;
    case 9:
    case 10:
    case 11:
        type = QStringLiteral(" DATETIME ");
        break;
    case 16:
        type = QStringLiteral(" Text ");
        break;
    default:
        throw TMhRegError(306, 1);
    }
    return type + NotNullDefaultSql(field);
}

// Every key column gets its own quotes, so keys over several columns work; defaults are quoted literals.
QString TDbMySqlHd::BuildCreateSql(const QDomDocument &xml) const
{
    const QString table = QuoteName(xml.documentElement().tagName());
    // Shared by the primary key and the indexes, so both read their FieldNames attribute the same
    // way.
    auto keyColumns = [this](const QDomElement &key) {
        QStringList quoted;
        for (const QString &f : SplitFieldNames(key.attribute(QStringLiteral("FieldNames"))))
            quoted.append(QuoteName(f));
        return quoted.join(u',');
    };

    QString list;
    for (QDomElement c = TableXmlSection(xml, QStringLiteral("Columns")).firstChildElement(); !c.isNull();
         c = c.nextSiblingElement()) {
        const int type = TableXmlInt(c, QStringLiteral("DataType"));
        list += QuoteName(c.tagName()) + u' ' + CreateTypeSql(type, TableXmlInt(c, QStringLiteral("Size")));
        // Type 14 already carries NOT NULL in its type text, so it is not written a second time.
        if (VarToIntDef(c.attribute(QStringLiteral("IsNotNull")), 0) == 1 && type != 14)
            list += QStringLiteral(" not null ");
        // An empty DefaultValue writes no DEFAULT clause at all, unlike NotNullDefaultSql, where
        // an unassigned default of a not-null field becomes the empty text.
        const QString def = c.attribute(QStringLiteral("DefaultValue"));
        if (!def.isEmpty())
            list += QStringLiteral(" DEFAULT ") + QuotedStr(def);
        list += u',';
    }
    const QDomElement primary = TableXmlSection(xml, QStringLiteral("Primarykeys")).firstChildElement();
    if (!primary.isNull())
        list += QStringLiteral(" PRIMARY KEY (") + keyColumns(primary) + QStringLiteral("),");
    // Index names are numbered from 2 in document order, so the first is Index_2 and the next
    // Index_3. They can repeat from table to table because MySQL keeps index names per table.
    int counter = 2;
    for (QDomElement k = TableXmlSection(xml, QStringLiteral("Indexes")).firstChildElement(); !k.isNull();
         k = k.nextSiblingElement(), ++counter) {
        if (VarToIntDef(k.attribute(QStringLiteral("Unique")), 0) == 1)
            list += QStringLiteral(" unique ");
        list += QStringLiteral(" KEY ") + QuoteName(QStringLiteral("Index_%1").arg(counter)) +
                QStringLiteral(" (") + keyColumns(k) + QStringLiteral("),");
    }
    // Every column, key and index above ends with a comma; this removes the last one before the
    // closing parenthesis.
    list.chop(1);
    return QStringLiteral(" CREATE TABLE ") + table + u' ' + u'(' + list + u')' +
           QStringLiteral("ENGINE=InnoDB AUTO_INCREMENT= 1 DEFAULT CHARSET=utf8mb4");
}

void TDbMySqlHd::CreateTableSql(const QDomDocument &xml, TSqlInfoList &list) const
{
    list.Add(new TSqlInfo(BuildCreateSql(xml)));
}

// IF EXISTS makes dropping a table that is not there succeed, so DropTable gives true for it as
// well.
QString TDbMySqlHd::DropTableSql(const QString &tableName) const
{
    return QStringLiteral("DROP TABLE IF EXISTS ") + QuoteName(tableName);
}

// MySQL needs the table here, since an index name alone does not identify an index.
QString TDbMySqlHd::DropIndexSql(const QString &tableName, const QString &indexName) const
{
    return QStringLiteral("DROP INDEX %1 ON %2").arg(QuoteName(indexName), QuoteName(tableName));
}

QStringList TDbMySqlHd::GetTableNames()
{
    // The result column of Show Tables is named after the database, so it is read by position.
    TClientDataSet ds = OpenSql(QStringLiteral("Show Tables"));
    QStringList names;
    for (ds.First(); !ds.Eof(); ds.Next())
        names.append(ds.FieldValue(0).toString());
    return names;
}

// One statement: MySQL commits DDL on its own, and a CREATE TABLE with its keys is all or nothing.
bool TDbMySqlHd::CreateTable(const QDomDocument &xml)
{
    return Exec(BuildCreateSql(xml));
}

// Asked of the connection's own database, whatever the settings name it (a network client has no name).
bool TDbMySqlHd::TableExists(const QString &tableName)
{
    return !OpenSql(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                   "DATABASE() AND TABLE_NAME = :T"),
                    tableName)
                .IsEmpty();
}

bool TDbMySqlHd::DropTable(const QString &tableName)
{
    return Exec(DropTableSql(tableName));
}

bool TDbMySqlHd::ModifyColumn(const TDTFieldInfoBase &field)
{
    // MODIFY COLUMN replaces the whole definition, so the text must hold the type, NOT NULL and
    // default together; whatever it leaves out is lost from the column.
    const QString column = ColumnSql(field);
    return Exec(QStringLiteral("Alter Table %1 MODIFY COLUMN %2")
                    .arg(QuoteName(field.TableName), QuoteName(field.FieldName)) +
                column);
}
