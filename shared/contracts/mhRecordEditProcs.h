#pragma once

// The function types of the exports the record-form field editors call by name. Each provider checks its
// export against the type here, so a changed signature fails to compile instead of crashing.

#include <QString>

class QObject;

// business: bs_VerifyOpCtr(module, operation).
using TBsVerifyOpCtrProc = bool (*)(int mdId, int opCtrId);
// formbank: Pfrm_SmDrogOption(host, sheet id, field name).
using TPfrmSmDrogOptionProc = bool (*)(QObject *host, const QString &mdSheetId, const QString &fieldName);
// formbank: Pfrm_SmSelAreaInfo(host, out area, out province, out city).
using TPfrmSmSelAreaInfoProc = bool (*)(QObject *host, QString &area, QString &province, QString &city);
// formbank: Pfrm_SmSelStorage(host, out ids, out names, multi-select).
using TPfrmSmSelStorageProc = bool (*)(QObject *host, QString &ids, QString &names, quint8 multiSelect);
