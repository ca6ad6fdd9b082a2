#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QVariant>

// The table-structure document: encoding GBK, the document element named by the table, its children
// Columns, Primarykeys and Indexes in this order. A column element is named by its column and carries
// DataType, Size, IsNotNull, AutoInc and DefaultValue; a key element is named by its index and carries
// FieldNames ("A,B") and Unique. It describes a table to every dialect's handler alike, so it is also the
// way to define a table in code.

// A new document with the three empty sections.
MH_EXPORT QDomDocument NewTableXmlDoc(const QString &tableName);

// Appends a column element under Columns. An invalid QVariant leaves its attribute out.
MH_EXPORT QDomElement AddTableColumnNode(QDomDocument &doc, const QString &name, const QVariant &dataType,
                                         const QVariant &size, const QVariant &isNotNull,
                                         const QVariant &autoInc, const QVariant &defaultValue);

// Appends a key element under Primarykeys (primary) or Indexes.
MH_EXPORT QDomElement AddTableKeyNode(QDomDocument &doc, bool primary, const QString &name,
                                      const QString &fieldNames, const QVariant &unique);

// One of the three sections; a null element when the document lacks it.
MH_EXPORT QDomElement TableXmlSection(const QDomDocument &doc, const QString &section);

// An attribute that must hold a whole number; missing or other text raises TMhRegError 1 naming it.
MH_EXPORT int TableXmlInt(const QDomElement &e, const QString &attribute);
