/*
 * Maps a numeric search type to the matching Add call on the filter's item list, with the column
 * name taken from the field element. Each case leaves the new item in one pointer, so the display
 * text is set once after the switch.
 */
#include "umhFilterFields.h"
#include "umhFilter.h"

static QString valueAsText(const QVariant &value)
{
    // Null is tested first because a typed null, such as a null integer, would otherwise convert
    // to "0".
    return value.isNull() ? QString() : value.toString();
}

void AddFilterItemForField(const QDomElement &fieldNode, int searchType, int betweenType, int operatorCode,
                           const QString &operatorText, const QVariant &value1, const QVariant &value2,
                           TFilterBase &filter, int relation)
{
    const QString fieldName = fieldNode.attribute(QStringLiteral("DBFieldName"));
    // Only the low 8 bits are kept, so 257 becomes 1.
    const quint8 rel = quint8(relation);
    TFilters &filters = filter.Filters();
    TFilterItemBase *item = nullptr;
    switch (searchType) {
    case 0:
        item = filters.AddStrItem(fieldName, operatorCode, valueAsText(value1), rel);
        break;
    case 1:
        item = filters.AddNumItem(fieldName, operatorCode, value1, rel);
        break;
    case 2:
        item = filters.AddBoolItem(fieldName, operatorCode, rel);
        break;
    case 3:
        item = filters.AddTimeItem(fieldName, operatorCode, value1, rel);
        break;
    case 4:
        item = filters.AddDateItem(fieldName, operatorCode, value1, rel);
        break;
    case 5:
        item = filters.AddDateTimeItem(fieldName, operatorCode, value1, rel);
        break;
    case 7:
        item = filters.AddBirthdayItem(fieldName, operatorCode, value1, rel);
        break;
    case 8:
        // A range is described by betweenType and both values; operatorCode is not used here.
        item = filters.AddBetweenItem(fieldName, quint8(betweenType), value1, value2, rel);
        break;
    case 10:
        // A related field is searched through the column that holds its shown value.
        item = filters.AddStrItem(fieldNode.attribute(QStringLiteral("RltDtMappingValuesFtName")),
                                  operatorCode, valueAsText(value1), rel);
        break;
    default:
        // Leaving here keeps the null item pointer from being dereferenced below.
        return;
    }
    item->SetFilterTypeStrValue(operatorText);
}
