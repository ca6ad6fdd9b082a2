/*
 * Builds a code text from the child nodes of a rule: constants, dates and serial numbers are
 * appended in document order. A serial number comes from a row of s_codenumber, which is advanced
 * in a transaction when the session has a database pool and by a guarded update through the
 * session's executor otherwise. Both ways share nextNumber, which decides between counting on and
 * restarting at 1. The current time comes from one replaceable clock, used for date parts and for
 * the restart test. A preview leaves the counters untouched.
 */
#include "uCodeRuleHd.h"

#include "IDBExec.h"
#include "IReservoir.h"
#include "mhCorehubLink.h"
#include "mhDataSet.h"
#include "mhFormat.h"
#include "umhInfo.h"
#include "umhUtils.h"

#include <QAtomicPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cmath>
#include <type_traits>

namespace
{

// Null until SetClock is called. It is atomic because codes can be issued on other threads while
// the clock is exchanged.
QAtomicPointer<std::remove_pointer_t<TCodeRuleHd::TClock>> clockFunc;

QDateTime now()
{
    // Loaded once into a local, so the pointer tested is the pointer called even if SetClock runs
    // in between.
    const TCodeRuleHd::TClock c = clockFunc.loadAcquire();
    return c ? c() : QDateTime::currentDateTime();
}

QDateTime readDateTime(const QVariant &v)
{
    // A driver may deliver the column as a date or as text. Text that cannot be parsed gives an
    // invalid date, which periodElapsed counts from day zero.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    return StrToDateTimeDef(v.toString(), QDateTime());
}

// Elapsed whole days, months or years as the run time counts them (months and years of average length);
// a counter never restarted dates from day zero.
bool periodElapsed(int clearType, const QDateTime &cleared, const QDateTime &at)
{
    // Any other clear type, including the default 0, never restarts by time; such a counter
    // restarts only when it passes Max.
    if (clearType < 1 || clearType > 3)
        return false;
    const QDateTime from = cleared.isValid() ? cleared : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    // This measures elapsed length, not calendar boundaries: a daily counter cleared at 18:00 is
    // due at 18:00 the next day, not at midnight. A monthly one after 30 days gives 30 / 30.4375 =
    // 0.98, so it goes on.
    const double days = double(from.msecsTo(at)) / 86400000.0;
    const double perPeriod = clearType == 1 ? 1.0 : clearType == 2 ? 30.4375 : 365.25;
    // The small addend lifts a quotient that rounding left just below a whole number. A clear date
    // in the future gives a negative result and no restart.
    return std::floor(days / perPeriod + 1e-9) > 0;
}

struct TCounter {
    qint64 Max;
    int ClearType;
};

// With Max 9999, last 41 gives 42 and last 9999 gives 1. The restart flag tells the caller to
// renew ClearDateTime as well; otherwise an elapsed period would restart the counter on each call.
qint64 nextNumber(const TCounter &c, qint64 last, const QDateTime &cleared, bool &restart)
{
    restart = last + 1 > c.Max || periodElapsed(c.ClearType, cleared, now());
    return (restart ? 0 : last) + 1;
}

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw TMhRegError(1, 2, q.lastError().text());
}

void runPrepared(QSqlQuery &q)
{
    if (!q.exec())
        throw TMhRegError(1, 2, q.lastError().text());
}

