#pragma once

// The registered session seen through a few changes of the test's: the user's modules, the login type.
// Everything else goes to the session underneath; the destructor registers that session again.

#include "ISessionServices.h"

#include <QDomDocument>
#include <QSet>
#include <optional>

class TSessionOverlay : public ISessionServices
{
public:
    explicit TSessionOverlay(std::shared_ptr<ISessionServices> under) : m_under(std::move(under)) {}

    // When set, the user has a module for exactly these sheet ids (upper case): his own, or a new one of
    // MdID 1.
    std::optional<QSet<QString>> Modules;
    // When set, the login type the libraries see.
    std::optional<int> Login;
    // When set, the executor the libraries use.
    std::shared_ptr<IDBExec> Exec;

    std::shared_ptr<IDBExec> DbExec() override { return Exec ? Exec : m_under->DbExec(); }
    std::shared_ptr<IReservoir> Pool() override { return m_under->Pool(); }
    std::shared_ptr<IReservoir> CreateReservoir(quint8 t) override { return m_under->CreateReservoir(t); }
    std::shared_ptr<IAppCache> AppCache() override { return m_under->AppCache(); }
    int DBType() override { return m_under->DBType(); }
    int LoginType() override { return Login ? *Login : m_under->LoginType(); }
    int PageRowCount() override { return m_under->PageRowCount(); }
    TUserInfo &CurrUser() override { return m_under->CurrUser(); }
    const QByteArray &SystemModules() override { return m_under->SystemModules(); }
    QDomElement ModuleXmlNd(const QString &mdSheetId) override
    {
        if (!Modules)
            return m_under->ModuleXmlNd(mdSheetId);
        if (!Modules->contains(mdSheetId.toUpper()))
            return QDomElement();
        // The user's own module where he has one, so rights are asked of it.
        const QDomElement own = m_under->ModuleXmlNd(mdSheetId);
        if (!own.isNull())
            return own;
        QDomElement e = m_doc.createElement(QStringLiteral("Module"));
        e.setAttribute(QStringLiteral("MDSheetID"), mdSheetId);
        e.setAttribute(QStringLiteral("MdID"), 1);
        return e;
    }
    TIniFile &AppIni() override { return m_under->AppIni(); }
    QObject *MainWindow() override { return m_under->MainWindow(); }
    void ShowNotice(const QDomDocument &msg, QObject *owner) override { m_under->ShowNotice(msg, owner); }

    std::shared_ptr<ISessionServices> Under() const { return m_under; }

private:
    std::shared_ptr<ISessionServices> m_under;
    QDomDocument m_doc;
};

// Registers an overlay over the current session for one scope.
class TOverlayScope
{
public:
    TOverlayScope() : Overlay(std::make_shared<TSessionOverlay>(SessionServices()))
    {
        SetSessionServices(Overlay);
    }
    ~TOverlayScope() { SetSessionServices(Overlay->Under()); }
    TOverlayScope(const TOverlayScope &) = delete;
    TOverlayScope &operator=(const TOverlayScope &) = delete;

    std::shared_ptr<TSessionOverlay> Overlay;
};
