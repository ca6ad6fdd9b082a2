#pragma once

// The function types of the exports the record-form field editors and the shared picker routine call by
// name. Each provider checks its export against the type here, so a changed signature fails to compile
// instead of crashing.

#include <QString>

class QObject;
class TFilters;

// business: bs_VerifyOpCtr(module, operation).
using TBsVerifyOpCtrProc = bool (*)(int mdId, int opCtrId);
// formbank: Pfrm_SmDrogOption(host, sheet id, field name).
using TPfrmSmDrogOptionProc = bool (*)(QObject *host, const QString &mdSheetId, const QString &fieldName);
// formbank: Pfrm_SmSelAreaInfo(host, out area, out province, out city).
using TPfrmSmSelAreaInfoProc = bool (*)(QObject *host, QString &area, QString &province, QString &city);
// formbank: Pfrm_SmSelStorage(host, out ids, out names, multi-select).
using TPfrmSmSelStorageProc = bool (*)(QObject *host, QString &ids, QString &names, quint8 multiSelect);
// formbank: Pfrm_SmSelRltRc(host, sheet id, returned field ('' = the sheet's key field), out ids, out values,
// multi-select, the caller's conditions or nullptr).
using TPfrmSmSelRltRcProc = bool (*)(QObject *host, const QString &mdSheetId, const QString &returnFieldName,
                                     QString &ids, QString &values, quint8 multiSelect, const TFilters *filters);
// formbank: Pfrm_SmSelDep(host, ids in and out, out values, multi-select, value field name).
using TPfrmSmSelDepProc = bool (*)(QObject *host, QString &ids, QString &values, quint8 multiSelect,
                                   const QString &valueFieldName);
// formbank: Pfrm_SmSelDepUser(host, ids out, out values, multi-select, an option the picker does not use,
// value field name ('' = "Name")).
using TPfrmSmSelDepUserProc = bool (*)(QObject *host, QString &ids, QString &values, quint8 multiSelect,
                                       quint8 option, const QString &valueFieldName);
