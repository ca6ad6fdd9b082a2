/*
 * Runs a select through the executor and loads the QVariant it fills into a dataset; the text form
 * builds a TSqlInfo and delegates to the other.
 */
#include "mhOpenDataSet.h"

#include "umhInfo.h"

TClientDataSet OpenDataSet(IDBExec &exec, const TSqlInfo &sql)
{
    QVariant data;
    exec.OpenQuery(sql, data);
    TClientDataSet ds;
    ds.SetData(data);
    return ds;
}

TClientDataSet OpenDataSet(IDBExec &exec, const QString &sql, const QList<QPair<QString, QVariant>> &params)
{
    TSqlInfo statement(sql);
    for (const auto &p : params)
        statement.GetParams()->Add(p.first, p.second);
    return OpenDataSet(exec, statement);
}
