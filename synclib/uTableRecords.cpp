/*
 * Turns a data set into one DELETE followed by an INSERT per row and hands the whole list to the
 * executor as a single transaction. The table's structure document is read first, to prove that
 * the table exists and to learn which columns number themselves. No statement runs until the list
 * is complete, so an error raised while building it leaves the table untouched.
 */
#include "uTableRecords.h"

#include "IDBExec.h"
#include "TDbDialect.h"
#include "mhDataSet.h"
#include "uDbIdentifier.h"
#include "uTableXml.h"
#include "umhInfo.h"

#include <QSet>

void ReplaceTableRecords(IDBExec &exec, const TDbDialect &dialect, const QString &tableName,
                         const TClientDataSet &data)
{
    // Every row is replaced: data that never opened must not pass for "no rows".
    if (!data.Active())
        throw TMhRegError(904, 2, QStringLiteral("数据表[%1]的同步数据为空").arg(tableName));
    const QString table = dialect.QuoteName(tableName);
    const QDomDocument structure = dialect.WriteTableXml(exec, tableName);
    if (structure.isNull())
        throw TMhRegError(1, 2, QStringLiteral("数据表[%1]不存在").arg(tableName));
    // Upper-cased on both sides, so the match with the data's field names ignores case.
    QSet<QString> numbered;
    for (QDomElement c = TableXmlSection(structure, QStringLiteral("Columns")).firstChildElement();
         !c.isNull(); c = c.nextSiblingElement()) {
        if (c.attribute(QStringLiteral("AutoInc")) == QLatin1String("1"))
            numbered.insert(c.tagName().toUpper());
    }

    QStringList columns;
    for (int f = 0; f < data.FieldCount(); ++f)
        columns.append(dialect.QuoteName(data.FieldDef(f).Name));

    TSqlInfoList list;
    // Must stay first in the list, since the inserts after it would otherwise be deleted too.
    list.Add(new TSqlInfo(QStringLiteral("DELETE FROM ") + table));
    for (int r = 0; r < data.RecordCount(); ++r) {
        auto insert = std::make_unique<TSqlInfo>();
        QStringList names;
        QStringList holders;
        for (int f = 0; f < data.FieldCount(); ++f) {
            const QVariant v = data.RowValue(r, f);
            if (!v.isValid() || v.isNull() || numbered.contains(data.FieldDef(f).Name.toUpper()))
                continue;
            // Numbered by field index, not by position in the statement: with field 1 null, fields
            // 0 and 2 bind as :P0 and :P2.
            const QString holder = QStringLiteral(":P%1").arg(f);
            names.append(columns.at(f));
            holders.append(holder);
            insert->GetParams()->Add(holder, v);
        }
        insert->SetSql(names.isEmpty() ? dialect.InsertDefaultsSql(tableName)
                                       : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                             .arg(table, names.join(u','), holders.join(u',')));
        list.Add(insert.release());
    }
    exec.ExecTransaction(list);
}
