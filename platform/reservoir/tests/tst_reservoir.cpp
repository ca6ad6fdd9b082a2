/*
 * Exercises the database pool through IReservoir on real connections. The PoolTest cases run once
 * for each engine listed at INSTANTIATE_TEST_SUITE_P, with the fixture supplying that engine's
 * template; the plain tests cover refusals that come before any connection is made and a session
 * killed on the MariaDB server. databaseOf and scalar look behind the interface, so the cases can
 * ask the session itself how it was set up and whether it still answers.
 */
#include "tstPoolBackends.h"
#include "umhInfo.h"

#include <QSqlError>
#include <QSqlQuery>
#include <thread>

namespace
{

// A null or a connection of another kind gives a default QSqlDatabase, which is not open, so a
// check fails instead of the test crashing.
QSqlDatabase databaseOf(TCustomConnection *conn)
{
    auto *ado = dynamic_cast<TAdoConnection *>(conn);
    return ado ? ado->Database() : QSqlDatabase();
}

// A failure, or a statement without a row, comes back as text starting with "<failed": a
// comparison then shows the driver's message, and a test that expects failure can look for the
// prefix.
QString scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return "<failed: " + q.lastError().text() + ">";
    return q.value(0).toString();
}

} // namespace

class PoolTest : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override { MHTEST_BACKEND_TEMPLATE(GetParam(), tmpl); }

    TConnectionTemplate tmpl;
};

TEST_P(PoolTest, FirstLockOpensAPreparedSession)
{
    const std::shared_ptr<IReservoir> pool = newPool(tmpl, dbTypeOf(GetParam()));
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->GetPoolKind(), pkDatabase);
    const TConnectionLock lock(*pool);
    const QSqlDatabase db = databaseOf(lock.Connection());
    ASSERT_TRUE(db.isOpen());

    // The SQLite pairs cover the connect options and the function registration, the MariaDB ones
    // both statements of the session setup. instr gives 0 for a mode that is absent, so the first
    // comparison yields 1 only without ONLY_FULL_GROUP_BY.
    const QList<std::pair<QString, QString>> checks =
        GetParam() == TBackend::Sqlite
            ? QList<std::pair<QString, QString>>{{"PRAGMA busy_timeout", "5000"},
                                                 {"select to_days('2007-10-07')", "733321"}}
            : QList<std::pair<QString, QString>>{
                  {"select instr(@@session.sql_mode, 'ONLY_FULL_GROUP_BY') = 0", "1"},
                  {"select instr(@@session.sql_mode, 'NO_BACKSLASH_ESCAPES') > 0", "1"},
                  {"select instr(@@session.sql_mode, 'STRICT_TRANS_TABLES') > 0", "1"},
                  {"select @@session.character_set_connection", "utf8mb4"}};
    for (const auto &[sql, expected] : checks)
        EXPECT_EQ(scalar(db, sql), expected) << sql.toStdString();
}

TEST_P(PoolTest, EachThreadHasItsOwnConnectionUntilItEnds)
{
    std::shared_ptr<IReservoir> pool = newPool(tmpl, dbTypeOf(GetParam()));
    ASSERT_TRUE(pool);
    TCustomConnection *mine = pool->LockConnection();
    // The second lock nests on the same connection, so it takes two unlocks to end the use; the
    // connection stays open and can still be asked for its name.
    EXPECT_EQ(pool->LockConnection(), mine);
    pool->UnlockConnection(mine);
    pool->UnlockConnection(mine);
    const QString myName = databaseOf(mine).connectionName();

    TCustomConnection *theirs = nullptr;
    QString theirName;
    QString theirAnswer;
    std::thread worker([&] {
        const TConnectionLock lock(*pool);
        theirs = lock.Connection();
        theirName = databaseOf(theirs).connectionName();
        theirAnswer = scalar(databaseOf(theirs), "select 40 + 2");
    });
    // The worker's thread-local destructor, which closes its connection, has run by the time join
    // returns, so the name must be gone below.
    worker.join();

    // Only the addresses are compared: the object behind theirs was deleted with its thread.
    EXPECT_NE(theirs, mine);
    EXPECT_NE(theirName, myName);
    EXPECT_EQ(theirAnswer, "42");
    EXPECT_FALSE(QSqlDatabase::connectionNames().contains(theirName));
    EXPECT_TRUE(QSqlDatabase::connectionNames().contains(myName));
    // This is the last strong reference, as the thread's own list holds weak ones, so the pool is
    // destroyed here and drops this thread's connection.
    pool.reset();
    EXPECT_FALSE(QSqlDatabase::connectionNames().contains(myName));
}

