#pragma once

#include "ISessionServices.h"

class TCorehub;

// corehub's session as the libraries below it see it; registered while a session is up. Every call reads
// the global object afresh, so an ended session raises 11003 as the exports do.
class THubServices : public ISessionServices
{
public:
    explicit THubServices(TCorehub &hub) : m_hub(hub) {}

    std::shared_ptr<IDBExec> DbExec() override;
    std::shared_ptr<IReservoir> Pool() override;
    std::shared_ptr<IReservoir> CreateReservoir(quint8 loginType) override;
    std::shared_ptr<IAppCache> AppCache() override;
    int DBType() override;
    int LoginType() override;
    int PageRowCount() override;
    TUserInfo &CurrUser() override;
    const QByteArray &SystemModules() override;
    QDomElement ModuleXmlNd(const QString &mdSheetId) override;
    TIniFile &AppIni() override;
    QObject *MainWindow() override;
    void ShowNotice(const QDomDocument &msg, QObject *owner) override;

private:
    TCorehub &m_hub;
};
