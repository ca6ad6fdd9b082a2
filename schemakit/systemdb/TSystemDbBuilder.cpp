#include "TSystemDbBuilder.h"

#include "IDBExec.h"
#include "TDbHdBase.h"
#include "TMdSheet.h"
#include "TSchemakit.h"
#include "TSystemDbDefinition.h"
#include "mhDataSet.h"
#include "mhOpenDataSet.h"
#include "mhPassword.h"
#include "schemakit.h"
#include "uDbIdentifier.h"
#include "uTableXml.h"
#include "umhInfo.h"
#include "umhNudInfo.h"
#include "umhScramble.h"
#include "umhUtils.h"

#include <QHash>
#include <QLockFile>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace
{

Q_LOGGING_CATEGORY(lcSystemDb, "mh.schemakit", QtWarningMsg)

quint8 handlerKind(const IReservoir &pool)
{
    switch (pool.GetDBType()) {
    case dbtLocal:
        return 1;
    case dbtMySql:
        return 2;
    default:
        throw TMhRegError(1, 2, QStringLiteral("数据库类型[%1]不能建立系统数据库").arg(pool.GetDBType()));
    }
}

// Columns of a second definition of a table (two sheets on one table) join the first one's.
void mergeColumns(QDomDocument &into, const QDomDocument &from)
{
    QSet<QString> have;
    for (QDomElement c = TableXmlSection(into, QStringLiteral("Columns")).firstChildElement(); !c.isNull();
         c = c.nextSiblingElement())
        have.insert(c.tagName().toLower());
    for (QDomElement c = TableXmlSection(from, QStringLiteral("Columns")).firstChildElement(); !c.isNull();
         c = c.nextSiblingElement()) {
        if (!have.contains(c.tagName().toLower()))
            TableXmlSection(into, QStringLiteral("Columns")).appendChild(into.importNode(c, true));
    }
}

} // namespace

TSystemDbBuilder::TSystemDbBuilder(std::shared_ptr<IReservoir> pool) : m_pool(pool)
{
    if (!pool)
        throw TMhRegError(1, 2, QStringLiteral("没有连接池"));
    const quint8 kind = handlerKind(*pool);
    m_hd = NewDbHd(kind, std::move(pool));
    m_hd->GetDbExec(m_exec);
}

TSystemDbBuilder::~TSystemDbBuilder() = default;

namespace
{

// Held while one program builds: a second one waits and then finds the tables made. MariaDB keeps a
// named lock per database on the session; a SQLite file gets a lock file beside it.
class TBuildLock
{
public:
    explicit TBuildLock(IReservoir &pool) : m_connection(pool)
    {
        auto *conn = dynamic_cast<TAdoConnection *>(m_connection.Connection());
        if (!conn)
            throw TMhRegError(1, 2, QStringLiteral("连接池没有提供数据库连接"));
        m_db = conn->Database();
        if (m_db.driverName() == QLatin1String("QSQLITE")) {
            const QUrl url(m_db.databaseName());
            const QString path = url.isLocalFile() ? url.toLocalFile() : m_db.databaseName();
            m_file = std::make_unique<QLockFile>(path + QStringLiteral(".build.lock"));
            if (!m_file->tryLock(WaitMs))
                throw TMhRegError(1, 2, QStringLiteral("数据库[%1]正由另一个程序建立，请稍后再试").arg(path));
            return;
        }
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SELECT GET_LOCK(CONCAT('mh_systemdb.', DATABASE()), %1)")
                        .arg(WaitMs / 1000)) ||
            !q.next() || q.value(0).toInt() != 1)
            throw TMhRegError(
                1, 2, QStringLiteral("数据库正由另一个程序建立，请稍后再试：%1").arg(q.lastError().text()));
        m_named = true;
    }

    ~TBuildLock()
    {
        if (m_named && m_db.isOpen())
            QSqlQuery(m_db).exec(QStringLiteral("SELECT RELEASE_LOCK(CONCAT('mh_systemdb.', DATABASE()))"));
    }

    TBuildLock(const TBuildLock &) = delete;
    TBuildLock &operator=(const TBuildLock &) = delete;

private:
    static constexpr int WaitMs = 300000;
    // Keeps this thread's connection, so the named lock's session lasts the whole build.
    TConnectionLock m_connection;
    QSqlDatabase m_db;
    bool m_named = false;
    std::unique_ptr<QLockFile> m_file;
};

} // namespace

