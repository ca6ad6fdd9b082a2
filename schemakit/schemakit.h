#pragma once

#include "IDbHd.h"
#include "IReservoir.h"
#include "mhExport.h"

#include <QString>
#include <memory>

class TMdSheet;
class TDbHdBase;

// The handler class for a login type: 1 the stand-alone database, 2 the server database; nullptr for
// any other. The first form makes its pool like the session's, the second works on the pool it is given
// (a database pool of that dialect).
MH_EXPORT std::shared_ptr<TDbHdBase> NewDbHd(quint8 kind);
MH_EXPORT std::shared_ptr<TDbHdBase> NewDbHd(quint8 kind, std::shared_ptr<IReservoir> pool);

MH_EXTERN_C void mdh_GetDbHd(std::shared_ptr<IDbHd> &hd, quint8 kind);
MH_EXTERN_C bool mdh_CreateDBTableByMs(TMdSheet &sheet);
MH_EXTERN_C void mdh_CreateMdSheetByDT(QString &sheetID, const QString &tableName);
MH_EXTERN_C bool mdh_SynSvcDBStructToLocal(const std::shared_ptr<ISyncProgress> &progress);
MH_EXTERN_C bool mdh_SynSvcRcToLocal(const std::shared_ptr<ISyncProgress> &progress);
MH_EXTERN_C bool mdh_SynLocalRcSvc(const std::shared_ptr<ISyncProgress> &progress);
