// The application cache over a real session: what is cached, when writes become visible, and the stores
// that must stay apart.
#include "IAppCache.h"
#include "TMdSheet.h"
#include "tstHubSession.h"
#include "umhScramble.h"

using namespace hubsession;

namespace
{

const QString ModuleA = QStringLiteral("{0A000000-0000-4000-8000-00000000000A}");
const QString ModuleB = QStringLiteral("{0B000000-0000-4000-8000-00000000000B}");

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString scrambled(const QString &rootName)
{
    QDomDocument doc;
    doc.appendChild(doc.createElement(rootName));
    return SaveXmlToScrambled(doc);
}

std::shared_ptr<IAppCache> cache()
{
    std::shared_ptr<IAppCache> c;
    ag_AppCache(c);
    return c;
}

QString rootOf(const QDomDocument &doc)
{
    return doc.isNull() ? QStringLiteral("<nil>") : doc.documentElement().tagName();
}

void addUserConfig(const QString &userId, const QString &module, const QString &column, const QString &rootName)
{
    ASSERT_EQ(execSql(QStringLiteral("insert into s_user_md_config (ID, UserID, MdSheetID, %1) "
                                     "values (:P0, :P1, :P2, :P3)").arg(column),
                      {newId(), userId, module, scrambled(rootName)}),
              1);
}

// The per-user stores: a module without a row is remembered as "none" until a refresh.
struct TUserStore {
    const char *Name;
    const char *Column;
    void (IAppCache::*Get)(const QString &, bool, QDomDocument &);
};

} // namespace

class AppCacheTest : public TSessionTest
{
};

class UserStoreTest : public ::testing::TestWithParam<std::tuple<TBackend, TUserStore>>
{
protected:
    void SetUp() override
    {
        mhtest::ServerInfo maria;
        if (std::get<0>(GetParam()) == TBackend::Maria)
            MHTEST_REQUIRE_SERVER("mariadb", maria);
        ASSERT_EQ(startSession(std::get<0>(GetParam()), maria), QString());
    }
    void TearDown() override { SetMsgBoxHook(nullptr); }
};

TEST_P(UserStoreTest, NoneIsKeptUntilARefreshOfAnyModule)
{
    const TUserStore s = std::get<1>(GetParam());
    const std::shared_ptr<IAppCache> c = cache();
    QDomDocument doc;
    (c.get()->*s.Get)(ModuleA, false, doc);
    EXPECT_EQ(rootOf(doc), "<nil>");
    (c.get()->*s.Get)(ModuleB, false, doc);

    const QString user = ag_CurrUser()->ID;
    addUserConfig(user, ModuleA, s.Column, "A");
    addUserConfig(user, ModuleB, s.Column, "B");
    (c.get()->*s.Get)(ModuleA, false, doc);
    EXPECT_EQ(rootOf(doc), "<nil>");

    // A refresh through one module empties the store for all of them.
    (c.get()->*s.Get)(ModuleA, true, doc);
    EXPECT_EQ(rootOf(doc), "A");
    (c.get()->*s.Get)(ModuleB, false, doc);
    EXPECT_EQ(rootOf(doc), "B");
}

TEST_P(UserStoreTest, ASecondLoginReadsItAgain)
{
    const TUserStore s = std::get<1>(GetParam());
    const std::shared_ptr<IAppCache> c = cache();
    QDomDocument doc;
    (c.get()->*s.Get)(ModuleA, false, doc);
    ASSERT_EQ(rootOf(doc), "<nil>");
    addUserConfig(ag_CurrUser()->ID, ModuleA, s.Column, "A");

    // The next login may be another user's: nothing of the last session's stores may answer for it.
    ASSERT_TRUE(ag_Login(QStringLiteral("Admin"), QString()));
    (c.get()->*s.Get)(ModuleA, false, doc);
    EXPECT_EQ(rootOf(doc), "A");
}

INSTANTIATE_TEST_SUITE_P(
    , UserStoreTest,
    ::testing::Combine(::testing::Values(TBackend::Sqlite, TBackend::Maria),
                       ::testing::Values(TUserStore{"GridColFmt", "GridColFmt", &IAppCache::GetUserGridColFmt},
                                         TUserStore{"ChildPg", "ChildPg", &IAppCache::GetUserChildPg},
                                         TUserStore{"Phrase", "Phrase", &IAppCache::GetUserPhrase})),
    [](const auto &info) {
        return backendName({std::get<0>(info.param), info.index}) + "_" + std::get<1>(info.param).Name;
    });