void TSystemDbBuilder::Ensure(const QString &adminPassword)
{
    const TBuildLock lock(*m_pool);
    const TSystemDbDefinition definition;
    m_tables.clear();
    for (const QString &name : m_hd->GetTableNames())
        m_tables.insert(name.toLower());
    refuseForeignDatabase(definition);
    for (const QDomDocument &xml : definition.SystemTables())
        ensureTable(xml);
    ensureSheetTables(definition);
    writeRows(definition, adminPassword, storedVersion());
}

// Another program's database would get the system's tables written among its own.
void TSystemDbBuilder::refuseForeignDatabase(const TSystemDbDefinition &definition) const
{
    if (m_tables.isEmpty())
        return;
    for (const QDomDocument &xml : definition.SystemTables()) {
        if (m_tables.contains(xml.documentElement().tagName().toLower()))
            return;
    }
    throw TMhRegError(
        1, 2,
        QStringLiteral("数据库中有%1个数据表，但没有本系统的数据表：它不是本系统的数据库，未作任何改动")
            .arg(m_tables.size()));
}

// A built-in sheet that the database holds already is the definition of its table, as the designer may
// have changed it; the compiled-in one serves a sheet the database lacks.
void TSystemDbBuilder::ensureSheetTables(const TSystemDbDefinition &definition)
{
    TClientDataSet stored =
        m_hd->OpenSql(QStringLiteral("SELECT ID, DtName, Caption, FrameXml FROM s_mdsheet"));
    QList<QDomDocument> tables;
    QHash<QString, qsizetype> byName;
    auto add = [&tables, &byName](const QDomDocument &xml) {
        const QString key = xml.documentElement().tagName().toLower();
        if (byName.contains(key)) {
            mergeColumns(tables[byName.value(key)], xml);
        } else {
            byName.insert(key, tables.size());
            tables.append(xml);
        }
    };
    for (const TBuiltinSheet &s : definition.Sheets().Sheets()) {
        std::unique_ptr<TMdSheet> loaded;
        const TMdSheet *sheet = s.Sheet.get();
        if (stored.Locate(QStringLiteral("ID"), sheet->ID, loCaseInsensitive) &&
            !stored.AsString(QStringLiteral("FrameXml")).isEmpty()) {
            // A damaged stored sheet must not keep the program from starting; its table then keeps at
            // least the built-in columns.
            try {
                loaded = std::make_unique<TMdSheet>(sheet->ID, stored.AsString(QStringLiteral("DtName")),
                                                    stored.AsString(QStringLiteral("Caption")),
                                                    stored.AsString(QStringLiteral("FrameXml")));
                sheet = loaded.get();
            } catch (const TMhRegError &e) {
                qCWarning(lcSystemDb).noquote() << e.Message();
            }
        }
        QDomDocument xml = TSchemakit::TableXmlOfSheet(*sheet);
        // A login name names one user: the login reads the first row of that name.
        if (sheet->GetDtName().compare(QLatin1String("s_user"), Qt::CaseInsensitive) == 0)
            AddTableKeyNode(xml, false, QStringLiteral("LoginName"), QStringLiteral("LoginName"), 1);
        add(xml);
        if (sheet->GetIsMultiRltObj())
            add(TSystemDbDefinition::MultiRltTableXml(sheet->GetDtName()));
    }
    for (const QDomDocument &xml : tables) {
        ensureTable(xml);
        ensureStatistics(xml.documentElement().tagName());
    }
}

// A large table made by an earlier build, or filled by an import, gets the planner's statistics once.
// Without them the program still works, only slower: a failure is a warning, never a failed start.
void TSystemDbBuilder::ensureStatistics(const QString &table)
{
    try {
        if (!m_hd->EnsureStatistics(table))
            qCWarning(lcSystemDb).noquote() << "no statistics for" << table << ":" << m_hd->LastError();
    } catch (const TMhRegError &e) {
        qCWarning(lcSystemDb).noquote() << "no statistics for" << table << ":" << e.Message();
    }
}

