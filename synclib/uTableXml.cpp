/*
 * Builds and reads the XML document that describes a table. NewTableXmlDoc lays down the sections,
 * the two Add functions append to them, and the readers look sections and integer attributes up
 * again. Adding to a document without the needed section raises TMhRegError, whereas a plain
 * lookup returns a null element.
 */
#include "uTableXml.h"

#include "mhGbk.h"
#include "umhInfo.h"

QDomDocument NewTableXmlDoc(const QString &tableName)
{
    QDomDocument doc = mhgbk::newXml(tableName);
    QDomElement root = doc.documentElement();
    for (const char *section : {"Columns", "Primarykeys", "Indexes"})
        root.appendChild(doc.createElement(QString::fromLatin1(section)));
    return doc;
}

namespace
{

void setOptional(QDomElement &e, const char *name, const QVariant &value)
{
    // Tests validity, not nullness: a typed null such as QVariant(QString()) still writes an empty
    // attribute.
    if (value.isValid())
        e.setAttribute(QString::fromLatin1(name), value.toString());
}

QDomElement section(const QDomDocument &doc, const QString &name)
{
    QDomElement s = TableXmlSection(doc, name);
    if (s.isNull())
        throw TMhRegError(1, 2, QStringLiteral("表结构文档缺少[%1]").arg(name));
    return s;
}

} // namespace

QDomElement AddTableColumnNode(QDomDocument &doc, const QString &name, const QVariant &dataType,
                               const QVariant &size, const QVariant &isNotNull, const QVariant &autoInc,
                               const QVariant &defaultValue)
{
    QDomElement e = doc.createElement(name);
    setOptional(e, "DataType", dataType);
    setOptional(e, "Size", size);
    setOptional(e, "IsNotNull", isNotNull);
    setOptional(e, "AutoInc", autoInc);
    setOptional(e, "DefaultValue", defaultValue);
    section(doc, QStringLiteral("Columns")).appendChild(e);
    // QDom elements are shared handles, so attributes set on the returned element also change the
    // document.
    return e;
}

QDomElement AddTableKeyNode(QDomDocument &doc, bool primary, const QString &name, const QString &fieldNames,
                            const QVariant &unique)
{
    QDomElement e = doc.createElement(name);
    e.setAttribute(QStringLiteral("FieldNames"), fieldNames);
    setOptional(e, "Unique", unique);
    section(doc, primary ? QStringLiteral("Primarykeys") : QStringLiteral("Indexes")).appendChild(e);
    return e;
}

QDomElement TableXmlSection(const QDomDocument &doc, const QString &section)
{
    // A null document has a null root, whose child lookup is null as well, so this needs no check
    // of its own.
    return doc.documentElement().firstChildElement(section);
}

int TableXmlInt(const QDomElement &e, const QString &attribute)
{
    bool ok = false;
    // Surrounding blanks are accepted: " 12 " gives 12, while "1.5" and a missing attribute leave
    // ok false.
    const int n = e.attribute(attribute).trimmed().toInt(&ok);
    if (!ok)
        throw TMhRegError(1, 2,
                          QStringLiteral("%1.%2 '%3' is not a valid integer value")
                              .arg(e.tagName(), attribute, e.attribute(attribute)));
    return n;
}
