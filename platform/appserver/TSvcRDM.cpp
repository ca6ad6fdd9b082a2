/*
 * Turns one CBOR request of a network client into a reply: the method name picks a handler, the
 * handler checks the session and works on the database, and its result or the exception it raises
 * is packed for the way back. Some handlers find the session key among their own arguments and
 * check it themselves; the others are reached through one common check and receive the session as
 * a parameter. A login works out the user's role and stores it with the session, and later
 * statements run on the database account of that role. Two thread-local values link the layers:
 * the peer goes in to the login, and whether a live session was shown comes back out.
 */
#include "TSvcRDM.h"

#include "TUserInfo.h"
#include "corehub.h"
#include "mhDataSet.h"
#include "mhFormat.h"
#include "mhWire.h"
#include "synclib.h"
#include "umhInfo.h"
#include "umhScramble.h"
#include "umhMailSecret.h"
#include "uRuleHandler.h"

#include <QDomDocument>
#include <QLoggingCategory>
#include <stdexcept>

// The category is defined in main.cpp with warnings as its default level, so the debug and info
// lines here appear just when logging rules switch them on.
Q_DECLARE_LOGGING_CATEGORY(lcAppServer)

namespace
{

// Message numbers of the client's string table.
constexpr int ErrWrongLogin = 11105;
constexpr int ErrAlreadyLoggedIn = 11103;
constexpr int ErrTooManyFailures = 11106;
constexpr int ErrNoRight = 11107;

// The designer's right: module 205 (system administration), operation 251.
constexpr int DesignModule = 205;
constexpr int DesignOperation = 251;
constexpr int ErrSessionExpired = 204;

// The provider's command text starts with the session key, which has this length.
constexpr int KeyLength = 64;

constexpr char SchedulerProviderName[] = "Fc84IEQ7Q31IX62577018K65K859201R5Y";

QString text(const QCborArray &a, qsizetype i)
{
    const QCborValue v = a.at(i);
    if (!v.isString())
        throw TMhRegError(904, 2, QStringLiteral("参数%1不是文本").arg(i + 1));
    return v.toString();
}

// An executor on the server session's own database, whatever the caller's role. A null result is
// turned into an error here, so callers can use the pointer straight away.
std::shared_ptr<IDBExec> serverExec()
{
    std::shared_ptr<IDBExec> e;
    ag_DbExec(e);
    if (!e)
        throw TMhRegError(1, 2, QStringLiteral("服务器数据库未连接"));
    return e;
}

// A provider's parameters come as [[name without colon, value]].
void addProviderParams(TSqlInfo &sql, const QCborValue &params)
{
    // toArray gives an empty array for anything that is not an array, so absent or null parameters
    // mean a statement without parameters, not an error.
    for (const QCborValue &item : params.toArray()) {
        const QCborArray p = item.toArray();
        // An item that is no array has size 0 after toArray and is refused here too.
        if (p.size() != 2 || !p.at(0).isString())
            throw TMhRegError(904, 2, QStringLiteral("数据集参数格式错误"));
        // The colon is put back here: ["N", "Admin"] becomes the parameter :N with the value
        // Admin.
        sql.GetParams()->Add(QLatin1Char(':') + p.at(0).toString(), mhwire::ToVariant(p.at(1)));
    }
}

// A result that already is a CBOR value goes out untouched; any other form is loaded into a
// dataset first and encoded from there.
QCborValue packetOf(const QVariant &data)
{
    if (data.metaType() == QMetaType::fromType<QCborValue>())
        return data.value<QCborValue>();
    TClientDataSet ds;
    ds.SetData(data);
    return ds.ToCbor();
}

} // namespace

namespace
{
// Whether the request being served on this thread showed a live session; every connection has a thread of
// its own.
thread_local bool t_liveSession = false;
// The client's address for the request in progress, which login passes to the guard. Being
// thread-local, it cannot be mixed up between connections served at the same time.
thread_local QString t_peer;
} // namespace

QCborMap TSvcRDM::Dispatch(const QCborMap &request, const QString &peer, bool &liveSession)
{
    // A connection's thread serves one request after another, so the flag must be cleared first;
    // otherwise a request with a dead key would inherit the result of the one before it.
    t_liveSession = false;
    t_peer = peer;
    const QCborMap reply = dispatch(request);
    // Read after dispatch has turned exceptions into replies, so a request with a live key counts
    // as live even when its statement failed.
    liveSession = t_liveSession;
    return reply;
}

