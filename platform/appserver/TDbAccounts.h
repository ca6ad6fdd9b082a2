#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class IDBExec;
class IReservoir;

// What a session may do to the database is what the database account it runs on may do. The server keeps
// its full account for logins and its own work and makes three accounts of the one database for the
// statements sessions send: administrators may do anything in the database, designers may also change
// the schema, everybody else may read and write data. Neither of the last two may read s_user's password
// or rights columns or write s_user; none may touch files or other databases. The accounts get new
// random passwords at every start, which are kept nowhere.
class TDbAccounts
{
public:
    enum TRole { rlPlain, rlDesigner, rlAdmin };

    // Creates or renews the accounts through the server session's executor; raises when it cannot.
    void Prepare();
    // An executor on the role's account, for the calling thread.
    std::shared_ptr<IDBExec> Exec(TRole role) const;
    // After a schema change: new tables and columns get the data grants.
    void RefreshGrants();

private:
    struct TAccount {
        QString User;
        QString Password;
        std::shared_ptr<IReservoir> Pool;
    };

    void create(TAccount &account, const QString &prefix);
    void grantData(const TAccount &account);

    QString m_database;
    QString m_host;
    TAccount m_plain;
    TAccount m_designer;
    TAccount m_admin;
};

// Whether a statement changes the schema (its first word), so the grants are renewed after it.
bool IsSchemaStatement(const QString &sql);
