#include "uCodeRuleHd.h"

#include "IDBExec.h"
#include "IReservoir.h"
#include "ISessionServices.h"
#include "TDbEngine.h"
#include "TTransactionGuard.h"
#include "mhDataSet.h"
#include "mhFormat.h"
#include "mhOpenDataSet.h"
#include "umhInfo.h"
#include "umhUtils.h"

#include <QAtomicPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <optional>
#include <type_traits>

namespace
{

QAtomicPointer<std::remove_pointer_t<TCodeRuleHd::TClock>> clockFunc;

QDateTime now()
{
    const TCodeRuleHd::TClock c = clockFunc.loadAcquire();
    return c ? c() : QDateTime::currentDateTime();
}

QDateTime readDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    return StrToDateTimeDef(v.toString(), QDateTime());
}

// Elapsed whole days, months or years as the run time counts them (months and years of average length);
// a counter never restarted dates from day zero.
bool periodElapsed(int clearType, const QDateTime &cleared, const QDateTime &at)
{
    if (clearType < 1 || clearType > 3)
        return false;
    const QDateTime from = cleared.isValid() ? cleared : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    const double days = double(from.msecsTo(at)) / 86400000.0;
    const double perPeriod = clearType == 1 ? 1.0 : clearType == 2 ? 30.4375 : 365.25;
    return std::floor(days / perPeriod + 1e-9) > 0;
}

struct TCounter {
    qint64 Max;
    int ClearType;
};

qint64 nextNumber(const TCounter &c, qint64 last, const QDateTime &cleared, bool &restart)
{
    restart = last + 1 > c.Max || periodElapsed(c.ClearType, cleared, now());
    return (restart ? 0 : last) + 1;
}

void runPrepared(QSqlQuery &q)
{
    if (!q.exec())
        throw TMhRegError(1, 2, q.lastError().text());
}

// The counter row of one serial part: keyed by the part's GuidStr (also its ID, as the rule editor
// writes it) and tied to its rule, so that saving the rule replaces it.
struct TCounterKey {
    QString Guid;
    QString RuleGuid;
};

// Read and advance in one transaction on the thread's own connection: SQLite takes the write lock when
// the transaction begins, MariaDB locks the counter row as it is read. Nothing when there is no row.
std::optional<qint64> advanceInTransaction(const QSqlDatabase &db, const TDbEngine &engine,
                                           const TCounterKey &key, const TCounter &c)
{
    // Another program that held the file past the busy timeout: nothing has run, so begin again.
    std::optional<TTransactionGuard> transaction;
    for (int attempt = 1; !transaction; ++attempt) {
        try {
            transaction.emplace(db, engine);
        } catch (const TTransactionBusy &) {
            if (attempt >= 3)
                throw;
        }
    }
    QSqlQuery q(db);
    q.prepare("select CodeNumber, ClearDateTime from s_codenumber where NumberGuid = :g" +
              engine.LockRowsSql());
    q.bindValue(QStringLiteral(":g"), key.Guid);
    runPrepared(q);
    if (!q.next())
        return std::nullopt;
    const qint64 last = q.value(0).toLongLong();
    const QDateTime cleared = readDateTime(q.value(1));
    q.finish();
    bool restart = false;
    const qint64 number = nextNumber(c, last, cleared, restart);
    q.prepare(QStringLiteral("update s_codenumber set CodeNumber = :n") +
              (restart ? QStringLiteral(", ClearDateTime = now()") : QString()) +
              QStringLiteral(" where NumberGuid = :g"));
    q.bindValue(QStringLiteral(":g"), key.Guid);
    q.bindValue(QStringLiteral(":n"), number);
    runPrepared(q);
    q.finish();
    transaction->Commit();
    return number;
}

// A missing counter row is created, so a rule without one does not hand out 1 for ever. It is created
// outside the read: first callers that all miss the row would otherwise hold only a gap lock (MariaDB)
// and fail on each other's insert. The unique ID lets one insert win; the others ignore theirs.
qint64 issueInTransaction(IReservoir &pool, const TCounterKey &key, const TCounter &c)
{
    TConnectionLock lock(pool);
    auto *conn = dynamic_cast<TAdoConnection *>(lock.Connection());
    if (!conn)
        throw TMhRegError(1, 2, QStringLiteral("数据库连接错误"));
    const QSqlDatabase db = conn->Database();
    const TDbEngine &engine = TDbEngine::Of(db);
    if (const std::optional<qint64> number = advanceInTransaction(db, engine, key, c))
        return *number;
    QSqlQuery q(db);
    q.prepare(engine.InsertIgnoreSql() +
              " into s_codenumber (ID, NumberGuid, CodeRuleGuid, CodeNumber, ClearDateTime) "
              "values (:id, :g, :r, 0, now())");
    q.bindValue(QStringLiteral(":id"), key.Guid);
    q.bindValue(QStringLiteral(":g"), key.Guid);
    q.bindValue(QStringLiteral(":r"), key.RuleGuid);
    runPrepared(q);
    q.finish();
    if (const std::optional<qint64> number = advanceInTransaction(db, engine, key, c))
        return *number;
    throw TMhRegError(1, 2, QStringLiteral("编号[%1]取号失败").arg(key.Guid));
}

