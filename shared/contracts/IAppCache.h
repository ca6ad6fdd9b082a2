#pragma once

#include "mhDataSet.h"
#include "mhExport.h"

#include <QDomDocument>
#include <QList>
#include <QPair>
#include <QString>

class TMdSheet;

// Access to the process's cache of module sheets, layouts, options and lookup lists (ag_AppCache hands out
// a new one over the same cache on every call). Refresh empties the named store before the look-up.
// Documents are shared with the cache; a null document means "none". Datasets are new copies that belong
// to the caller; sheets and the module lists belong to the cache. Main thread only.
class MH_EXPORT IAppCache
{
public:
    using TModuleList = QList<QPair<QString, QString>>; // sheet ID, caption

    virtual ~IAppCache() = default;

    virtual TMdSheet *GetMdSheet(const QString &mdSheetId, bool refresh) = 0;
    virtual void GetUserGridColFmt(const QString &mdSheetId, bool refresh, QDomDocument &node) = 0;
    virtual void GetGridColXml(const QString &mdSheetId, bool refresh, QDomDocument &node) = 0;
    virtual void GetDetailGridColXml(const QString &mdSheetId, bool refresh, QDomDocument &node) = 0;
    virtual void GetUserChildPg(const QString &mdSheetId, bool refresh, QDomDocument &node) = 0;
    virtual void GetEdFrmXml(const QString &mdSheetId, bool refresh, QDomDocument &node) = 0;
    virtual void GetRcGroupXml(const QString &mdSheetId, bool refresh, QDomDocument &node,
                               bool publicSet) = 0;
    virtual void GetUserPhrase(const QString &mdSheetId, bool refresh, QDomDocument &node) = 0;
    virtual void GetSysOption(bool refresh, QDomDocument &node) = 0;
    virtual void GetCustomerOption(bool refresh, QDomDocument &node) = 0;
    virtual TClientDataSet GetUsers(bool refresh) = 0;
    virtual TClientDataSet GetQueryUsers(bool refresh) = 0;
    virtual TClientDataSet GetOrgs(bool refresh) = 0;
    virtual TClientDataSet GetStorages(bool refresh) = 0;
    virtual TClientDataSet GetAreas(bool refresh) = 0;
    virtual TClientDataSet GetProvinces(bool refresh) = 0;
    virtual TClientDataSet GetCities(bool refresh) = 0;
    virtual const TModuleList &GetSellModules() = 0;
    virtual TClientDataSet GetMdSheetRlts(bool refresh) = 0;
    virtual TClientDataSet GetMdSheetRltsOf(const QString &mstMdId, bool refresh) = 0;
    virtual const TModuleList &GetPurchaseModules() = 0;
};