QCborMap TSvcRDM::dispatch(const QCborMap &request)
{
    const QString method = request.value(QStringLiteral("m")).toString();
    const QCborArray a = request.value(QStringLiteral("a")).toArray();
    QCborArray outs;
    try {
        QCborValue r;
        // The methods compared up to the scheduler's provider ignore the request's "k": Login has
        // no session yet, and the others carry the key in their arguments or at the head of the
        // command text.
        if (method == QLatin1String("Login")) {
            r = login(a, outs);
        } else if (method == QLatin1String("Logout")) {
            r = logout(a);
        } else if (method == QLatin1String("ChangePwd")) {
            r = changePwd(a);
        } else if (method == QLatin1String("RefashUsCtr")) {
            r = refashUsCtr(a);
        } else if (method == QLatin1String("GetDBTBStruct")) {
            r = getDBTBStruct(a);
        } else if (method == QLatin1String("SynRcToSvc")) {
            r = synRcToSvc(a);
        } else if (method == QLatin1String("rdDSPPublic")) {
            r = publicProvider(a);
        } else if (method == QLatin1String(SchedulerProviderName)) {
            r = schedulerProvider(a);
        } else {
            // The key is checked before the method name is looked at, so an unknown method with a
            // dead key is answered with 204 and not with "unknown method".
            const TSessionTable::TSession s = requireSession(request.value(QStringLiteral("k")).toString());
            if (method == QLatin1String("OpenQuery"))
                r = openQuery(s, a);
            else if (method == QLatin1String("ExecSql"))
                r = execSql(s, a);
            else if (method == QLatin1String("ExecTransaction"))
                r = execTransaction(s, a);
            else if (method == QLatin1String("GetServerTime"))
                r = getServerTime();
            else if (method == QLatin1String("SealSecret"))
                r = SealHomeMailSecret(text(a, 0));
            else if (method == QLatin1String("OpenSecret"))
                r = OpenHomeMailSecret(text(a, 0));
            else
                throw TMhRegError(1, 2, QStringLiteral("未知的服务方法[%1]").arg(method));
        }
        // Code 0 marks success. Login is the one handler that puts something into outs.
        return mhwire::Reply(r, outs, 0, QString());
    } catch (const TMhRegError &e) {
        // An error whose own code is 0 is sent as 1, because a reply with code 0 would read as
        // success.
        qCDebug(lcAppServer).noquote() << method << "refused:" << e.Code();
        return mhwire::Reply(QCborValue(), {}, e.Code() == 0 ? 1 : e.Code(), e.Message());
    } catch (const std::exception &e) {
        qCWarning(lcAppServer).noquote() << method << "failed:" << e.what();
        return mhwire::Reply(QCborValue(), {}, 1, QString::fromUtf8(e.what()));
    }
}

// Looks the key up and refreshes it in one step, and marks the request as live. The session is
// returned as a copy, so the caller keeps its user and role to the end of the request even if
// another thread closes the session meanwhile.
TSessionTable::TSession TSvcRDM::requireSession(const QString &key)
{
    std::optional<TSessionTable::TSession> s = m_sessions.Touch(key);
    if (!s)
        throw TMhRegError(ErrSessionExpired, 2, QStringLiteral("用户身份验证过期，请重新登录！"));
    t_liveSession = true;
    return *s;
}

