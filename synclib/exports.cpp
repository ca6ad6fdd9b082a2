// Exported entry points of libsynclib.
#include "synclib.h"

#include "IReservoir.h"
#include "ISessionServices.h"
#include "TLocalCom.h"
#include "TRemoteCom.h"
#include "uSyncSession.h"
#include "umhInfo.h"

#include <memory>

namespace
{

// The implementation follows the kind of the session's pool at the time of the call.
std::shared_ptr<ISynclib> NewSynclib()
{
    const quint8 kind = SessionPool()->GetPoolKind();
    if (kind == pkDatabase)
        return std::make_shared<TLocalCom>();
    if (kind == pkAppServer)
        return std::make_shared<TRemoteCom>();
    throw TMhRegError(1, 2, QStringLiteral("连接池类型[%1]没有公共服务").arg(kind));
}

} // namespace

MH_EXTERN_C bool cf_RefashSvc()
{
    const QString key = SessionServices()->CurrUser().UserKey;
    return NewSynclib()->RefreshUser(key);
}

MH_EXTERN_C void cf_CreateDBTBxml(QDomDocument &xml, const QString &tableName)
{
    xml = QDomDocument();
    NewSynclib()->CreateTableXml(tableName, xml);
}

MH_EXTERN_C bool cf_SynRcToSvc(const QString &tableName, QVariant data)
{
    return NewSynclib()->SyncRecords(tableName, data);
}
