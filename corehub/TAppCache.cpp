/*
 * Holds sheets, settings documents, lookup tables and module lists in memory and reads them from
 * the database through the session executor when they are first asked for. Callers reach it
 * through TAppCacheDeputy, which passes each call to the single TAppCache. XML getters go through
 * cachedXml or option, most table getters through dataSet, and the module lists through modules.
 * Stored data does not say which user or database it came from, so TCorehub calls Clear when a
 * session is initialised and again at login.
 */
#include "TAppCache.h"

#include "TCorehub.h"
#include "TMdSheet.h"
#include "mhOpenDataSet.h"
#include "umhGlobalRoutines.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QStringList>

namespace
{

QString keyOf(const QString &mdSheetId)
{
    return mdSheetId.toLower();
}

// The first column of the first row as text; nullopt without a row.
std::optional<QString> firstText(TSqlInfo &sql)
{
    // Needs an initialised session: SessionExec throws when there is no executor. A row with empty
    // text gives an empty string, not nullopt, so callers can tell it from a missing row.
    const TClientDataSet ds = OpenDataSet(*TCorehub::Instance().SessionExec(), sql);
    if (ds.IsEmpty() || ds.FieldCount() == 0)
        return std::nullopt;
    // ds is const, so the cursor is moved on a copy.
    TClientDataSet first(ds);
    first.First();
    return first.FieldValue(0).toString();
}

// Turns scrambled text into a document. A TMhRegError is thrown again with a message saying that
// the settings content is bad; other exceptions pass through unchanged.
QDomDocument scrambledXml(const QString &text)
{
    QDomDocument doc;
    try {
        LoadXmlFromScrambled(text, doc);
    } catch (const TMhRegError &e) {
        throw TMhRegError(1, 2, QStringLiteral("设置内容不是有效的XML：%1").arg(e.Message()));
    }
    return doc;
}

// "'a','b'" as the separate IDs.
QStringList quotedIds(const QString &list)
{
    QStringList ids;
    for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = item.trimmed();
        // Cuts off the first and last character without looking at them: "'a', 'b'" splits into
        // "'a'" and " 'b'", which become a and b. An item shorter than two characters becomes an
        // empty ID and is not dropped.
        ids.append(trimmed.size() >= 2 ? trimmed.mid(1, trimmed.size() - 2) : QString());
    }
    return ids;
}

} // namespace

TAppCache &TAppCache::Instance()
{
    // Never freed: the sheets handed out stay valid while the process winds down.
    static TAppCache *const cache = new TAppCache;
    return *cache;
}

// Nothing is read here; each store fills again at its next use.
void TAppCache::Clear()
{
    // GetMdSheet hands out raw pointers, so the sheets move to m_retiredSheets instead of being
    // destroyed. Nothing in this class empties that list.
    for (const auto &sheet : std::as_const(m_sheets))
        m_retiredSheets.push_back(sheet);
    m_sheets.clear();
    // A new XML store must be added to this list, or it would keep the last user's documents after
    // a login.
    for (TXmlStore *store : {&m_userGridColFmts, &m_gridColXmls, &m_detailGridColXmls, &m_userChildPgs,
                             &m_edFrmXmls, &m_rcGroupXmls, &m_userPhrases})
        store->clear();
    m_sysOption.reset();
    m_customerOption.reset();
    // An invalid QVariant is the mark for "not read yet" that dataSet and GetQueryUsers test.
    for (QVariant *held :
         {&m_users, &m_queryUsers, &m_orgs, &m_storages, &m_areas, &m_provinces, &m_cities, &m_mdSheetRlts})
        *held = QVariant();
}

// The cache keeps ownership of the returned sheet; callers must not delete it.
TMdSheet *TAppCache::GetMdSheet(const QString &mdSheetId, bool refresh)
{
    if (refresh) {
        // Callers may still hold sheets of the old list: they stay alive.
        for (const auto &sheet : std::as_const(m_sheets))
            m_retiredSheets.push_back(sheet);
        // A refresh drops all sheets, not just the one asked for, so the others are loaded again
        // on their next use too.
        m_sheets.clear();
    }
    const QString key = keyOf(mdSheetId);
    const auto found = m_sheets.constFind(key);
    if (found != m_sheets.constEnd())
        return found->get();
    std::shared_ptr<TMdSheet> sheet(LoadMdSheet(mdSheetId).release());
    // Reached only when loading succeeded; after an exception the next call tries again.
    m_sheets.insert(key, sheet);
    return sheet.get();
}

