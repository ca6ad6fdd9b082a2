/*
 * Gives each session role a MySQL account and a connection pool of its own, with rights granted by
 * statements that run on the server's own executor. Prepare must come first: it settles the
 * database and host names, makes the three accounts with their pools and grants their rights. Exec
 * then hands out executors from the pool that fits a role. RefreshGrants repeats the data grants
 * table by table; Prepare ends with it, and it is needed again after a schema change.
 */
#include "TDbAccounts.h"

#include "IDBExec.h"
#include "IReservoir.h"
#include "TIniFile.h"
#include "corehub.h"
#include "mhDataSet.h"
#include "tablegate.h"
#include "umhInfo.h"

#include <QMutex>
#include <QRegularExpression>
#include <sodium.h>

MH_EXTERN_C void CreateAdoPool(std::shared_ptr<IReservoir> &pool);

namespace
{

// The columns of s_user that only administrators may read.
const QStringList SecretUserColumns{QStringLiteral("pwd"), QStringLiteral("superuser")};

// One grant refresh at a time, so two designers' changes do not interleave their statements.
QMutex grantMutex;

std::shared_ptr<IDBExec> serverExec()
{
    std::shared_ptr<IDBExec> e;
    ag_DbExec(e);
    if (!e)
        throw TMhRegError(1, 2, QStringLiteral("服务器数据库未连接"));
    return e;
}

TClientDataSet query(const QString &text, const QString &value = QString())
{
    TSqlInfo sql(text);
    // The value is bound to :V only when it is not null, so a text without :V is run by leaving
    // the argument out.
    if (!value.isNull())
        sql.GetParams()->Add(QStringLiteral(":V"), value);
    QVariant data;
    serverExec()->OpenQuery(sql, data);
    TClientDataSet ds;
    ds.SetData(data);
    return ds;
}

// The text is sent as it stands, without parameters, so callers check names with isIdentifier and
// put other values through quoted first.
void run(const QString &statement)
{
    serverExec()->ExecSql(TSqlInfo(statement));
}

// Names go between backticks unescaped, so one that holds a backtick must fail here.
bool isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return re.match(name).hasMatch();
}

QString quoted(const QString &text)
{
    // A quote inside the text is doubled: it's becomes 'it''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString randomPassword()
{
    // 24 random bytes become 48 hexadecimal digits, none of which quoted has to change.
    unsigned char bytes[24];
    randombytes_buf(bytes, sizeof bytes);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());
}

} // namespace

bool IsSchemaStatement(const QString &sql)
{
    // Leading blanks and case do not matter, but the word must end there: "  Alter table t"
    // matches, "created" does not.
    static const QRegularExpression first(QStringLiteral("^\\s*(create|alter|drop|rename|truncate)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return first.match(sql).hasMatch();
}

void TDbAccounts::Prepare()
{
    const TIniFile &ini = *ag_AppIni();
    m_database = ini.ReadString("DataBase", "DbName", "mhm5");
    if (!isIdentifier(m_database))
        throw TMhRegError(904, 2, QStringLiteral("数据库名[%1]无效").arg(m_database));
    // The accounts are for the address the server reaches the database from.
    const TClientDataSet me = query(QStringLiteral("select substring_index(user(), '@', -1) as H"));
    m_host = me.RowValue(0, 0).toString();
    create(m_plain, QStringLiteral("mhp_"));
    create(m_designer, QStringLiteral("mhd_"));
    create(m_admin, QStringLiteral("mha_"));
    run(QStringLiteral("grant all privileges on `%1`.* to %2@%3")
            .arg(m_database, quoted(m_admin.User), quoted(m_host)));
    // Only schema rights are given on the whole database; a data grant at that level would open
    // s_user too, so those come table by table from RefreshGrants.
    run(QStringLiteral("grant create, alter, drop, index on `%1`.* to %2@%3")
            .arg(m_database, quoted(m_designer.User), quoted(m_host)));
    // Has to follow the create calls, which revoke whatever the accounts held.
    RefreshGrants();
}

void TDbAccounts::create(TAccount &account, const QString &prefix)
{
    account.User = prefix + m_database;
    account.Password = randomPassword();
    const QString who = quoted(account.User) + QLatin1Char('@') + quoted(m_host);
    run(QStringLiteral("create user if not exists %1 identified by %2").arg(who, quoted(account.Password)));
    // An account left from an earlier start keeps its old password through the create above, so
    // the new one is set here.
    run(QStringLiteral("alter user %1 identified by %2").arg(who, quoted(account.Password)));
    // What an earlier start granted is not taken on trust.
    run(QStringLiteral("revoke all privileges, grant option from %1").arg(who));

    const TIniFile &ini = *ag_AppIni();
    TConnectionTemplate conn;
    conn.Provider = QStringLiteral("QMYSQL");
    conn.DataSource = ini.ReadString("DataBase", "DbHost", "127.0.0.1");
    conn.Port = ini.ReadInteger("DataBase", "DbPort", 3306);
    conn.UserID = account.User;
    conn.Password = account.Password;
    conn.DefaultDatabase = m_database;
    CreateAdoPool(account.Pool);
    account.Pool->SetDBType(dbtMySql);
    account.Pool->SetConnectionTemplate(conn);
    account.Pool->SetActive(true);
}

void TDbAccounts::grantData(const TAccount &account)
{
    const QString who = quoted(account.User) + QLatin1Char('@') + quoted(m_host);
    const TClientDataSet tables = query(
        QStringLiteral("select TABLE_NAME from information_schema.TABLES where TABLE_SCHEMA = :V"), m_database);
    for (int r = 0; r < tables.RecordCount(); ++r) {
        const QString table = tables.RowValue(r, 0).toString();
        if (!isIdentifier(table))
            continue;
        if (table.compare(QLatin1String("s_user"), Qt::CaseInsensitive) != 0) {
            run(QStringLiteral("grant select, insert, update, delete on `%1`.`%2` to %3")
                    .arg(m_database, table, who));
            continue;
        }
        const TClientDataSet columns =
            query(QStringLiteral("select COLUMN_NAME from information_schema.COLUMNS where TABLE_SCHEMA = :V "
                                 "and TABLE_NAME = 's_user'"),
                  m_database);
        QStringList open;
        for (int c = 0; c < columns.RecordCount(); ++c) {
            const QString column = columns.RowValue(c, 0).toString();
            // With the columns id, pwd and name, the list holds id and name.
            if (isIdentifier(column) && !SecretUserColumns.contains(column.toLower()))
                open << QLatin1Char('`') + column + QLatin1Char('`');
        }
        // An empty column list is not valid SQL, so the statement is then left out.
        if (!open.isEmpty())
            run(QStringLiteral("grant select (%1) on `%2`.`%3` to %4").arg(open.join(QLatin1Char(',')), m_database,
                                                                            table, who));
    }
}

void TDbAccounts::RefreshGrants()
{
    QMutexLocker lock(&grantMutex);
    // The administrators' account needs no turn here: its grant on the whole database covers new
    // tables.
    grantData(m_plain);
    grantData(m_designer);
}

std::shared_ptr<IDBExec> TDbAccounts::Exec(TRole role) const
{
    // A role that is neither administrator nor designer falls to the plain account. The pools
    // exist only after Prepare.
    const TAccount &account = role == rlAdmin ? m_admin : role == rlDesigner ? m_designer : m_plain;
    std::shared_ptr<IDBExec> e;
    dh_GetLocalDBExec(e, account.Pool);
    if (!e)
        throw TMhRegError(1, 2, QStringLiteral("服务器数据库未连接"));
    return e;
}
