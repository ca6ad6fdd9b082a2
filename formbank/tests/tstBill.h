#pragma once

// The sheets, places and goods the bill tests share.

#include "mhCurrency.h"

#include <QString>

namespace tstbill
{

const QString SalesOrder = QStringLiteral("{66F9EE7D-2296-48A4-A0D9-8733DF742D8B}");
const QString SalesOrderLines = QStringLiteral("{BADE40B5-4855-4460-A7FA-6B12331CE59B}");
const QString MainStore = QStringLiteral("{35AD2E17-6976-4882-9768-FD580881DF00}");
const QString OtherStore = QStringLiteral("{0B1D5A00-0000-4000-8000-00000000B1D5}");
const QString Pen = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000A1}");

inline TCurrency cur(const char *text)
{
    return TCurrency::FromString(QString::fromLatin1(text));
}

} // namespace tstbill