// Login(LoginName, Pwd, var Key): the key comes in as the client token and goes back as the session key.
QCborValue TSvcRDM::login(const QCborArray &a, QCborArray &outs)
{
    const QString loginName = text(a, 0);
    const QString pwd = text(a, 1);
    // The token is tested first, so a call without one reaches neither the guard nor the database.
    // It gets the same code and text as a wrong password.
    if (!mhwire::IsClientToken(text(a, 2)))
        throw TMhRegError(ErrWrongLogin, 2, QStringLiteral("错误的用户名或密码"));
    // Asked before the password is checked, so a refused name or peer costs no password check.
    if (!m_loginGuard.Admits(loginName, t_peer))
        throw TMhRegError(ErrTooManyFailures, 2, QStringLiteral("登录失败次数过多，请稍后再试"));
    TUserInfo user;
    bool accepted = false;
    {
        // The slot is held just for this block. It is given back before the outcome is recorded
        // and the session opened, so the next waiting login is not held up by those steps.
        const TLoginGuard::TSlot slot(m_loginGuard);
        accepted = ag_SvcIdalLogin(loginName, pwd, user) == 1;
    }
    if (!accepted) {
        m_loginGuard.Failed(loginName, t_peer);
        throw TMhRegError(ErrWrongLogin, 2, QStringLiteral("错误的用户名或密码"));
    }
    // Recorded before the session is opened: a right password counts as a success even when the
    // login is then refused because the user is already logged in.
    m_loginGuard.Succeeded(loginName);
    // The last argument asks for a single session per user and is the reverse of the MultilLogin
    // setting. An empty key is the answer when that rule refuses the login.
    const QString key = m_sessions.Open(user.ID, user.LoginName, roleOf(user), !m_multiLogin);
    if (key.isEmpty())
        throw TMhRegError(ErrAlreadyLoggedIn, 2, QStringLiteral("此用户名已登录，系统不允许重复登录！"));
    outs.append(key);
    // Login does not pass through requireSession, so it sets the flag itself.
    t_liveSession = true;
    qCInfo(lcAppServer).noquote() << "session opened for user" << user.ID;
    return true;
}

// Tested from the highest role down. A superuser needs no rule check, and without a module
// document nobody else rises above the plain role.
TDbAccounts::TRole TSvcRDM::roleOf(const TUserInfo &user)
{
    if (user.SuperUser)
        return TDbAccounts::rlAdmin;
    const QByteArray *modules = ag_SysMdStrm();
    if (modules && TRuleHandler::ForUser(user, *modules)->VerifyOpCtr(DesignModule, DesignOperation))
        return TDbAccounts::rlDesigner;
    return TDbAccounts::rlPlain;
}

void TSvcRDM::requireDesigner(const TSessionTable::TSession &s)
{
    // Just the plain role is turned away, so administrators pass as well as designers.
    if (s.Role == TDbAccounts::rlPlain)
        throw TMhRegError(ErrNoRight, 2, QStringLiteral("用户没有足够权限使用本功能"));
}

QCborValue TSvcRDM::logout(const QCborArray &a)
{
    const QString key = text(a, 0);
    // Checked before closing, so logging out with a dead key is answered with 204 instead of 1.
    requireSession(key);
    m_sessions.Close(key);
    return 1;
}

// ChangePwd(OldPwd, NewPwd, UserKey): the session names the user.
QCborValue TSvcRDM::changePwd(const QCborArray &a)
{
    // The user's ID comes from the session and not from the arguments, so a caller can change no
    // password but that of the user logged in. A dead key is refused before a slot is taken.
    const QString userId = requireSession(text(a, 2)).UserID;
    // Checking the old password draws on the same limited slots as a login.
    const TLoginGuard::TSlot slot(m_loginGuard);
    return ag_SvcIdalChangePwe(text(a, 0), text(a, 1), userId);
}

// A refresh of an unknown or expired key answers that the session is gone.
QCborValue TSvcRDM::refashUsCtr(const QCborArray &a)
{
    // Touch is called directly because requireSession would raise 204. Here a dead key is an
    // ordinary answer, false with code 0, and the live flag becomes false with it.
    t_liveSession = m_sessions.Touch(text(a, 0)).has_value();
    return t_liveSession;
}

// GetDBTBStruct(TableName, UserKey): the table-structure document, scrambled; empty when there is no table.
QCborValue TSvcRDM::getDBTBStruct(const QCborArray &a)
{
    requireSession(text(a, 1));
    QDomDocument xml;
    // The document stays null for a table that does not exist, which the return below turns into
    // an empty text.
    cf_CreateDBTBxml(xml, text(a, 0));
    return xml.isNull() ? QString() : SaveXmlToScrambled(xml);
}

// SynRcToSvc(TableName, Data, UserKey).
QCborValue TSvcRDM::synRcToSvc(const QCborArray &a)
{
    // Session first, then role, then the write: a dead key gives 204, and a live plain session
    // gives 11107.
    requireDesigner(requireSession(text(a, 2)));
    return cf_SynRcToSvc(text(a, 0), QVariant::fromValue(a.at(1)));
}