// The common path of the XML getters: look in the store, else run the query, unscramble the text
// and keep the document. The key may hold more than the sheet ID, as in GetRcGroupXml, so both are
// passed.
QDomDocument TAppCache::cachedXml(TXmlStore &store, const QString &key, bool refresh, const QString &sql,
                                  const QString &mdSheetId, const QString &userId, TRowMode mode)
{
    // Empties the whole store, so a refresh for one sheet makes the others read again as well.
    if (refresh)
        store.clear();
    const auto found = store.constFind(key);
    if (found != store.constEnd())
        return *found;
    TSqlInfo query(sql);
    query.GetParams()->Add(QStringLiteral(":MdSheetID"), mdSheetId);
    // The queries on s_mdsheet have no :UserID, so the parameter is added only where the text
    // names it.
    if (sql.contains(QStringLiteral(":UserID")))
        query.GetParams()->Add(QStringLiteral(":UserID"), userId);
    const std::optional<QString> text = firstText(query);
    // In this mode a missing row is not remembered: the next call asks the database again and
    // finds a row added meanwhile. With rmStoreNone the result for empty text is stored, and later
    // calls run no query.
    if (!text && mode == rmNoStoreWithoutRow)
        return QDomDocument();
    // Bad content throws here, before the insert, so it never gets into the store.
    const QDomDocument doc = scrambledXml(text.value_or(QString()));
    store.insert(key, doc);
    // Copies of a QDomDocument share one tree, so a caller that edits the result also changes what
    // later calls receive.
    return doc;
}

// The key holds the sheet but not the user, so this store is right for one user at a time and
// relies on Clear at login.
QDomDocument TAppCache::GetUserGridColFmt(const QString &mdSheetId, bool refresh)
{
    return cachedXml(m_userGridColFmts, keyOf(mdSheetId), refresh,
                     QStringLiteral("SELECT GridColFmt FROM s_user_md_config where (MdSheetID = :MdSheetID) "
                                    "AND (UserID = :UserID)"),
                     mdSheetId, TCorehub::Instance().User().ID, rmStoreNone);
}

// Read from the sheet's own row, so it is the same for all users and the user ID stays empty.
QDomDocument TAppCache::GetGridColXml(const QString &mdSheetId, bool refresh)
{
    return cachedXml(m_gridColXmls, keyOf(mdSheetId), refresh,
                     QStringLiteral("SELECT GridColXml FROM s_mdsheet where id = :MdSheetID"), mdSheetId,
                     QString(), rmStoreNone);
}

QDomDocument TAppCache::GetDetailGridColXml(const QString &mdSheetId, bool refresh)
{
    return cachedXml(m_detailGridColXmls, keyOf(mdSheetId), refresh,
                     QStringLiteral("SELECT DetialGridColXml FROM s_mdsheet where id = :MdSheetID"),
                     mdSheetId, QString(), rmStoreNone);
}

QDomDocument TAppCache::GetUserChildPg(const QString &mdSheetId, bool refresh)
{
    return cachedXml(m_userChildPgs, keyOf(mdSheetId), refresh,
                     QStringLiteral("SELECT ChildPg FROM s_user_md_config where (MdSheetID = :MdSheetID) "
                                    "AND (UserID = :UserID)"),
                     mdSheetId, TCorehub::Instance().User().ID, rmStoreNone);
}

// A sheet without a row is looked up again on each call, unlike in the grid column getters.
QDomDocument TAppCache::GetEdFrmXml(const QString &mdSheetId, bool refresh)
{
    return cachedXml(m_edFrmXmls, keyOf(mdSheetId), refresh,
                     QStringLiteral("SELECT EdFrmXml FROM s_mdsheet where id = :MdSheetID"), mdSheetId,
                     QString(), rmNoStoreWithoutRow);
}

QDomDocument TAppCache::GetRcGroupXml(const QString &mdSheetId, bool refresh, bool publicSet)
{
    // The public and the user's own settings are different rows, so they are kept apart.
    const QString owner = publicSet ? QStringLiteral("PublicSet") : TCorehub::Instance().User().ID;
    // For sheet "AB" the public settings are kept under "ab|1" and the user's own under "ab|0".
    // The public row is found by the fixed text PublicSet in the UserID column. A refresh of
    // either drops both.
    return cachedXml(m_rcGroupXmls,
                     keyOf(mdSheetId) + (publicSet ? QStringLiteral("|1") : QStringLiteral("|0")), refresh,
                     QStringLiteral("select RcGroupStream from s_user_md_config where UserID = :UserID and "
                                    "MdSheetID = :MdSheetID"),
                     mdSheetId, owner, rmNoStoreWithoutRow);
}