// Read and advance in one transaction on the thread's own connection: SQLite takes the write lock at
// BEGIN IMMEDIATE, MariaDB locks the counter row with FOR UPDATE. A missing counter row is created, so
// a rule without one does not hand out 1 for ever.
qint64 issueInTransaction(IReservoir &pool, const QString &guid, const TCounter &c)
{
    // Held until the function returns, so that BEGIN, the statements between and COMMIT all use
    // the same connection.
    TConnectionLock lock(pool);
    auto *conn = dynamic_cast<TAdoConnection *>(lock.Connection());
    if (!conn)
        throw TMhRegError(1, 2, QStringLiteral("数据库连接错误"));
    QSqlDatabase db = conn->Database();
    const bool sqlite = db.driverName() == QLatin1String("QSQLITE");
    // SQLite's 'now' is UTC; the localtime modifier makes the stamp comparable with the local time
    // that now() returns.
    const QString stamp = sqlite ? QStringLiteral("datetime('now','localtime')") : QStringLiteral("now()");
    QSqlQuery q(db);
    // Started outside the try block: if this fails, there is no transaction to roll back.
    run(q, sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("START TRANSACTION"));
    try {
        q.prepare(QStringLiteral("select CodeNumber, ClearDateTime from s_codenumber where NumberGuid = :g") +
                  (sqlite ? QString() : QStringLiteral(" for update")));
        q.bindValue(QStringLiteral(":g"), guid);
        runPrepared(q);
        const bool found = q.next();
        const qint64 last = found ? q.value(0).toLongLong() : 0;
        const QDateTime cleared = found ? readDateTime(q.value(1)) : QDateTime();
        // Ends the select before the same query object is prepared for writing; the row's values
        // have been copied out above.
        q.finish();
        bool restart = false;
        const qint64 number = nextNumber(c, last, cleared, restart);
        // Tested before restart, because a counter without a row may also count as elapsed. With
        // last at 0 the number is 1 either way.
        if (!found) {
            q.prepare("insert into s_codenumber (ID, NumberGuid, CodeNumber, ClearDateTime) "
                      "values (:id, :g, :n, " +
                      stamp + ")");
            q.bindValue(QStringLiteral(":id"), QUuid::createUuid().toString().toUpper());
        } else if (restart) {
            q.prepare("update s_codenumber set CodeNumber = :n, ClearDateTime = " + stamp +
                      " where NumberGuid = :g");
        } else {
            q.prepare(QStringLiteral("update s_codenumber set CodeNumber = :n where NumberGuid = :g"));
        }
        q.bindValue(QStringLiteral(":g"), guid);
        q.bindValue(QStringLiteral(":n"), number);
        runPrepared(q);
        run(q, QStringLiteral("COMMIT"));
        return number;
    } catch (...) {
        // A fresh query object is used, as q may be in a failed state. The result is ignored so
        // that the first error is the one that reaches the caller.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

// A session without its own database (the application server's) cannot hold a transaction open: the
// counter is advanced only from the value just read, and read again when another session was first.
qint64 issueThroughExecutor(const QString &guid, const TCounter &c)
{
    const std::shared_ptr<IDBExec> exec = SessionDbExec();
    // Each pass reads the row again, so a lost race costs one attempt; after 100 the call raises
    // instead of looping on.
    for (int attempt = 0; attempt < 100; ++attempt) {
        TSqlInfo read(
            QStringLiteral("select CodeNumber, ClearDateTime from s_codenumber where NumberGuid = :g"));
        read.GetParams()->Add(QStringLiteral(":g"), guid);
        QVariant data;
        exec->OpenQuery(read, data);
        TClientDataSet ds;
        ds.SetData(data);
        if (ds.IsEmpty())
            return 1; // no counter to advance
        const qint64 last = ds.AsInteger(QStringLiteral("CodeNumber"));
        bool restart = false;
        const qint64 number = nextNumber(c, last, readDateTime(ds.FieldValue("ClearDateTime")), restart);
        // If two sessions both read 41, the first update to 42 matches the row. The second finds
        // no row with 41 any more, changes nothing and goes round again with 42 as its start.
        TSqlInfo write(QStringLiteral("update s_codenumber set CodeNumber = :n") +
                       (restart ? QStringLiteral(", ClearDateTime = now()") : QString()) +
                       QStringLiteral(" where NumberGuid = :g and CodeNumber = :last"));
        write.GetParams()->Add(QStringLiteral(":n"), number);
        write.GetParams()->Add(QStringLiteral(":g"), guid);
        write.GetParams()->Add(QStringLiteral(":last"), last);
        if (exec->ExecSql(write) > 0)
            return number;
    }
    throw TMhRegError(1, 2, QStringLiteral("编号[%1]取号失败").arg(guid));
}

} // namespace

// A null clock brings back the system time.
void TCodeRuleHd::SetClock(TClock clock)
{
    clockFunc.storeRelease(clock);
}

// Parts of an unknown type add nothing. A constant "A-" followed by serial 7 of width 4 gives
// "A-0007". Outside a preview the serial is stored as soon as its part is reached, so an error in
// a later part does not give the number back.
void TCodeRuleHd::GetCode(const QDomElement &codeRuleNode, bool preview, QString &code)
{
    code.clear();
    for (QDomElement part = codeRuleNode.firstChildElement(); !part.isNull();
         part = part.nextSiblingElement()) {
        const QString type = part.attribute(QStringLiteral("CodeRlType"));
        if (type == QStringLiteral("常量")) {
            code += part.attribute(QStringLiteral("ConstValue"));
        } else if (type == QStringLiteral("流水号")) {
            QString serial;
            GetSerialNumber(part, preview, serial);
            code += serial;
        } else if (type == QStringLiteral("日期")) {
            code += FormatDateTime(part.attribute(QStringLiteral("DateMask")), now());
        }
    }
}

void TCodeRuleHd::GetSerialNumber(const QDomElement &partNode, bool preview, QString &text)
{
    // Eighteen digits are the most for which ten to that power still fits in qint64; width 0 or
    // less becomes 1.
    const int length = qBound(1, VarToIntDef(partNode.attribute(QStringLiteral("NumLength")), 4), 18);
    TCounter c;
    c.ClearType = VarToIntDef(partNode.attribute(QStringLiteral("NumClearType")), 0);
    c.Max = 1;
    // Width 4 gives 10000, less one is 9999, the largest number that fits.
    for (int i = 0; i < length; ++i)
        c.Max *= 10;
    c.Max -= 1;
    // A preview shows 1 in the rule's width, not the number that would be issued next.
    qint64 number = 1;
    if (!preview) {
        const QString guid = partNode.attribute(QStringLiteral("GuidStr"));
        std::shared_ptr<IReservoir> pool;
        RequireCorehubProc<void (*)(std::shared_ptr<IReservoir> &)>("ag_GetPool")(pool);
        // The transaction needs a database pool; a null pool or another kind goes through the
        // executor.
        number = pool && pool->GetPoolKind() == pkDatabase ? issueInTransaction(*pool, guid, c)
                                                           : issueThroughExecutor(guid, c);
    }
    text = QString::number(number).rightJustified(length, QLatin1Char('0'));
}
