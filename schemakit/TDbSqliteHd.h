#pragma once

#include "TDbHdBase.h"

#include <QStringList>

// Schema handler of the stand-alone database (SQLite). DDL is transactional here, so every change that
// takes several statements runs as one transaction. An auto-increment column is the table's INTEGER
// PRIMARY KEY AUTOINCREMENT; a primary key declared over other columns becomes a unique index. Money
// columns take REAL affinity so that amounts are never divided as integers.
class MH_EXPORT TDbSqliteHd final : public TDbHdBase
{
public:
    TDbSqliteHd(std::shared_ptr<IReservoir> pool, const QString &userKey);

    // Column type inside CREATE TABLE; TMhRegError 903 for a type it has none for.
    static QString CreateTypeSql(int dataType, int size);
    QString BuildCreateSql(const QDomDocument &xml) const;
    // CREATE INDEX statements of the Indexes section, named table + "_" + position, and of a primary
    // key that gave way to the auto-increment column.
    QStringList CreateIndexes(const QDomDocument &xml) const;

    QString ColumnSql(const TDTFieldInfoBase &field) const override;
    void CreateTableSql(const QDomDocument &xml, TSqlInfoList &list) const override;
    QString DropTableSql(const QString &tableName) const override;
    QString DropIndexSql(const QString &tableName, const QString &indexName) const override;

    QStringList GetTableNames() override;
    bool CreateTable(const QDomDocument &xml) override;
    bool TableExists(const QString &tableName) override;
    bool DropTable(const QString &tableName) override;
    // SQLite cannot alter a column, so the table is built again with the changed column, its rows
    // copied over and its indexes restored, in one transaction.
    bool ModifyColumn(const TDTFieldInfoBase &field) override;
    // Without statistics SQLite picks an index by its equality terms alone: a record page of a large
    // table then sorts every row of its record identifier. A small table plans well without them.
    bool EnsureStatistics(const QString &tableName) override;
    // Rows a table holds before it is worth analyzing at start.
    static constexpr int StatisticsRows = 10000;

private:
    struct TCreateParts {
        QString Table;
        QStringList ColumnNames;
        QStringList Columns; // column definitions, in table order
        QString PrimaryKey;  // table constraint, or empty
        QStringList PrimaryIndex;
    };
    TCreateParts createParts(const QDomDocument &xml) const;
    static QString createSql(const TCreateParts &parts, const QString &table);
    QString indexSql(const QString &table, const QString &name, const QDomElement &key, bool unique) const;
};