QDomDocument TAppCache::GetUserPhrase(const QString &mdSheetId, bool refresh)
{
    return cachedXml(m_userPhrases, keyOf(mdSheetId), refresh,
                     QStringLiteral("Select Phrase from s_user_md_config where (UserID = :UserID)AND"
                                    "(MdSheetID = :MdSheetID)"),
                     mdSheetId, TCorehub::Instance().User().ID, rmStoreNone);
}

// Like cachedXml, but for one named row of s_sysconfig. A missing row counts as empty text, and
// its result is kept as well.
QDomDocument TAppCache::option(std::optional<QDomDocument> &held, bool refresh, const QString &name)
{
    if (refresh)
        held.reset();
    if (!held) {
        TSqlInfo sql(QStringLiteral("Select XmlStm from s_sysconfig where Name = :Name"));
        sql.GetParams()->Add(QStringLiteral(":Name"), name);
        // held is assigned last, so a failed read leaves it empty and the next call tries again.
        held = scrambledXml(firstText(sql).value_or(QString()));
    }
    return *held;
}

QDomDocument TAppCache::GetSysOption(bool refresh)
{
    return option(m_sysOption, refresh, QStringLiteral("SysOption"));
}

QDomDocument TAppCache::GetCustomerOption(bool refresh)
{
    return option(m_customerOption, refresh, QStringLiteral("CustomerOption"));
}

// Keeps the raw data packet rather than a data set; each caller gets a data set of its own built
// from it.
TClientDataSet TAppCache::dataSet(QVariant &held, bool refresh, const QString &sql)
{
    if (refresh)
        held = QVariant();
    if (!held.isValid()) {
        TSqlInfo query(sql);
        QVariant data;
        TCorehub::Instance().SessionExec()->OpenQuery(query, data);
        // Set only after the query returned, so an exception leaves nothing half read in the
        // cache.
        held = data;
    }
    return copyOf(held);
}

// A new data set for each call keeps one caller's cursor and filter from disturbing another's.
TClientDataSet TAppCache::copyOf(const QVariant &packet)
{
    TClientDataSet ds;
    ds.SetFilterCaseInsensitive(true);
    ds.SetData(packet);
    return ds;
}

namespace
{

// Every column of a user but the password and the rights: each client holds this list, and on the server
// only administrators may read the rest.
const QString UserColumns = QStringLiteral(
    "ID, Serial, Code, Name, LoginName, Sex, Birthday, Headship, InDate, OutDate, Mobel, TelHome, IDCard, "
    "CardNo, RealAddress, OwnerOrgID, OwnerOrgIDValues, Actived, IsMsgItem, IsSMSItem, SMSServer, CustomerField, "
    "LastProductWebVersion, ImgFileGuid, ImgFileName");

} // namespace

TClientDataSet TAppCache::GetUsers(bool refresh)
{
    return dataSet(m_users, refresh, QStringLiteral("select %1 from s_user").arg(UserColumns));
}

// Reads the users the current user may see: himself, the listed user IDs, and users whose
// organisation matches a listed department. The ID lists are taken from TCorehub when the query
// runs, so a later change to them shows only after a refresh or Clear.
TClientDataSet TAppCache::GetQueryUsers(bool refresh)
{
    if (refresh)
        m_queryUsers = QVariant();
    if (!m_queryUsers.isValid()) {
        TCorehub &hub = TCorehub::Instance();
        TSqlInfo sql;
        TParameList &params = *sql.GetParams();
        params.Add(QStringLiteral(":CurrUserID"), hub.User().ID);
        QStringList userParams;
        // An empty list would give "IN ()", which is not valid SQL; the ID -1 keeps the list
        // filled.
        const QString users = hub.QueryUserIds().isEmpty() ? QStringLiteral("'-1'") : hub.QueryUserIds();
        for (const QString &id : quotedIds(users)) {
            // Numbered names bind each ID as a parameter: "'u1','u2'" gives ":QryUser0,:QryUser1"
            // in the IN list.
            const QString name = QStringLiteral(":QryUser%1").arg(userParams.size());
            params.Add(name, id);
            userParams.append(name);
        }
        QString extra;
        const QString depts = hub.QueryDeptIds();
        // An empty list and '-1' both mean no departments, and the condition is left out.
        if (!depts.isEmpty() && depts != QStringLiteral("'-1'")) {
            QString conditions;
            int n = 0;
            for (const QString &id : quotedIds(depts)) {
                const QString name = QStringLiteral(":QryDept%1").arg(n++);
                // The wildcards on both sides match the department's ID anywhere in ParentNo.
                params.Add(name, QLatin1Char('%') + id + QLatin1Char('%'));
                conditions += QStringLiteral("Or(S_Org.ParentNo Like (%1))").arg(name);
            }
            // Each condition starts with "Or", so mid(2) drops the first one: "Or(A)Or(B)" becomes
            // "(A)Or(B)".
            extra = QStringLiteral(" Or (S_User.OwnerOrgID In(Select ID FROM S_Org Where ") +
                    conditions.mid(2) + QStringLiteral("))");
        }
        sql.SetSql(QStringLiteral("select %1 from s_user where (ID = :CurrUserID) OR (ID IN (").arg(UserColumns) +
                   userParams.join(QLatin1Char(',')) + QStringLiteral("))") + extra);
        QVariant data;
        hub.SessionExec()->OpenQuery(sql, data);
        m_queryUsers = data;
    }
    return copyOf(m_queryUsers);
}