// A session without its own database (the application server's) cannot hold a transaction open: the
// counter is advanced only from the value and restart time just read, and read again when another
// session was first. The restart time matters: a series restarted meanwhile can reach the same number.
qint64 issueThroughExecutor(const TCounterKey &key, const TCounter &c)
{
    const QString &guid = key.Guid;
    const std::shared_ptr<IDBExec> exec = SessionServices()->DbExec();
    bool created = false;
    QString refused; // why the database refused the counter row, when it did
    for (int attempt = 0; attempt < 100; ++attempt) {
        TSqlInfo read(
            QStringLiteral("select CodeNumber, ClearDateTime from s_codenumber where NumberGuid = :g"));
        read.GetParams()->Add(QStringLiteral(":g"), guid);
        const TClientDataSet ds = OpenDataSet(*exec, read);
        if (ds.IsEmpty()) {
            // Made as the local path makes it; when another session's insert wins, its row is read next.
            if (created)
                throw TMhRegError(302, 2,
                                  refused.isEmpty() ? QStringLiteral("编号[%1]取号失败").arg(guid) : refused);
            created = true;
            TSqlInfo insert(QStringLiteral("insert into s_codenumber (ID, NumberGuid, CodeRuleGuid, CodeNumber, "
                                           "ClearDateTime) values (:id, :g, :r, 0, now())"));
            insert.GetParams()->Add(QStringLiteral(":id"), guid);
            insert.GetParams()->Add(QStringLiteral(":g"), guid);
            insert.GetParams()->Add(QStringLiteral(":r"), key.RuleGuid);
            try {
                exec->ExecSql(insert);
            } catch (const TMhRegError &e) {
                if (e.Code() != 302)
                    throw;
                refused = e.Message();
            }
            continue;
        }
        const qint64 last = ds.AsInteger(QStringLiteral("CodeNumber"));
        const QVariant cleared = ds.FieldValue("ClearDateTime");
        bool restart = false;
        const qint64 number = nextNumber(c, last, readDateTime(cleared), restart);
        TSqlInfo write(QStringLiteral("update s_codenumber set CodeNumber = :n") +
                       (restart ? QStringLiteral(", ClearDateTime = now()") : QString()) +
                       QStringLiteral(" where NumberGuid = :g and CodeNumber = :last and (ClearDateTime = "
                                      ":cleared or (ClearDateTime is null and :cleared is null))"));
        write.GetParams()->Add(QStringLiteral(":n"), number);
        write.GetParams()->Add(QStringLiteral(":g"), guid);
        write.GetParams()->Add(QStringLiteral(":last"), last);
        write.GetParams()->Add(QStringLiteral(":cleared"), cleared);
        if (exec->ExecSql(write) > 0)
            return number;
    }
    throw TMhRegError(1, 2, QStringLiteral("编号[%1]取号失败").arg(guid));
}

} // namespace

void TCodeRuleHd::SetClock(TClock clock)
{
    clockFunc.storeRelease(clock);
}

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
    const int length = qBound(1, VarToIntDef(partNode.attribute(QStringLiteral("NumLength")), 4), 18);
    TCounter c;
    c.ClearType = VarToIntDef(partNode.attribute(QStringLiteral("NumClearType")), 0);
    c.Max = 1;
    for (int i = 0; i < length; ++i)
        c.Max *= 10;
    c.Max -= 1;
    qint64 number = 1;
    if (!preview) {
        const TCounterKey key{partNode.attribute(QStringLiteral("GuidStr")),
                              partNode.parentNode().toElement().attribute(QStringLiteral("GuidStr"))};
        const std::shared_ptr<IReservoir> pool = SessionServices()->Pool();
        number = pool && pool->GetPoolKind() == pkDatabase ? issueInTransaction(*pool, key, c)
                                                           : issueThroughExecutor(key, c);
    }
    text = QString::number(number).rightJustified(length, QLatin1Char('0'));
}
