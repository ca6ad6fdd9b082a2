#pragma once

// What the record-form tests share: the built-in sheets they use and reading dates back from either engine.
#include "mhDataSet.h"

#include <QDateTime>
#include <QString>

namespace tstrecords
{

const QString Customers = QStringLiteral("{7D7ED0F7-4059-457E-A45C-5172EC78803A}");
const QString Providers = QStringLiteral("{A0D36C9D-21A8-4A5E-9B8B-5B9FD993D52E}");
const QString Goods = QStringLiteral("{AD1F5C86-8E73-407B-8443-D94E5358B309}");

// A date column as "yyyy-MM-dd hh:mm:ss", whatever type the engine hands back; empty for null.
inline QString dateText(const TClientDataSet &row, const char *field)
{
    const QVariant v = row.FieldValue(QString::fromLatin1(field));
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return v.toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
}

} // namespace tstrecords