TClientDataSet TAppCache::GetOrgs(bool refresh)
{
    return dataSet(m_orgs, refresh, QStringLiteral("select * from s_org Order By TreeLevel,Serial"));
}

TClientDataSet TAppCache::GetStorages(bool refresh)
{
    return dataSet(m_storages, refresh, QStringLiteral("select * from s_Storage Order By TreeLevel,Serial"));
}

TClientDataSet TAppCache::GetAreas(bool refresh)
{
    return dataSet(m_areas, refresh, QStringLiteral("select * from s_rm_Area"));
}

TClientDataSet TAppCache::GetProvinces(bool refresh)
{
    return dataSet(m_provinces, refresh, QStringLiteral("select * from s_rm_Province"));
}

TClientDataSet TAppCache::GetCities(bool refresh)
{
    return dataSet(m_cities, refresh, QStringLiteral("select * from s_rm_City"));
}

TClientDataSet TAppCache::GetMdSheetRlts(bool refresh)
{
    return dataSet(m_mdSheetRlts, refresh, QStringLiteral("select * from s_mdsheet_rlt"));
}

// Builds a separate data set from the cached relations and runs no query of its own. The sheet ID
// is compared without regard to case.
TClientDataSet TAppCache::GetMdSheetRltsOf(const QString &mstMdId, bool refresh)
{
    TClientDataSet all = GetMdSheetRlts(refresh);
    TClientDataSet result;
    // The columns are copied first, so the result has the full structure even when no row matches.
    for (int i = 0; i < all.FieldCount(); ++i)
        result.AddFieldDef(all.FieldDef(i).Name, all.FieldDef(i).DataType, all.FieldDef(i).Size);
    result.CreateDataSet();
    const int mstField = all.FieldIndex(QStringLiteral("MstMdId"));
    // Without a MstMdId column mstField is negative, the loop does not run and the result is
    // empty.
    for (int row = 0; mstField >= 0 && row < all.RecordCount(); ++row) {
        if (all.RowValue(row, mstField).toString().compare(mstMdId, Qt::CaseInsensitive) != 0)
            continue;
        QVariantList values;
        // Serial gets an empty value in its place, so the values still line up with the columns.
        for (int i = 0; i < all.FieldCount(); ++i)
            values.append(all.FieldDef(i).Name.toLower() == QStringLiteral("serial") ? QVariant()
                                                                                     : all.RowValue(row, i));
        result.AppendRecord(values);
    }
    // Puts the cursor on the first row for the caller after the appends.
    result.First();
    return result;
}

// Returns a reference into the cache, so held must not be reset or replaced once filled. That is
// why there is no refresh parameter.
const IAppCache::TModuleList &TAppCache::modules(std::optional<IAppCache::TModuleList> &held,
                                                 const QString &sql)
{
    if (!held) {
        TClientDataSet ds = OpenDataSet(*TCorehub::Instance().SessionExec(), sql);
        IAppCache::TModuleList list;
        for (ds.First(); !ds.Eof(); ds.Next())
            list.append({ds.AsString("ID"), ds.AsString("Caption")});
        // The list is complete before it is stored; a failed query leaves held empty for the next
        // call.
        held = list;
    }
    return *held;
}