QCborValue TSvcRDM::openQuery(const TSessionTable::TSession &s, const QCborArray &a)
{
    TSqlInfo sql;
    mhwire::SqlInfoFromCbor(a.at(0), sql);
    QVariant data;
    m_accounts.Exec(s.Role)->OpenQuery(sql, data);
    return packetOf(data);
}

// A schema change gives new tables and columns their grants before it is answered.
QCborValue TSvcRDM::execSql(const TSessionTable::TSession &s, const QCborArray &a)
{
    TSqlInfo sql;
    mhwire::SqlInfoFromCbor(a.at(0), sql);
    // A failing statement raises here, so grants are refreshed after a schema change that went
    // through and not otherwise.
    const int rows = m_accounts.Exec(s.Role)->ExecSql(sql);
    if (s.Role != TDbAccounts::rlPlain && IsSchemaStatement(sql.GetSql()))
        m_accounts.RefreshGrants();
    return rows;
}

QCborValue TSvcRDM::execTransaction(const TSessionTable::TSession &s, const QCborArray &a)
{
    TSqlInfoList list;
    mhwire::SqlListFromCbor(a.at(0), list);
    const int result = m_accounts.Exec(s.Role)->ExecTransaction(list);
    bool schema = false;
    // One schema statement anywhere in the list is enough, and the grants are then refreshed once
    // for the whole transaction.
    for (int i = 0; i < list.Count(); ++i)
        schema = schema || IsSchemaStatement(list.GetItem(i)->GetSql());
    if (s.Role != TDbAccounts::rlPlain && schema)
        m_accounts.RefreshGrants();
    return result;
}

QCborValue TSvcRDM::getServerTime()
{
    return DateTimeToSqlText(serverExec()->GetServerTime());
}

// rdDSPPublic(CommandText, Params): the command text is the session key followed by the select; the
// parameters come as [[name without colon, value]].
QCborValue TSvcRDM::publicProvider(const QCborArray &a)
{
    const QString command = text(a, 0);
    // The first 64 characters are the key and the rest is the select. A shorter text is taken
    // whole as the key, matches no session and is refused.
    const TSessionTable::TSession s = requireSession(command.left(KeyLength));
    TSqlInfo sql(command.mid(KeyLength));
    addProviderParams(sql, a.at(1));
    QVariant data;
    m_accounts.Exec(s.Role)->OpenQuery(sql, data);
    return packetOf(data);
}

