#pragma once

#include "IDBExec.h"
#include "mhDataSet.h"
#include "mhExport.h"

#include <QList>
#include <QPair>

class TSqlInfo;

// The rows of a select run through Exec, the cursor on the first; raises as IDBExec::OpenQuery does.
MH_EXPORT TClientDataSet OpenDataSet(IDBExec &exec, const TSqlInfo &sql);
// The same for a statement text and its parameters (name with its colon, value).
MH_EXPORT TClientDataSet OpenDataSet(IDBExec &exec, const QString &sql,
                                     const QList<QPair<QString, QVariant>> &params = {});
