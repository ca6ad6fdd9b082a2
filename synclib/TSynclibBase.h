#pragma once

#include "ISynclib.h"

// A session on a database has no server session to keep alive.
class TSynclibBase : public ISynclib
{
public:
    bool RefreshUser(const QString &userKey) override;
};
