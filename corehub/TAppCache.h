#pragma once

#include "IAppCache.h"
#include "mhExport.h"

#include <QHash>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

class IDBExec;

// The process's one cache behind ag_AppCache: everything is read through the session executor on first use
// and kept until a caller asks for a refresh. Look-ups by sheet ID ignore letter case.
class MH_EXPORT TAppCache
{
public:
    static TAppCache &Instance();

    TAppCache(const TAppCache &) = delete;
    TAppCache &operator=(const TAppCache &) = delete;

    TMdSheet *GetMdSheet(const QString &mdSheetId, bool refresh);
    QDomDocument GetUserGridColFmt(const QString &mdSheetId, bool refresh);
    QDomDocument GetGridColXml(const QString &mdSheetId, bool refresh);
    QDomDocument GetDetailGridColXml(const QString &mdSheetId, bool refresh);
    QDomDocument GetUserChildPg(const QString &mdSheetId, bool refresh);
    QDomDocument GetEdFrmXml(const QString &mdSheetId, bool refresh);
    QDomDocument GetRcGroupXml(const QString &mdSheetId, bool refresh, bool publicSet);
    QDomDocument GetUserPhrase(const QString &mdSheetId, bool refresh);
    QDomDocument GetSysOption(bool refresh);
    QDomDocument GetCustomerOption(bool refresh);
    TClientDataSet GetUsers(bool refresh);
    TClientDataSet GetQueryUsers(bool refresh);
    TClientDataSet GetOrgs(bool refresh);
    TClientDataSet GetStorages(bool refresh);
    TClientDataSet GetAreas(bool refresh);
    TClientDataSet GetProvinces(bool refresh);
    TClientDataSet GetCities(bool refresh);
    const IAppCache::TModuleList &GetSellModules();
    TClientDataSet GetMdSheetRlts(bool refresh);
    TClientDataSet GetMdSheetRltsOf(const QString &mstMdId, bool refresh);
    const IAppCache::TModuleList &GetPurchaseModules();

    // Empties every store (a new session may belong to another user or database) but the sell and purchase
    // module lists: callers hold those by reference, and they are built once per process.
    void Clear();

private:
    TAppCache() = default;

    // Key: sheet ID in lower case; a null document is a stored "none".
    using TXmlStore = QHash<QString, QDomDocument>;

    enum TRowMode { rmStoreNone, rmNoStoreWithoutRow };
    QDomDocument cachedXml(TXmlStore &store, const QString &key, bool refresh, const QString &sql,
                           const QString &mdSheetId, const QString &userId, TRowMode mode);
    QDomDocument option(std::optional<QDomDocument> &held, bool refresh, const QString &name);
    TClientDataSet dataSet(QVariant &held, bool refresh, const QString &sql);
    static TClientDataSet copyOf(const QVariant &packet);
    const IAppCache::TModuleList &modules(std::optional<IAppCache::TModuleList> &held, const QString &sql);

    QHash<QString, std::shared_ptr<TMdSheet>> m_sheets;
    // Sheets of emptied lists: callers may still hold them.
    std::vector<std::shared_ptr<TMdSheet>> m_retiredSheets;
    TXmlStore m_userGridColFmts;
    TXmlStore m_gridColXmls;
    TXmlStore m_detailGridColXmls;
    TXmlStore m_userChildPgs;
    TXmlStore m_edFrmXmls;
    TXmlStore m_rcGroupXmls;
    std::optional<IAppCache::TModuleList> m_sellModules;
    std::optional<IAppCache::TModuleList> m_purchaseModules;
    TXmlStore m_userPhrases;
    std::optional<QDomDocument> m_sysOption;
    std::optional<QDomDocument> m_customerOption;
    QVariant m_users;
    QVariant m_queryUsers;
    QVariant m_orgs;
    QVariant m_storages;
    QVariant m_areas;
    QVariant m_provinces;
    QVariant m_cities;
    QVariant m_mdSheetRlts;
};

// The access object ag_AppCache hands out: a thin forwarder to the one cache.
class MH_EXPORT TAppCacheDeputy : public IAppCache
{
public:
    TMdSheet *GetMdSheet(const QString &mdSheetId, bool refresh) override;
    void GetUserGridColFmt(const QString &mdSheetId, bool refresh, QDomDocument &node) override;
    void GetGridColXml(const QString &mdSheetId, bool refresh, QDomDocument &node) override;
    void GetDetailGridColXml(const QString &mdSheetId, bool refresh, QDomDocument &node) override;
    void GetUserChildPg(const QString &mdSheetId, bool refresh, QDomDocument &node) override;
    void GetEdFrmXml(const QString &mdSheetId, bool refresh, QDomDocument &node) override;
    void GetRcGroupXml(const QString &mdSheetId, bool refresh, QDomDocument &node, bool publicSet) override;
    void GetUserPhrase(const QString &mdSheetId, bool refresh, QDomDocument &node) override;
    void GetSysOption(bool refresh, QDomDocument &node) override;
    void GetCustomerOption(bool refresh, QDomDocument &node) override;
    TClientDataSet GetUsers(bool refresh) override;
    TClientDataSet GetQueryUsers(bool refresh) override;
    TClientDataSet GetOrgs(bool refresh) override;
    TClientDataSet GetStorages(bool refresh) override;
    TClientDataSet GetAreas(bool refresh) override;
    TClientDataSet GetProvinces(bool refresh) override;
    TClientDataSet GetCities(bool refresh) override;
    const TModuleList &GetSellModules() override;
    TClientDataSet GetMdSheetRlts(bool refresh) override;
    TClientDataSet GetMdSheetRltsOf(const QString &mstMdId, bool refresh) override;
    const TModuleList &GetPurchaseModules() override;
};
