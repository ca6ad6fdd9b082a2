// A user's settings of a sheet share one row of s_user_md_config, on both engines.
#include "tstSystemSession.h"

#include "TMhRegError.h"
#include "umhUserMdConfig.h"

using namespace tstsystem;

namespace
{

// The fixed sheet id ties all writes together; the cleanup and the final query both select by it
// alone.
const QString Sheet = QStringLiteral("{0B7E2C11-5D4A-4E61-8F20-6A1B2C3D4E5F}");

class UserMdConfig : public TSessionTest
{
};

// The six writes end in three rows. For {U1}, c2 replaces c1 while g1 stays, so a write touches
// its own column and no other.
TEST_P(UserMdConfig, EachSettingKeepsTheOthersOfTheSameUserAndSheet)
{
    // Rows left by an earlier run would join the comparison below. Deleting none is fine, hence a
    // bound of 0.
    ASSERT_GE(execSql("delete from s_user_md_config where MdSheetID = :P0", {Sheet}), 0);
    // Writing a value again (the same value too) changes the row it is in.
    const struct {
        const char *column;
        const char *user;
        const char *value;
    } writes[] = {{"ChildPg", "{U1}", "c1"},      {"GridColFmt", "{U1}", "g1"}, {"ChildPg", "{U1}", "c2"},
                  {"GridColFmt", "{U1}", "g1"},   {"RcGroupStream", "PublicSet", "r1"},
                  {"Phrase", "{U2}", "p1"}};
    for (const auto &w : writes)
        EXPECT_TRUE(SaveUserMdConfig(QString::fromLatin1(w.column), QString::fromLatin1(w.user), Sheet,
                                     QString::fromLatin1(w.value)))
            << w.column << w.user;
    const TClientDataSet rows =
        query("select UserID, ChildPg, GridColFmt, RcGroupStream, Phrase from s_user_md_config where MdSheetID = "
              ":P0 order by UserID",
              {Sheet});
    QStringList seen;
    for (TClientDataSet r = rows; !r.Eof(); r.Next())
        seen << QStringList{r.AsString("UserID"), r.AsString("ChildPg"), r.AsString("GridColFmt"),
                            r.AsString("RcGroupStream"), r.AsString("Phrase")}
                    .join(u'|');
    // A column that was not written reads as an empty field between two bars.
    EXPECT_EQ(seen, (QStringList{"PublicSet|||r1|", "{U1}|c2|g1||", "{U2}||||p1"}));
}

TEST_P(UserMdConfig, AColumnThatIsNoNameIsRefused)
{
    // Pasted into a SET clause, this text would read as two assignments, so it must be refused as
    // a column name.
    try {
        SaveUserMdConfig(QStringLiteral("ChildPg = 'x', Phrase"), QStringLiteral("{U1}"), Sheet,
                         QStringLiteral("v"));
        ADD_FAILURE() << "no error";
    } catch (const TMhRegError &e) {
        // An exception of another type is not caught here and fails the test too.
        EXPECT_EQ(e.Code(), 904);
    }
}

INSTANTIATE_TEST_SUITE_P(, UserMdConfig, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);

} // namespace
