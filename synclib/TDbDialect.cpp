/*
 * Reads the structure of a table from the engine's catalogue and turns it into a common XML
 * document, and supplies the SQL spellings that differ between SQLite and MariaDB. Each dialect
 * fills the same column and key records, and buildXml writes them out, so the document has one
 * shape for both engines. In both readers AutoInc must be settled before typeOf runs, because it
 * overrides the declared type. ForDBType hands out one shared, stateless object per engine.
 */
#include "TDbDialect.h"

#include "IDBExec.h"
#include "IReservoir.h"
#include "mhDataSet.h"
#include "mhOpenDataSet.h"
#include "mhSqlNames.h"
#include "mhSqliteTypes.h"
#include "uDbIdentifier.h"
#include "uTableXml.h"
#include "umhInfo.h"

#include <algorithm>
#include <utility>

TDbDialect::~TDbDialect() = default;

namespace
{

// A default as the catalogue gives it: a quoted literal loses its quotes, NULL means none, anything
// else (a number, an expression) stays as written.
QString defaultText(const QVariant &v)
{
    // 'O''B' becomes O'B: the outer quotes go and the doubled inner quote is halved. The size
    // check keeps a lone quote, which is both start and end, from passing as a pair.
    QString t = v.isValid() ? v.toString().trimmed() : QString();
    // Tested before the quotes are removed, so the quoted literal 'NULL' survives as the text
    // NULL.
    if (t.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return QString();
    if (t.size() >= 2 && t.startsWith(u'\'') && t.endsWith(u'\''))
        return t.mid(1, t.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    return t;
}

// DataType stays 0 when typeOf does not recognise the declared type.
struct TColumnInfo {
    QString Name;
    int DataType = 0;
    int Size = 0;
    bool NotNull = false;
    bool AutoInc = false;
    QString DefaultValue;
};

// Fields are in key order, which can differ from the order of the table's columns.
struct TKeyInfo {
    QString Name;
    QStringList Fields;
    bool Unique = false;
    bool Primary = false;
};

QDomDocument buildXml(const QString &tableName, const QList<TColumnInfo> &columns,
                      const QList<TKeyInfo> &keys)
{
    // Without columns there is no table to describe; callers tell this by the null document.
    if (columns.isEmpty())
        return QDomDocument();
    QDomDocument doc = NewTableXmlDoc(tableName);
    for (const TColumnInfo &c : columns) {
        // An invalid variant stands for "not numbered", as distinct from a value of 0.
        AddTableColumnNode(doc, c.Name, c.DataType, c.Size, c.NotNull ? 1 : 0,
                           c.AutoInc ? QVariant(1) : QVariant(), c.DefaultValue);
    }
    for (const TKeyInfo &k : keys)
        AddTableKeyNode(doc, k.Primary, k.Name, k.Fields.join(u','), k.Unique ? 1 : 0);
    return doc;
}

class TSqliteDialect final : public TDbDialect
{
public:
    int DBType() const override { return dbtLocal; }

    QString QuoteName(const QString &name) const override
    {
        // The check must come first: the name is put between the quotes without escaping, so a
        // quote inside it would end the identifier early.
        RequireSqlName(name);
        return u'"' + name + u'"';
    }

    QString InsertDefaultsSql(const QString &tableName) const override
    {
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteName(tableName));
    }

    QDomDocument WriteTableXml(IDBExec &exec, const QString &tableName) const override
    {
        RequireSqlName(tableName);
        TClientDataSet info = OpenDataSet(exec,
                                          QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk "
                                                         "FROM pragma_table_info(:T) ORDER BY cid"),
                                          {{QStringLiteral(":T"), tableName}});
        TClientDataSet master =
            OpenDataSet(exec,
                        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' "
                                       "AND name = :T COLLATE NOCASE"),
                        {{QStringLiteral(":T"), tableName}});
        const bool autoIncTable =
            !master.IsEmpty() && master.AsString(QStringLiteral("sql"))
                                     .contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);

        QList<TColumnInfo> columns;
        QStringList declaredTypes;
        // Keyed by the column's place in the primary key, which starts at 1; 0 means not part of
        // it. For columns A, B with PRIMARY KEY (B, A) the map holds 1:B, 2:A, and its values come
        // out as B, A.
        QMap<int, QString> pkColumns;
        for (info.First(); !info.Eof(); info.Next()) {
            TColumnInfo c;
            c.Name = info.AsString(QStringLiteral("name"));
            const int pk = int(info.AsInteger(QStringLiteral("pk")));
            if (pk > 0)
                pkColumns.insert(pk, c.Name);
            c.NotNull = info.AsInteger(QStringLiteral("notnull")) != 0;
            c.DefaultValue = defaultText(info.FieldValue(QStringLiteral("dflt_value")));
            columns.append(c);
            declaredTypes.append(info.AsString(QStringLiteral("type")));
        }
        // Only a sole INTEGER PRIMARY KEY of an AUTOINCREMENT table numbers its rows itself.
        for (qsizetype i = 0; i < columns.size(); ++i) {
            // This needs a second pass, since the number of key columns is known only after all
            // columns are read.
            TColumnInfo &c = columns[i];
            c.AutoInc =
                autoIncTable && pkColumns.size() == 1 && pkColumns.first() == c.Name &&
                declaredTypes.at(i).trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            // SQLite reports such a column as nullable unless NOT NULL is written out, although it
            // always holds a number.
            c.NotNull = c.NotNull || c.AutoInc;
            typeOf(declaredTypes.at(i), c);
        }

