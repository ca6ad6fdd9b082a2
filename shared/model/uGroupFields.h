#pragma once

#include "mhExport.h"

#include <QList>
#include <QString>
#include <QStringList>

class QDomDocument;
class TMdSheet;

// One field a classification can group by: the column name (DBFieldName of a main-table field, or the
// RltDtMappingValuesFtName of a related one) and its caption.
class MH_EXPORT TGroupFieldInfo
{
public:
    TGroupFieldInfo(const QString &fieldName, const QString &caption) : FieldName(fieldName), Caption(caption)
    {
    }

    QString FieldName;
    QString Caption;
};

// The fields of the sheet records can be grouped by, main-table fields first: visible ones (FtVisible 1)
// of NodeType 4 (main table) or 3 (related table); with a grid-column layout (its document, null for
// none) only those whose element the layout's root also has. Fields named in Withheld (those whose values
// the user may not see) are not offered.
MH_EXPORT QList<TGroupFieldInfo> GroupFieldsOf(const TMdSheet &sheet, const QDomDocument &gridColumns,
                                               const QStringList &withheld = {});

// FtSortSpStr: the field names in group order joined by ",", and back (empty names dropped).
MH_EXPORT QString JoinGroupFieldNames(const QStringList &names);
MH_EXPORT QStringList SplitGroupFieldNames(const QString &stored);
// The fields of Offered that Names name, in the order of Names; names not offered are dropped.
MH_EXPORT QList<TGroupFieldInfo> GroupFieldsNamed(const QList<TGroupFieldInfo> &offered, const QStringList &names);
// The names to store when a user who was not offered the Withheld fields chose Chosen from Stored: the
// stored names of Withheld stay where they were, Chosen fill the places of the others in their order,
// and the rest of Chosen follows.
MH_EXPORT QStringList KeepWithheldGroupFields(const QStringList &stored, const QStringList &chosen,
                                              const QStringList &withheld);
