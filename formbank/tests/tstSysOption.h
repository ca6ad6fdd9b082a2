#pragma once

// A system option set for a test as the options dialog stores it, in the session's cached options.

#include "ISessionServices.h"

#include <QDomDocument>
#include <gtest/gtest.h>

namespace tstbill
{

inline void setSysOption(const char *name, int value)
{
    QDomDocument options;
    SessionServices()->AppCache()->GetSysOption(false, options);
    ASSERT_FALSE(options.isNull());
    QDomElement node = options.documentElement().firstChildElement(QString::fromLatin1(name));
    if (node.isNull())
        node = options.documentElement()
                   .appendChild(options.createElement(QString::fromLatin1(name)))
                   .toElement();
    node.setAttribute(QStringLiteral("Value"), value);
}

} // namespace tstbill
