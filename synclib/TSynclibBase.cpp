/*
 * Answers the session check with true, without consulting the database.
 */
#include "TSynclibBase.h"

bool TSynclibBase::RefreshUser(const QString &)
{
    return true;
}
