#pragma once

// A document as text for comparing two of them: elements in their order, each element's attributes sorted by
// name. QDom keeps attributes in a hash, so their written order changes from one run to the next and is no
// part of the document. And an element's children as a list.

#include <QDomDocument>
#include <QList>
#include <QStringList>

namespace tstxml
{

// The child elements of Parent in their order.
inline QList<QDomElement> children(const QDomElement &parent)
{
    QList<QDomElement> list;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        list.append(e);
    return list;
}

inline QString canonical(const QDomElement &e)
{
    QStringList attrs;
    const QDomNamedNodeMap map = e.attributes();
    for (int i = 0; i < map.count(); ++i)
        attrs << map.item(i).nodeName() + "=\"" + map.item(i).nodeValue() + "\"";
    attrs.sort();
    QString text = "<" + e.tagName() + (attrs.isEmpty() ? QString() : " " + attrs.join(' '));
    QString children;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        children += canonical(c);
    return children.isEmpty() ? text + "/>" : text + ">" + children + "</" + e.tagName() + ">";
}

inline QString canonical(const QDomDocument &doc)
{
    return canonical(doc.documentElement());
}

} // namespace tstxml
