#pragma once

#include "mhExport.h"

#include <QString>

namespace mhhome
{

// The application home ("beside the program"): $MH_HOME when set, else the per-user data folder.
// Created when missing.
MH_EXPORT QString appHome();
// A path inside the application home; "\" in stored folder keys becomes "/".
MH_EXPORT QString homePath(const QString &relative);
// The folder of the running program's binaries and read-only resources.
MH_EXPORT QString programDir();
// Tests and the by-name loader of test programs point at the folder of the libraries under test.
MH_EXPORT void setProgramDir(const QString &dir);

} // namespace mhhome
