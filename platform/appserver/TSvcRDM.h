#pragma once

#include "TDbAccounts.h"
#include "TLoginGuard.h"
#include "TSessionTable.h"

#include <QCborArray>
#include <QCborMap>
#include <QString>

class TUserInfo;

// The remote data module "MhSvc.SvcRDM": the server methods over the server session's database. Every
// method but Login needs a live session key; the session key is the argument UserKey where the method has
// one, otherwise the request's key (the provider takes it from the head of its command text). Dispatch is
// called from the threads of several connections at once.
class TSvcRDM
{
public:
    TSvcRDM(TDbAccounts &accounts, qint64 sessionExpiryMs, bool multiLogin, const TLoginGuard::TLimits &loginLimits)
        : m_accounts(accounts), m_sessions(sessionExpiryMs), m_multiLogin(multiLogin), m_loginGuard(loginLimits)
    {
    }

    // One request {m, k, a} from the client at Peer to its reply {r, o, e, x}. LiveSession becomes true
    // when the request showed a live session key (a login included).
    QCborMap Dispatch(const QCborMap &request, const QString &peer, bool &liveSession);
    // Whether a key names a live session (the file store's log-in), which it refreshes.
    bool SessionLive(const QString &key) { return m_sessions.Touch(key).has_value(); }

private:
    QCborMap dispatch(const QCborMap &request);
    QCborValue login(const QCborArray &a, QCborArray &outs);
    QCborValue logout(const QCborArray &a);
    QCborValue changePwd(const QCborArray &a);
    QCborValue refashUsCtr(const QCborArray &a);
    QCborValue getDBTBStruct(const QCborArray &a);
    QCborValue synRcToSvc(const QCborArray &a);
    QCborValue openQuery(const TSessionTable::TSession &s, const QCborArray &a);
    QCborValue execSql(const TSessionTable::TSession &s, const QCborArray &a);
    QCborValue execTransaction(const TSessionTable::TSession &s, const QCborArray &a);
    QCborValue getServerTime();
    QCborValue publicProvider(const QCborArray &a);
    QCborValue schedulerProvider(const QCborArray &a);

    TSessionTable::TSession requireSession(const QString &key);
    // Replacing tables and changing the schema are for designers and administrators.
    static void requireDesigner(const TSessionTable::TSession &s);
    static TDbAccounts::TRole roleOf(const TUserInfo &user);

    TDbAccounts &m_accounts;
    TSessionTable m_sessions;
    const bool m_multiLogin;
    TLoginGuard m_loginGuard;
};
