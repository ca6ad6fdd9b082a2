#pragma once

#include "TDbHdBase.h"

// Schema handler of the server database (MySQL/MariaDB): InnoDB tables in utf8mb4.
class MH_EXPORT TDbMySqlHd final : public TDbHdBase
{
public:
    TDbMySqlHd(std::shared_ptr<IReservoir> pool, const QString &userKey);

    // Column type inside CREATE TABLE; TMhRegError 903 for a type it has none for.
    static QString CreateTypeSql(int dataType, int size);
    QString BuildCreateSql(const QDomDocument &xml) const;

    QString ColumnSql(const TDTFieldInfoBase &field) const override;
    void CreateTableSql(const QDomDocument &xml, TSqlInfoList &list) const override;
    QString DropTableSql(const QString &tableName) const override;
    QString DropIndexSql(const QString &tableName, const QString &indexName) const override;

    QStringList GetTableNames() override;
    bool CreateTable(const QDomDocument &xml) override;
    bool TableExists(const QString &tableName) override;
    bool DropTable(const QString &tableName) override;
    bool ModifyColumn(const TDTFieldInfoBase &field) override;
};
