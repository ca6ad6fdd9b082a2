#include "TDbEngine.h"

#include "umhInfo.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <sqlite3.h>

TClientDataSet TDbEngine::ReadAll(QSqlQuery &q) const
{
    return TClientDataSet::FromQuery(q);
}

void TDbEngine::ForgetLostConnection(const QSqlDatabase &db, const QSqlError &error)
{
    if (db.isOpen() && Of(db).ConnectionLost(error))
        QSqlDatabase(db).close();
}

namespace
{

class TMariaEngine final : public TDbEngine
{
public:
    QString BeginSql() const override { return QStringLiteral("START TRANSACTION"); }
    QString LockRowsSql() const override { return QStringLiteral(" for update"); }
    QString InsertIgnoreSql() const override { return QStringLiteral("insert ignore"); }

    // Server gone away, lost during a query, killed, or closed for inactivity.
    bool ConnectionLost(const QSqlError &error) const override
    {
        static const QStringList codes{QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("1927"),
                                       QStringLiteral("4031")};
        return codes.contains(error.nativeErrorCode());
    }
};

// SQLite reports a column's declared type to Qt only for a few spellings (DATETIME, INT(11) and BIGINT
// come out as text), so the columns are typed again from their declarations, the way SQLite itself
// gives them affinity. A column keeps the first typing when one of its values does not fit the second.
class TSqliteEngine final : public TDbEngine
{
public:
    // IMMEDIATE takes the write lock at once, so two writers wait (busy timeout) instead of deadlocking.
    QString BeginSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QString LockRowsSql() const override { return QString(); }
    QString InsertIgnoreSql() const override { return QStringLiteral("insert or ignore"); }

    bool Busy(const QSqlError &error) const override
    {
        bool ok = false;
        const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
        return ok && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
    }

    TClientDataSet ReadAll(QSqlQuery &q) const override
    {
        QStringList declared;
        const QVariant handle = q.result()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0) {
            sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(handle.constData());
            for (int i = 0; stmt && i < sqlite3_column_count(stmt); ++i)
                declared.append(QString::fromUtf8(sqlite3_column_decltype(stmt, i)));
        }
        TClientDataSet raw = TClientDataSet::FromQuery(q);
        if (declared.size() != raw.FieldCount())
            return raw;

        QList<TFieldType> types;
        bool changed = false;
        for (int c = 0; c < raw.FieldCount(); ++c) {
            const TFieldType first = raw.FieldDef(c).DataType;
            types.append(typeOfDeclaration(declared.at(c), first));
            changed = changed || types.at(c) != first;
        }
        if (!changed)
            return raw;

        TClientDataSet probe = withTypes(raw, types);
        for (int c = 0; c < raw.FieldCount(); ++c) {
            if (types.at(c) == raw.FieldDef(c).DataType)
                continue;
            try {
                for (int r = 0; r < raw.RecordCount(); ++r)
                    probe.ConvertValue(c, raw.RowValue(r, c));
            } catch (const TMhRegError &) {
                types[c] = raw.FieldDef(c).DataType;
            }
        }
        TClientDataSet typed = withTypes(raw, types);
        for (int r = 0; r < raw.RecordCount(); ++r) {
            QVariantList values;
            for (int c = 0; c < raw.FieldCount(); ++c)
                values.append(raw.RowValue(r, c));
            typed.AppendRecord(values);
        }
        typed.First();
        return typed;
    }

private:
    static TFieldType typeOfDeclaration(const QString &declaration, TFieldType first)
    {
        const QString t = declaration.trimmed().toUpper();
        if (t.isEmpty())
            return first; // an expression: typed by its value
        if (t.contains(QLatin1String("DATETIME")) || t.contains(QLatin1String("TIMESTAMP")))
            return ftDateTime;
        if (t == QLatin1String("DATE"))
            return ftDate;
        if (t == QLatin1String("TIME"))
            return ftTime;
        if (t.contains(QLatin1String("BOOL")))
            return ftBoolean;
        if (t.contains(QLatin1String("INT")))
            return ftLargeint;
        if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
            t.contains(QLatin1String("TEXT")))
            return first;
        if (t.contains(QLatin1String("BLOB")))
            return ftBlob;
        return ftFloat; // REAL, FLOAT, DOUBLE and the NUMERIC family
    }

    static TClientDataSet withTypes(const TClientDataSet &raw, const QList<TFieldType> &types)
    {
        TClientDataSet ds;
        for (int c = 0; c < raw.FieldCount(); ++c) {
            const TFieldDef &f = raw.FieldDef(c);
            ds.AddFieldDef(f.Name, types.at(c), types.at(c) == f.DataType ? f.Size : 0);
        }
        ds.CreateDataSet();
        return ds;
    }
};

} // namespace

const TDbEngine &TDbEngine::Of(const QSqlDatabase &db)
{
    static const TSqliteEngine sqlite;
    static const TMariaEngine maria;
    switch (db.driver() ? db.driver()->dbmsType() : QSqlDriver::UnknownDbms) {
    case QSqlDriver::SQLite:
        return sqlite;
    case QSqlDriver::MySqlServer:
        return maria;
    default:
        throw TMhRegError(1, 2, QStringLiteral("不支持的数据库驱动[%1]").arg(db.driverName()));
    }
}