TEST_P(AppCacheTest, PublicAndPersonalRecordGroupsStayApart)
{
    const std::shared_ptr<IAppCache> c = cache();
    QDomDocument doc;
    c->GetRcGroupXml(ModuleA, false, doc, true);
    EXPECT_EQ(rootOf(doc), "<nil>");
    // Nothing is stored without a row: the new row is seen at once.
    addUserConfig(QStringLiteral("PublicSet"), ModuleA, "RcGroupStream", "Public");
    addUserConfig(ag_CurrUser()->ID, ModuleA, "RcGroupStream", "Mine");
    c->GetRcGroupXml(ModuleA, false, doc, true);
    EXPECT_EQ(rootOf(doc), "Public");
    c->GetRcGroupXml(ModuleA, false, doc, false);
    EXPECT_EQ(rootOf(doc), "Mine");
    c->GetRcGroupXml(ModuleA, false, doc, true);
    EXPECT_EQ(rootOf(doc), "Public");
}

TEST_P(AppCacheTest, DataSetsAreCopiesRefreshedOnRequest)
{
    const std::shared_ptr<IAppCache> c = cache();
    TClientDataSet users = c->GetUsers(false);
    const int before = users.RecordCount();
    ASSERT_GT(before, 0);
    users.EmptyDataSet();
    ASSERT_EQ(execSql(QStringLiteral("insert into s_user (ID, LoginName, Name) values (:P0, 'zhang', 'Zhang')"),
                      {newId()}),
              1);
    EXPECT_EQ(c->GetUsers(false).RecordCount(), before);
    EXPECT_EQ(c->GetUsers(true).RecordCount(), before + 1);
    EXPECT_TRUE(c->GetUsers(false).FilterCaseInsensitive());
}

TEST_P(AppCacheTest, RelationsOfOneMasterLoseTheSerial)
{
    for (const QString &master : {ModuleA, ModuleA, ModuleB})
        ASSERT_EQ(execSql(QStringLiteral("insert into s_mdsheet_rlt (Id, MstMdId, ChildMdId, RltType) "
                                         "values (:P0, :P1, :P2, 2)"),
                          {newId(), master, newId()}),
                  1);
    TClientDataSet rlts = cache()->GetMdSheetRltsOf(ModuleA.toLower(), true);
    ASSERT_EQ(rlts.RecordCount(), 2);
    EXPECT_EQ(rlts.RecNo(), 1);
    for (rlts.First(); !rlts.Eof(); rlts.Next()) {
        EXPECT_TRUE(rlts.IsNull("serial"));
        EXPECT_FALSE(rlts.IsNull("ChildMdId"));
    }
}

TEST_P(AppCacheTest, EveryAccessObjectSeesTheOneCache)
{
    const std::shared_ptr<IAppCache> first = cache();
    const std::shared_ptr<IAppCache> second = cache();
    EXPECT_NE(first, second);
    const TClientDataSet sheets = query(QStringLiteral("select ID from s_mdsheet where DtName = 's_goods'"));
    ASSERT_FALSE(sheets.IsEmpty());
    const QString id = sheets.AsString("ID");
    TMdSheet *sheet = first->GetMdSheet(id, false);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetDtName().toLower(), "s_goods");
    EXPECT_EQ(second->GetMdSheet(id.toLower(), false), sheet);
    EXPECT_EQ(first->GetMdSheet(newId(), false), nullptr);

    // A refresh reads the sheet again; the one a caller still holds stays usable.
    TMdSheet *reread = second->GetMdSheet(id, true);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(sheet->GetDtName(), reread->GetDtName());
}

TEST_P(AppCacheTest, OptionsFollowTheirRowAfterARefresh)
{
    const std::shared_ptr<IAppCache> c = cache();
    QDomDocument doc;
    c->GetSysOption(false, doc);
    ASSERT_FALSE(doc.isNull());
    ASSERT_EQ(execSql(QStringLiteral("update s_sysconfig set XmlStm = :P0 where Name = 'SysOption'"),
                      {scrambled("Changed")}),
              1);
    c->GetSysOption(false, doc);
    EXPECT_NE(rootOf(doc), "Changed");
    c->GetSysOption(true, doc);
    EXPECT_EQ(rootOf(doc), "Changed");
}

INSTANTIATE_TEST_SUITE_P(, AppCacheTest, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