namespace
{

// The event columns the scheduler's storage maps; a change may name no other.
const QStringList EventColumns{
    QStringLiteral("ID"),           QStringLiteral("Caption"),         QStringLiteral("Type"),
    QStringLiteral("Start"),        QStringLiteral("Finish"),          QStringLiteral("LabelColor"),
    QStringLiteral("Location"),     QStringLiteral("Message"),         QStringLiteral("Options"),
    QStringLiteral("ParentID"),     QStringLiteral("RecurrenceInfo"),  QStringLiteral("ReminderDate"),
    QStringLiteral("ReminderMinutes"), QStringLiteral("ResourceID"),   QStringLiteral("State"),
    QStringLiteral("ActualStart"),  QStringLiteral("ActualFinish")};

// Declared noreturn so that eventColumn may end with this call without returning a value.
[[noreturn]] void badChange(const QString &what)
{
    throw TMhRegError(904, 2, QStringLiteral("日程修改无效：%1").arg(what));
}

// The column as the event table spells it, or a refusal.
QString eventColumn(const QString &name)
{
    // A client's "caption" comes back as "Caption". Column names are joined into the SQL text,
    // where a parameter cannot stand, so what gets there must be the spelling of this list and not
    // the client's.
    for (const QString &c : EventColumns) {
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    badChange(QStringLiteral("没有字段[%1]").arg(name));
}

} // namespace

// Fc84IEQ7Q31IX62577018K65K859201R5Y(CommandText, Params[, Changes]): the scheduler's events. The
// changes of the client dataset are applied first, in one transaction, to the user's own events only:
// [{k: "i" | "u" | "d", v: {column: value}}], each naming its event's ID. The answer is the command's rows.
QCborValue TSvcRDM::schedulerProvider(const QCborArray &a)
{
    const QString command = text(a, 0);
    const TSessionTable::TSession s = requireSession(command.left(KeyLength));
    // One executor serves the ownership checks, the transaction and the final query, all under the
    // session's role.
    const std::shared_ptr<IDBExec> exec = m_accounts.Exec(s.Role);
    // Without a third argument, or with one that is no array, the call is a plain query.
    const QCborArray changes = a.size() > 2 ? a.at(2).toArray() : QCborArray();
    if (!changes.isEmpty()) {
        TSqlInfoList list;
        QStringList touched;
        for (const QCborValue &item : changes) {
            const QString kind = item[QStringLiteral("k")].toString();
            const QCborMap values = item[QStringLiteral("v")].toMap();
            QStringList columns;
            QVariant id;
            auto *sql = new TSqlInfo;
            // Handed to the list before it is filled, because a refusal further down throws and
            // would otherwise leave the statement to this raw pointer alone.
            list.Add(sql);
            for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
                const QString column = eventColumn(it.key().toString());
                const QVariant value = mhwire::ToVariant(it.value());
                // The ID is kept apart from the other columns: it says which event is meant and
                // must not become part of an update's set list.
                if (column == QLatin1String("ID"))
                    id = value;
                else if (column == QLatin1String("ResourceID") &&
                         value.toString().compare(s.UserID, Qt::CaseInsensitive) != 0)
                    badChange(QStringLiteral("只能修改自己的日程"));
                else
                    columns << column;
                if (column != QLatin1String("ResourceID"))
                    sql->GetParams()->Add(QLatin1Char(':') + column, value);
            }
            // Covers both a missing ID and a null or empty one.
            if (id.toString().isEmpty())
                badChange(QStringLiteral("没有日程编号"));
            // The owner is bound from the session. An insert stores it as ResourceID, while
            // updates and deletes use it in their where clause.
            sql->GetParams()->Add(QStringLiteral(":Owner"), s.UserID);
            if (kind == QLatin1String("i")) {
                QStringList names{QStringLiteral("ID"), QStringLiteral("ResourceID")};
                QStringList marks{QStringLiteral(":ID"), QStringLiteral(":Owner")};
                for (const QString &c : columns) {
                    names << c;
                    marks << QLatin1Char(':') + c;
                }
                // A change with ID and Caption gives "(ID,ResourceID,Caption) values
                // (:ID,:Owner,:Caption)".
                sql->SetSql(QStringLiteral("insert into s_schedulerevents (%1) values (%2)")
                                .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
                // A new event has no stored owner to compare, so its ID is not added to the
                // touched ones.
                continue;
            }
            touched << id.toString();
            if (kind == QLatin1String("d")) {
                sql->SetSql(QStringLiteral("delete from s_schedulerevents where ID = :ID and ResourceID = :Owner"));
            } else if (kind == QLatin1String("u") && !columns.isEmpty()) {
                QStringList sets;
                for (const QString &c : columns)
                    sets << QStringLiteral("%1 = :%1").arg(c);
                sql->SetSql(QStringLiteral("update s_schedulerevents set %1 where ID = :ID and ResourceID = :Owner")
                                .arg(sets.join(QLatin1Char(','))));
            } else {
                // An update that names nothing but its ID ends here as well, since it would have
                // an empty set list.
                badChange(QStringLiteral("未知的修改类型[%1]").arg(kind));
            }
        }
        // Another user's event is refused, not skipped.
        for (const QString &id : touched) {
            TSqlInfo owner(QStringLiteral("select ResourceID from s_schedulerevents where ID = :ID"));
            owner.GetParams()->Add(QStringLiteral(":ID"), id);
            QVariant data;
            exec->OpenQuery(owner, data);
            TClientDataSet ds;
            ds.SetData(data);
            // An ID that is not in the table passes this test; its update or delete then matches
            // no row.
            if (ds.RecordCount() > 0 && ds.RowValue(0, 0).toString().compare(s.UserID, Qt::CaseInsensitive) != 0)
                badChange(QStringLiteral("只能修改自己的日程"));
        }
        // Nothing is written before this point, so a refusal of any single change leaves the
        // events as they were.
        exec->ExecTransaction(list);
    }
    // Runs after the transaction, so the rows returned already show the changes.
    TSqlInfo sql(command.mid(KeyLength));
    addProviderParams(sql, a.at(1));
    QVariant data;
    exec->OpenQuery(sql, data);
    return packetOf(data);
}
