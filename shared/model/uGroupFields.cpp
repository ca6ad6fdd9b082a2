/*
 * Works out which fields of a sheet can be used for grouping and converts the chosen names to and
 * from their stored, comma-separated form. GroupFieldsOf makes the offer, GroupFieldsNamed picks
 * from it by stored names, and KeepWithheldGroupFields merges a new choice with the names the user
 * was not shown.
 */
#include "uGroupFields.h"

#include "TMdSheet.h"

#include <QDomDocument>
#include <QDomElement>

QList<TGroupFieldInfo> GroupFieldsOf(const TMdSheet &sheet, const QDomDocument &gridColumns,
                                     const QStringList &withheld)
{
    const QDomElement columns = gridColumns.documentElement();
    QList<TGroupFieldInfo> fields;
    for (const QDomElement &section : {sheet.MstTbNode, sheet.RltTbsNode}) {
        for (QDomElement e = section.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            // A missing or unreadable number converts to 0, so such a field counts as hidden.
            if (e.attribute(QStringLiteral("FtVisible")).trimmed().toInt() != 1)
                continue;
            // The layout is matched by element tag, not by column name.
            if (!columns.isNull() && columns.firstChildElement(e.tagName()).isNull())
                continue;
            const int nodeType = e.attribute(QStringLiteral("NodeType")).trimmed().toInt();
            QString name;
            if (nodeType == 4)
                name = e.attribute(QStringLiteral("DBFieldName"));
            else if (nodeType == 3)
                name = e.attribute(QStringLiteral("RltDtMappingValuesFtName"));
            // Withheld names are compared without regard to case, unlike the exact comparison in
            // GroupFieldsNamed.
            if (!name.isEmpty() && !withheld.contains(name, Qt::CaseInsensitive))
                fields << TGroupFieldInfo(name, e.attribute(QStringLiteral("Caption")));
        }
    }
    return fields;
}

QString JoinGroupFieldNames(const QStringList &names)
{
    return names.join(QLatin1Char(','));
}

QStringList SplitGroupFieldNames(const QString &stored)
{
    QStringList names;
    for (const QString &name : stored.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            names << name.trimmed();
    return names;
}

QList<TGroupFieldInfo> GroupFieldsNamed(const QList<TGroupFieldInfo> &offered, const QStringList &names)
{
    QList<TGroupFieldInfo> fields;
    for (const QString &name : names)
        for (const TGroupFieldInfo &f : offered)
            if (f.FieldName == name)
                fields << f;
    return fields;
}

QStringList KeepWithheldGroupFields(const QStringList &stored, const QStringList &chosen,
                                    const QStringList &withheld)
{
    // Stored A,X,B with X withheld and C,D,E chosen gives C,X,D,E. With only C chosen it gives
    // C,X.
    QStringList names;
    int next = 0;
    for (const QString &name : stored) {
        if (withheld.contains(name, Qt::CaseInsensitive))
            names << name;
        else if (next < chosen.size())
            names << chosen.at(next++);
    }
    return names + chosen.mid(next);
}