TEST_P(PoolTest, RefusedConnectionRaisesAfterTheHandler)
{
    TConnectionTemplate bad = tmpl;
    // SQLite is refused for a missing file, MariaDB for its login.
    if (GetParam() == TBackend::Sqlite) {
        bad.DataSource = mhhome::homePath("data/Missing.db");
    } else {
        bad.UserID = "mh_no_such_user";
        bad.Password = "wrong";
    }
    const std::shared_ptr<IReservoir> pool = newPool(bad, dbTypeOf(GetParam()));
    ASSERT_TRUE(pool);
    QStringList heard;
    pool->SetOnError([&](const QString &text) { heard.append(text); });
    try {
        pool->LockConnection();
        FAIL() << "the connection opened";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 1);
        // ASSERT, not EXPECT: first() on an empty list below would be invalid. The count also
        // shows that the handler is told once per failure.
        ASSERT_EQ(heard.size(), 1);
        EXPECT_EQ(e.Message(), heard.first());
        EXPECT_FALSE(heard.first().isEmpty());
    }
    // A missing stand-alone database is not created empty behind the caller's back.
    EXPECT_FALSE(QFile::exists(mhhome::homePath("data/Missing.db")));
}

INSTANTIATE_TEST_SUITE_P(Engines, PoolTest, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);

TEST(Pool, RefusesConnectionsUntilActiveAndForUnknownDrivers)
{
    TConnectionTemplate t = sqliteTemplate();
    std::shared_ptr<IReservoir> pool = newPool(t, dbtLocal);
    ASSERT_TRUE(pool);
    pool->SetActive(false);
    EXPECT_THROW(pool->LockConnection(), TMhRegError);

    t.Provider = "QODBC";
    pool->SetConnectionTemplate(t);
    // Active again, so the second refusal comes from the provider check and not from the inactive
    // pool.
    pool->SetActive(true);
    EXPECT_THROW(pool->LockConnection(), TMhRegError);
}

TEST(MariaPool, AConnectionTheServerDroppedIsOpenedAnewOnlyAtAnOuterLock)
{
    mhtest::ServerInfo info;
    MHTEST_REQUIRE_SERVER("mariadb", info);
    TConnectionTemplate t = mariaTemplate(info);
    // With 0 every outer lock on a connection used before tests that it is alive, without the test
    // having to wait.
    t.IdleCheckMs = 0;
    const std::shared_ptr<IReservoir> pool = newPool(t, dbtMySql);
    ASSERT_TRUE(pool);
    QString first;
    {
        const TConnectionLock outer(*pool);
        first = scalar(databaseOf(outer.Connection()), "select connection_id()");
        ASSERT_TRUE(mhtest::killMariaSession(first.toLongLong()));
        // The outer lock may be inside a transaction, so a nested one must not switch sessions under it.
        const TConnectionLock inner(*pool);
        // The failed query shows that the nested lock handed out the killed session as it was.
        EXPECT_TRUE(scalar(databaseOf(inner.Connection()), "select 1").startsWith("<failed"));
    }
    // Both locks above have ended, so this one is an outer lock again: the alive check fails and
    // the connection is reopened.
    const TConnectionLock again(*pool);
    const QSqlDatabase db = databaseOf(again.Connection());
    const QString second = scalar(db, "select connection_id()");
    EXPECT_FALSE(second.startsWith("<failed"));
    EXPECT_NE(second, first);
    // The new session must have gone through the setup again, not merely have been reconnected.
    EXPECT_EQ(scalar(db, "select instr(@@session.sql_mode, 'NO_BACKSLASH_ESCAPES') > 0"), "1");
}
