#pragma once

#include <QString>

class TIniFile;

// The version stamp: [Version] CopyRight. Another stamp, or none, means the defaults are rewritten.
inline constexpr char AppIniStamp[] = "MuheSoft";

// The ini of a login type in the application home: mhClient.ini for 1 and 2, mhSvc.ini for 3, an empty
// name for other types.
QString AppIniFileName(quint8 loginType);

// Writes every default key of that login type's ini, in order; AppPath ends with a separator.
void WriteDefaultIni(TIniFile &ini, quint8 loginType, const QString &appPath);
// What a start does when the stamp differs: the defaults, except that a server's ini keeps the keys an
// administrator has set (a hand-written mhSvc.ini has no stamp, and its port must stay).
void WriteMissingDefaults(TIniFile &ini, quint8 loginType, const QString &appPath);
// What a start does when the stamp differs: the defaults, except that a server's ini keeps the keys an
// administrator has set (a hand-written mhSvc.ini has no stamp, and its port must stay).
void WriteMissingDefaults(TIniFile &ini, quint8 loginType, const QString &appPath);

bool AppIniStampDiffers(const TIniFile &ini);