        QList<TKeyInfo> keys;
        // The join supplies the rowid from sqlite_master, which sorts the indexes in the order
        // they were created. The left join keeps an index that has no match there.
        TClientDataSet indexes =
            OpenDataSet(exec,
                        QStringLiteral("SELECT l.name, l.\"unique\", l.origin "
                                       "FROM pragma_index_list(:T) l LEFT JOIN sqlite_master m "
                                       "ON m.type = 'index' AND m.name = l.name ORDER BY m.rowid"),
                        {{QStringLiteral(":T"), tableName}});
        bool primaryIndexed = false;
        for (indexes.First(); !indexes.Eof(); indexes.Next()) {
            TKeyInfo k;
            k.Primary = indexes.AsString(QStringLiteral("origin")) == QLatin1String("pk");
            // SQLite gives the primary key's index a generated name; the fixed one matches what
            // MariaDB reports.
            k.Name = k.Primary ? QStringLiteral("PRIMARY") : indexes.AsString(QStringLiteral("name"));
            k.Unique = indexes.AsInteger(QStringLiteral("unique")) != 0;
            // Looked up by the index's real name, because k.Name may have been replaced by
            // PRIMARY.
            TClientDataSet fields =
                OpenDataSet(exec, QStringLiteral("SELECT name FROM pragma_index_info(:T) ORDER BY seqno"),
                            {{QStringLiteral(":T"), indexes.AsString(QStringLiteral("name"))}});
            for (fields.First(); !fields.Eof(); fields.Next())
                k.Fields.append(fields.AsString(QStringLiteral("name")));
            primaryIndexed = primaryIndexed || k.Primary;
            keys.append(k);
        }
        // A sole INTEGER PRIMARY KEY is the rowid itself and has no index, so it is missing from
        // the list above. It is then added from pkColumns, in front of the other keys.
        if (!primaryIndexed && !pkColumns.isEmpty())
            keys.prepend(TKeyInfo{QStringLiteral("PRIMARY"), pkColumns.values(), true, true});
        return buildXml(tableName, columns, keys);
    }

private:
    static void typeOf(const QString &declared, TColumnInfo &c)
    {
        int size = 0;
        const int code = SqliteColumnTypeCode(declared, &size);
        // A self-numbering column gets its own code although its declared type is INTEGER. Code 0
        // leaves DataType as it was.
        if (c.AutoInc)
            c.DataType = 14;
        else if (code != 0)
            c.DataType = code;
        // Other types keep size 0. In the tests VARCHAR(38) gives 38, and DOUBLE(24,3) gives its
        // scale 3.
        if (code == 1 || code == 6 || code == 7)
            c.Size = size;
    }
};

class TMariaDialect final : public TDbDialect
{
public:
    int DBType() const override { return dbtMySql; }

    QString QuoteName(const QString &name) const override
    {
        RequireSqlName(name);
        return u'`' + name + u'`';
    }

    QString InsertDefaultsSql(const QString &tableName) const override
    {
        // MariaDB has no DEFAULT VALUES form; empty column and value lists do the same.
        return QStringLiteral("INSERT INTO %1 () VALUES ()").arg(QuoteName(tableName));
    }

