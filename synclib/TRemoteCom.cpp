/*
 * Forwards the common functions to the application server by method name, over the session's pool.
 * A structure document arrives as scrambled text and is decoded here; table rows travel as a CBOR
 * packet.
 */
#include "TRemoteCom.h"

#include "ISessionServices.h"
#include "mhDataSet.h"
#include "mhWire.h"
#include "uSyncSession.h"
#include "umhInfo.h"
#include "umhScramble.h"

// Any failure means the session is gone: the keep-alive then ends it.
bool TRemoteCom::RefreshUser(const QString &userKey)
{
    try {
        return mhwire::CallServer(*SessionPool(), QStringLiteral("RefashUsCtr"), userKey, {userKey}).toBool();
    } catch (...) {
        return false;
    }
}

void TRemoteCom::CreateTableXml(const QString &tableName, QDomDocument &xml)
{
    const QString key = SessionServices()->CurrUser().UserKey;
    const QString text =
        mhwire::CallServer(*SessionPool(), QStringLiteral("GetDBTBStruct"), key, {tableName, key}).toString();
    // Only decoding is wrapped, so errors of the call itself pass unchanged, while a bad document
    // is reported as 904 with the table's name.
    try {
        LoadXmlFromScrambled(text, xml);
    } catch (const TMhRegError &e) {
        throw TMhRegError(904, 2, QStringLiteral("表结构文档无效[%1]：%2").arg(tableName, e.Message()));
    }
}

bool TRemoteCom::SyncRecords(const QString &tableName, const QVariant &data)
{
    QCborValue packet;
    // A packet already in CBOR form is passed on as it is; other data goes through a dataset to be
    // converted.
    if (data.metaType() == QMetaType::fromType<QCborValue>()) {
        packet = data.value<QCborValue>();
    } else {
        TClientDataSet ds;
        ds.SetData(data);
        packet = ds.ToCbor();
    }
    const QString key = SessionServices()->CurrUser().UserKey;
    return mhwire::CallServer(*SessionPool(), QStringLiteral("SynRcToSvc"), key, {tableName, packet, key})
        .toBool();
}
