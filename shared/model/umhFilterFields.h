#pragma once

#include "mhExport.h"

#include <QDomElement>
#include <QString>
#include <QVariant>

class TFilterBase;

// Adds to Filter's conditions the item of one quick-search condition on a module-sheet field element:
// SearchType 0 text, 1 number, 2 Boolean, 3 time, 4 date, 5 date-time, 7 anniversary, 8 range (BetweenType),
// 10 text on the field's RltDtMappingValuesFtName; OperatorText becomes its display text. Other search types
// add nothing.
MH_EXPORT void AddFilterItemForField(const QDomElement &fieldNode, int searchType, int betweenType,
                                     int operatorCode, const QString &operatorText, const QVariant &value1,
                                     const QVariant &value2, TFilterBase &filter, int relation);