const IAppCache::TModuleList &TAppCache::GetSellModules()
{
    return modules(m_sellModules, QStringLiteral("Select ID,Caption From s_mdsheet where (IsSellObj = 1) and "
                                                 "(actived = 1) order by ListNo"));
}

const IAppCache::TModuleList &TAppCache::GetPurchaseModules()
{
    return modules(m_purchaseModules,
                   QStringLiteral("Select ID,Caption From s_mdsheet where (IsPurchaseObj = 1) "
                                  "and (Actived = 1) order by ListNo"));
}

// The access object.

TMdSheet *TAppCacheDeputy::GetMdSheet(const QString &mdSheetId, bool refresh)
{
    return TAppCache::Instance().GetMdSheet(mdSheetId, refresh);
}

// This and the other XML getters pass the result out through node. If the cache throws, node keeps
// its old content.
void TAppCacheDeputy::GetUserGridColFmt(const QString &mdSheetId, bool refresh, QDomDocument &node)
{
    node = TAppCache::Instance().GetUserGridColFmt(mdSheetId, refresh);
}

void TAppCacheDeputy::GetGridColXml(const QString &mdSheetId, bool refresh, QDomDocument &node)
{
    node = TAppCache::Instance().GetGridColXml(mdSheetId, refresh);
}

void TAppCacheDeputy::GetDetailGridColXml(const QString &mdSheetId, bool refresh, QDomDocument &node)
{
    node = TAppCache::Instance().GetDetailGridColXml(mdSheetId, refresh);
}

void TAppCacheDeputy::GetUserChildPg(const QString &mdSheetId, bool refresh, QDomDocument &node)
{
    node = TAppCache::Instance().GetUserChildPg(mdSheetId, refresh);
}

void TAppCacheDeputy::GetEdFrmXml(const QString &mdSheetId, bool refresh, QDomDocument &node)
{
    node = TAppCache::Instance().GetEdFrmXml(mdSheetId, refresh);
}

void TAppCacheDeputy::GetRcGroupXml(const QString &mdSheetId, bool refresh, QDomDocument &node,
                                    bool publicSet)
{
    node = TAppCache::Instance().GetRcGroupXml(mdSheetId, refresh, publicSet);
}

void TAppCacheDeputy::GetUserPhrase(const QString &mdSheetId, bool refresh, QDomDocument &node)
{
    node = TAppCache::Instance().GetUserPhrase(mdSheetId, refresh);
}

void TAppCacheDeputy::GetSysOption(bool refresh, QDomDocument &node)
{
    node = TAppCache::Instance().GetSysOption(refresh);
}

void TAppCacheDeputy::GetCustomerOption(bool refresh, QDomDocument &node)
{
    node = TAppCache::Instance().GetCustomerOption(refresh);
}

TClientDataSet TAppCacheDeputy::GetUsers(bool refresh)
{
    return TAppCache::Instance().GetUsers(refresh);
}

TClientDataSet TAppCacheDeputy::GetQueryUsers(bool refresh)
{
    return TAppCache::Instance().GetQueryUsers(refresh);
}

TClientDataSet TAppCacheDeputy::GetOrgs(bool refresh)
{
    return TAppCache::Instance().GetOrgs(refresh);
}

TClientDataSet TAppCacheDeputy::GetStorages(bool refresh)
{
    return TAppCache::Instance().GetStorages(refresh);
}

TClientDataSet TAppCacheDeputy::GetAreas(bool refresh)
{
    return TAppCache::Instance().GetAreas(refresh);
}

TClientDataSet TAppCacheDeputy::GetProvinces(bool refresh)
{
    return TAppCache::Instance().GetProvinces(refresh);
}

TClientDataSet TAppCacheDeputy::GetCities(bool refresh)
{
    return TAppCache::Instance().GetCities(refresh);
}

// The reference points into the process-wide cache, so it outlives this access object.
const IAppCache::TModuleList &TAppCacheDeputy::GetSellModules()
{
    return TAppCache::Instance().GetSellModules();
}

TClientDataSet TAppCacheDeputy::GetMdSheetRlts(bool refresh)
{
    return TAppCache::Instance().GetMdSheetRlts(refresh);
}

TClientDataSet TAppCacheDeputy::GetMdSheetRltsOf(const QString &mstMdId, bool refresh)
{
    return TAppCache::Instance().GetMdSheetRltsOf(mstMdId, refresh);
}

const IAppCache::TModuleList &TAppCacheDeputy::GetPurchaseModules()
{
    return TAppCache::Instance().GetPurchaseModules();
}
