#pragma once

// Field elements of a module sheet as the designer writes them, for the editor tests.

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <initializer_list>
#include <utility>

namespace tstfields
{

// One element under a throw-away MstTb; Attributes are name, value pairs.
inline QDomElement field(const QString &name,
                         std::initializer_list<std::pair<const char *, QString>> attributes)
{
    static QDomDocument doc;
    if (doc.isNull())
        doc.appendChild(doc.createElement(QStringLiteral("MstTb")));
    QDomElement e = doc.createElement(name);
    e.setAttribute(QStringLiteral("DBFieldName"), name);
    for (const auto &[key, value] : attributes)
        e.setAttribute(QString::fromLatin1(key), value);
    doc.documentElement().appendChild(e);
    return e;
}

} // namespace tstfields