void TSystemDbBuilder::ensureTable(const QDomDocument &xml)
{
    const QString table = xml.documentElement().tagName();
    if (!m_tables.contains(table.toLower())) {
        if (!m_hd->CreateTable(xml))
            throw TMhRegError(302, 2, QStringLiteral("数据表[%1]创建失败：%2").arg(table, m_hd->LastError()));
        qCDebug(lcSystemDb) << "created table" << table;
        m_tables.insert(table.toLower());
        return;
    }
    const QSet<QString> columns = columnsOf(table);
    for (QDomElement c = TableXmlSection(xml, QStringLiteral("Columns")).firstChildElement(); !c.isNull();
         c = c.nextSiblingElement()) {
        if (columns.contains(c.tagName().toLower()))
            continue;
        TDTFieldInfoBase field(table, VarToIntDef(c.attribute(QStringLiteral("Size")), 0),
                               VarToIntDef(c.attribute(QStringLiteral("DataType")), 0), c.tagName());
        // The rows already there take the default; a column without one can only be added nullable.
        const QString def = c.attribute(QStringLiteral("DefaultValue"));
        if (VarToIntDef(c.attribute(QStringLiteral("IsNotNull")), 0) == 1 && !def.isEmpty()) {
            field.NotNull = 1;
            field.DefaultValue = def;
        }
        if (!m_hd->AddColumn(field))
            throw TMhRegError(
                302, 2,
                QStringLiteral("数据表[%1]添加字段[%2]失败：%3").arg(table, c.tagName(), m_hd->LastError()));
        qCDebug(lcSystemDb) << "added column" << table << c.tagName();
    }
    ensureIndexes(xml);
}

// A database made by an earlier build gets the keys its tables lack. A key the rows already break (two
// rows with the values of a unique key) is left out with a warning: the program must still start. An
// earlier build's index that a wanted one now starts with (the owner's index before it carried the
// record identifier) is dropped once the wanted one is there: the longer one serves every lookup it
// served, and each index left over costs every write.
void TSystemDbBuilder::ensureIndexes(const QDomDocument &xml)
{
    const QString table = xml.documentElement().tagName();
    const QDomDocument current = m_hd->CurrentTableXml(table);
    const auto fieldsOf = [](const QDomElement &k) {
        return SplitFieldNames(k.attribute(QStringLiteral("FieldNames"))).join(u',').toLower();
    };
    QSet<QString> present;
    for (const char *section : {"Primarykeys", "Indexes"}) {
        for (QDomElement k = TableXmlSection(current, QString::fromLatin1(section)).firstChildElement();
             !k.isNull(); k = k.nextSiblingElement())
            present.insert(fieldsOf(k));
    }
    QSet<QString> wanted;
    QStringList standing;
    for (QDomElement k = TableXmlSection(xml, QStringLiteral("Indexes")).firstChildElement(); !k.isNull();
         k = k.nextSiblingElement()) {
        const QStringList fields = SplitFieldNames(k.attribute(QStringLiteral("FieldNames")));
        if (fields.isEmpty())
            continue;
        const QString key = fields.join(u',').toLower();
        wanted.insert(key);
        if (present.contains(key)) {
            standing.append(key);
            continue;
        }
        const bool unique = VarToIntDef(k.attribute(QStringLiteral("Unique")), 0) == 1;
        if (m_hd->AddIndex(table, fields, unique)) {
            qCDebug(lcSystemDb) << "added index" << table << fields;
            standing.append(key);
        } else {
            qCWarning(lcSystemDb).noquote()
                << "index" << fields.join(u',') << "of" << table << "not added:" << m_hd->LastError();
        }
    }
    for (QDomElement k = TableXmlSection(current, QStringLiteral("Indexes")).firstChildElement(); !k.isNull();
         k = k.nextSiblingElement()) {
        const QString key = fieldsOf(k);
        if (VarToIntDef(k.attribute(QStringLiteral("Unique")), 0) == 1 || wanted.contains(key))
            continue;
        const bool covered = std::any_of(standing.cbegin(), standing.cend(), [&key](const QString &s) {
            return s.startsWith(key + u',');
        });
        if (!covered)
            continue;
        if (m_hd->DropIndex(table, k.tagName()))
            qCDebug(lcSystemDb) << "dropped index" << table << k.tagName();
        else
            qCWarning(lcSystemDb).noquote()
                << "index" << k.tagName() << "of" << table << "not dropped:" << m_hd->LastError();
    }
}