    QDomDocument WriteTableXml(IDBExec &exec, const QString &tableName) const override
    {
        RequireSqlName(tableName);
        // Restricted to the current database, or the columns of a table with the same name in
        // another database would be mixed in.
        TClientDataSet info =
            OpenDataSet(exec,
                        QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, "
                                       "NUMERIC_SCALE, IS_NULLABLE, COLUMN_DEFAULT, EXTRA "
                                       "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                       "AND TABLE_NAME = :T ORDER BY ORDINAL_POSITION"),
                        {{QStringLiteral(":T"), tableName}});
        QList<TColumnInfo> columns;
        for (info.First(); !info.Eof(); info.Next()) {
            TColumnInfo c;
            c.Name = info.AsString(QStringLiteral("COLUMN_NAME"));
            c.AutoInc = info.AsString(QStringLiteral("EXTRA"))
                            .contains(QLatin1String("auto_increment"), Qt::CaseInsensitive);
            // Must follow the AutoInc assignment above, which typeOf reads.
            typeOf(info, c);
            c.NotNull = info.AsString(QStringLiteral("IS_NULLABLE"))
                            .compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0;
            c.DefaultValue =
                c.AutoInc ? QString() : defaultText(info.FieldValue(QStringLiteral("COLUMN_DEFAULT")));
            columns.append(c);
        }
        // Spares the key query for a table that does not exist.
        if (columns.isEmpty())
            return QDomDocument();

        // The catalogue lists the keys in the order the table defines them, the primary key first, each
        // key's columns one row apiece in key order.
        TClientDataSet stats =
            OpenDataSet(exec,
                        QStringLiteral("SELECT INDEX_NAME, NON_UNIQUE, COLUMN_NAME, SEQ_IN_INDEX "
                                       "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                                       "DATABASE() AND TABLE_NAME = :T"),
                        {{QStringLiteral(":T"), tableName}});
        // Rows are grouped by key name and ordered by their place in the key, so an interleaved answer
        // can neither split a key nor reorder its columns.
        QList<TKeyInfo> keys;
        // Runs parallel to keys: columnsOf[k] belongs to keys[k]. Both lists must grow together,
        // and keys may not be sorted until the columns have been moved across.
        QList<QList<std::pair<qint64, QString>>> columnsOf;
        for (stats.First(); !stats.Eof(); stats.Next()) {
            const QString name = stats.AsString(QStringLiteral("INDEX_NAME"));
            qsizetype k = 0;
            // Ends at keys.size() when the name is new; the block below then appends the key at
            // just that position.
            while (k < keys.size() && keys.at(k).Name != name)
                ++k;
            if (k == keys.size()) {
                const bool primary = name.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0;
                keys.append(TKeyInfo{name, {}, stats.AsInteger(QStringLiteral("NON_UNIQUE")) == 0, primary});
                columnsOf.append(QList<std::pair<qint64, QString>>());
            }
            columnsOf[k].append({stats.AsInteger(QStringLiteral("SEQ_IN_INDEX")),
                                 stats.AsString(QStringLiteral("COLUMN_NAME"))});
        }
        for (qsizetype k = 0; k < keys.size(); ++k) {
            // Rows (2, B) and (1, A) of one key become the fields A, B.
            std::stable_sort(columnsOf[k].begin(), columnsOf[k].end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            for (const auto &column : columnsOf.at(k))
                keys[k].Fields.append(column.second);
        }
        // Moves the primary key to the front; being stable, the sort leaves the other keys in the
        // order they were met.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const TKeyInfo &a, const TKeyInfo &b) { return a.Primary && !b.Primary; });
        return buildXml(tableName, columns, keys);
    }

private:
    static void typeOf(const TClientDataSet &info, TColumnInfo &c)
    {
        // Lower case is needed for the comparisons below. The suffix tests take in whole families:
        // longtext counts as text, varbinary as binary.
        const QString t = info.AsString(QStringLiteral("DATA_TYPE")).toLower();
        const int scale = int(info.AsInteger(QStringLiteral("NUMERIC_SCALE")));
        // The order of the branches matters. tinyint must be tested before the "int" suffix, or it
        // would get code 3 like smallint and bigint.
        if (c.AutoInc)
            c.DataType = 14;
        else if (t == QLatin1String("varchar") || t == QLatin1String("char")) {
            c.DataType = 1;
            // For text the size is the length in characters; for the numeric branches with a size
            // it is the scale, so decimal(24,4) gives 4.
            c.Size = int(info.AsInteger(QStringLiteral("CHARACTER_MAXIMUM_LENGTH")));
        } else if (t == QLatin1String("tinyint") || t == QLatin1String("bit"))
            c.DataType = 5;
        else if (t.endsWith(QLatin1String("int")) || t == QLatin1String("integer"))
            c.DataType = 3;
        else if (t == QLatin1String("double") || t == QLatin1String("float") || t == QLatin1String("real")) {
            c.DataType = 6;
            c.Size = scale;
        } else if (t == QLatin1String("decimal") || t == QLatin1String("numeric")) {
            c.DataType = 7;
            c.Size = scale;
        } else if (t == QLatin1String("datetime") || t == QLatin1String("timestamp"))
            c.DataType = 11;
        else if (t == QLatin1String("date"))
            c.DataType = 9;
        else if (t == QLatin1String("time"))
            c.DataType = 10;
        else if (t.endsWith(QLatin1String("text")))
            c.DataType = 16;
        else if (t.endsWith(QLatin1String("blob")) || t.endsWith(QLatin1String("binary")))
            c.DataType = 15;
    }
};

} // namespace

// The two objects are built on first use and live until the program ends, so callers may keep the
// reference. They hold no data and can be shared between threads.
const TDbDialect &TDbDialect::ForDBType(int dbType)
{
    static const TSqliteDialect sqlite;
    static const TMariaDialect maria;
    switch (dbType) {
    case dbtLocal:
        return sqlite;
    case dbtMySql:
        return maria;
    default:
        throw TMhRegError(1, 2, QStringLiteral("不支持的数据库类型[%1]").arg(dbType));
    }
}