QSet<QString> TSystemDbBuilder::columnsOf(const QString &table)
{
    const TClientDataSet ds =
        m_hd->OpenSql(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(m_hd->QuoteName(table)));
    QSet<QString> names;
    for (int i = 0; i < ds.FieldCount(); ++i)
        names.insert(ds.FieldDef(i).Name.toLower());
    return names;
}

int TSystemDbBuilder::storedVersion()
{
    const TClientDataSet ds =
        OpenDataSet(*m_exec, QStringLiteral("SELECT XmlStm FROM s_sysconfig WHERE Name = :Name"),
                    {{QStringLiteral(":Name"), QString::fromLatin1(TSystemDbDefinition::VersionName)}});
    if (ds.IsEmpty())
        return 0;
    QDomDocument stamp;
    LoadXmlFromScrambled(ds.AsString(QStringLiteral("XmlStm")), stamp);
    return TSystemDbDefinition::VersionOf(stamp);
}

bool TSystemDbBuilder::rowExists(const TBuiltinRow &row)
{
    const TClientDataSet ds =
        OpenDataSet(*m_exec,
                    QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE %2 = :K")
                        .arg(m_hd->QuoteName(row.Table), m_hd->QuoteName(row.KeyColumn)),
                    {{QStringLiteral(":K"), row.KeyValue}});
    return ds.FieldValue(0).toLongLong() > 0;
}

namespace
{

TSqlInfo *insertSql(const TDbHdBase &hd, const TBuiltinRow &row)
{
    QStringList columns;
    QStringList params;
    auto *s = new TSqlInfo;
    for (qsizetype i = 0; i < row.Values.size(); ++i) {
        const QString param = QStringLiteral(":P%1").arg(i);
        columns.append(hd.QuoteName(row.Values.at(i).first));
        params.append(param);
        s->GetParams()->Add(param, row.Values.at(i).second);
    }
    s->SetSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(hd.QuoteName(row.Table), columns.join(u','), params.join(u',')));
    return s;
}

} // namespace

// Rows are written only while the database's definition is older than this one: rows an administrator
// removed on purpose do not come back at the next start. All rows and the new stamp are one transaction.
void TSystemDbBuilder::writeRows(const TSystemDbDefinition &definition, const QString &adminPassword,
                                 int storedVersion)
{
    if (storedVersion >= TSystemDbDefinition::Version)
        return;
    const QDateTime now = m_exec->GetServerTime();
    TSqlInfoList list;
    QStringList newSheets;
    for (TBuiltinRow row : definition.Rows(now)) {
        if (rowExists(row))
            continue;
        if (row.Table == QStringLiteral("s_mdsheet"))
            newSheets.append(row.KeyValue.toString());
        if (row.Table == QStringLiteral("s_user") &&
            row.KeyValue.toString() == QLatin1String(TSystemDbDefinition::AdminUserID))
            row.Values.append({QStringLiteral("Pwd"), PwdStoredForm(adminPassword)});
        list.Add(insertSql(*m_hd, row));
    }
    // The counters of a rule the designer has changed since belong to that rule.
    for (const QString &id : newSheets) {
        for (const TBuiltinRow &row :
             TSystemDbDefinition::CounterRows(*definition.Sheets().Find(id)->Sheet, now)) {
            if (!rowExists(row))
                list.Add(insertSql(*m_hd, row));
        }
    }

    const QString stampName = QString::fromLatin1(TSystemDbDefinition::VersionName);
    auto *drop = new TSqlInfo(QStringLiteral("DELETE FROM s_sysconfig WHERE Name = :Name"));
    drop->GetParams()->Add(QStringLiteral(":Name"), stampName);
    list.Add(drop);
    TBuiltinRow stamp;
    stamp.Table = QStringLiteral("s_sysconfig");
    stamp.Values = {
        {QStringLiteral("ID"), TBuiltinSheets::StableGuid(QStringLiteral("s_sysconfig/") + stampName)},
        {QStringLiteral("Name"), stampName},
        {QStringLiteral("XmlStm"),
         SaveXmlToScrambled(TSystemDbDefinition::VersionXml(TSystemDbDefinition::Version))}};
    list.Add(insertSql(*m_hd, stamp));
    m_exec->ExecTransaction(list);
    qCDebug(lcSystemDb) << "wrote" << list.Count() << "built-in statements";
}
