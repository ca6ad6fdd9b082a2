// The query-scope picker's rules: which departments and users can be chosen, what each user cell says, and
// the scope that comes back.
#include "mhDataSet.h"
#include "uQueryScope.h"

#include <gtest/gtest.h>

// Checks the scope picker on plain in-memory data sets, with no database or form. Each test builds
// a scope from the same departments and users, then reads it back through department states, cell
// texts and the collected ID and name lists. Build has to come before Find or Collect, and a
// department found is a reference into the scope, so changes made through it show up in the next
// collection. This printer stands outside the unnamed namespace so that gtest finds it by argument
// lookup and shows strings as readable text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace
{

// Top > Sales > East, Top > Support; the chooser may query Sales (and so East) and one user of Support.
TClientDataSet orgs()
{
    TClientDataSet ds;
    ds.AddFieldDef("ID", ftString, 38);
    ds.AddFieldDef("ParentID", ftString, 38);
    ds.AddFieldDef("Caption", ftString, 100);
    ds.CreateDataSet();
    ds.AppendRecord({"{T}", "", "总部"});
    ds.AppendRecord({"{S}", "{T}", "销售部"});
    ds.AppendRecord({"{E}", "{S}", "华东"});
    ds.AppendRecord({"{P}", "{T}", "客服部"});
    return ds;
}

// One user sits directly in Sales, two in East and one in Support. The top department has none of
// its own, which sets it apart from Support in the cell tests.
TClientDataSet users()
{
    TClientDataSet ds;
    ds.AddFieldDef("ID", ftString, 38);
    ds.AddFieldDef("Name", ftString, 100);
    ds.AddFieldDef("OwnerOrgID", ftString, 38);
    ds.CreateDataSet();
    ds.AppendRecord({"{u1}", "甲", "{S}"});
    ds.AppendRecord({"{u2}", "乙", "{E}"});
    ds.AppendRecord({"{u3}", "丙", "{E}"});
    ds.AppendRecord({"{u4}", "丁", "{P}"});
    return ds;
}

// ID lists are passed as quoted IDs joined by commas. Only Sales is named here; East is reached
// because it lies below it.
const QString Own = QStringLiteral("'{S}'");

struct TOut {
    QString deptIds, deptNames, userIds, userNames;
};

// Gathers the four output parameters into one value; a scope with nothing chosen gives four empty
// strings, equal to a default TOut.
TOut collect(const TQueryScope &scope)
{
    TOut out;
    scope.Collect(out.deptIds, out.deptNames, out.userIds, out.userNames);
    return out;
}

} // namespace

TEST(QueryScope, StatesAndCellTextsFollowWhatTheChooserMayQuery)
{
    TQueryScope scope;
    // No department is ticked beforehand, and one East user is already chosen.
    scope.Build(orgs(), users(), Own, QString(), QStringLiteral("'{u2}'"));
    struct TCase {
        const char *id;
        int state;
        const char *text;
        bool editable;
    } cases[] = {
        {"{T}", TQueryScope::qsNone, "没有足够权限选择此部门及相关人员", false},
        {"{S}", TQueryScope::qsUnticked, "可选择部门或人员", true},
        // Below a selectable department, and showing the user chosen before.
        {"{E}", TQueryScope::qsUnticked, "乙", true},
        {"{P}", TQueryScope::qsNone, "仅能选择此部门部分人员", true},
    };
    // The top department and Support are both outside the chooser's list and cannot be ticked, yet
    // Support's cell is editable because one of its users is on offer.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.id);
        const TQueryScope::TDept *d = scope.Find(QString::fromLatin1(c.id));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->State, c.state);
        EXPECT_EQ(TQueryScope::CellText(*d), QString::fromUtf8(c.text));
        EXPECT_EQ(TQueryScope::UserCellEditable(*d), c.editable);
    }
}

TEST(QueryScope, TheCollectedScopeKeepsDepartmentsOverTheirUsers)
{
    struct TCase {
        const char *what;
        QString deptIds, userIds;
        TOut expected;
    };
    // Users given as u2, u4, u1 come back as u1, u2, u4, the order of the user rows. Ticking Sales
    // removes u1 and also u2 from East below it, while u4 in Support stays. Ticking only East
    // leaves u1, since a tick works downwards and u1 belongs to the parent.
    const TCase cases[] = {
        {"nothing chosen", QString(), QString(), {}},
        {"users only", QString(), QStringLiteral("'{u2}','{u4}','{u1}'"),
         {QString(), QString(), QStringLiteral("'{u1}','{u2}','{u4}'"), QStringLiteral("甲,乙,丁")}},
        {"a ticked department drops its own users and those below it", QStringLiteral("'{S}'"),
         QStringLiteral("'{u1}','{u2}','{u4}'"),
         {QStringLiteral("'{S}'"), QStringLiteral("[销售部]"), QStringLiteral("'{u4}'"), QStringLiteral("丁")}},
        {"a department outside the chooser's reach is not ticked", QStringLiteral("'{P}'"), QString(), {}},
        {"a ticked sub-department alone", QStringLiteral("'{E}'"), QStringLiteral("'{u1}'"),
         {QStringLiteral("'{E}'"), QStringLiteral("[华东]"), QStringLiteral("'{u1}'"), QStringLiteral("甲")}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        TQueryScope scope;
        scope.Build(orgs(), users(), Own, c.deptIds, c.userIds);
        const TOut out = collect(scope);
        EXPECT_EQ(out.deptIds, c.expected.deptIds);
        EXPECT_EQ(out.deptNames, c.expected.deptNames);
        EXPECT_EQ(out.userIds, c.expected.userIds);
        EXPECT_EQ(out.userNames, c.expected.userNames);
    }
}

TEST(QueryScope, UsersAndTheWholeDepartmentExcludeEachOther)
{
    TQueryScope scope;
    scope.Build(orgs(), users(), Own, QStringLiteral("'{E}'"), QString());
    // A reference, not a copy: the edits below must reach the scope itself for collect to see
    // them.
    TQueryScope::TDept &east = *scope.Find(QStringLiteral("{E}"));
    ASSERT_EQ(east.State, TQueryScope::qsTicked);
    EXPECT_EQ(scope.UsersOf(east).size(), 2u);

    // Choosing users unticks the department; users outside it are ignored.
    EXPECT_TRUE(scope.ChooseUsers(east, {QStringLiteral("{u3}"), QStringLiteral("{u4}")}));
    EXPECT_EQ(east.State, TQueryScope::qsUnticked);
    EXPECT_EQ(TQueryScope::CellText(east), QStringLiteral("丙"));
    EXPECT_EQ(collect(scope).userIds, QStringLiteral("'{u3}'"));

    // Ticking it again drops them.
    east.State = TQueryScope::qsTicked;
    // Setting State alone does not clear the chosen users; this call brings the rest of the
    // department into line with the new state.
    TQueryScope::StateChanged(east);
    EXPECT_EQ(east.UserIds, QString());
    EXPECT_EQ(TQueryScope::CellText(east), QStringLiteral("已设置为部门级查询权限"));

    // A department that cannot be ticked keeps its state when users are chosen in it.
    TQueryScope::TDept &support = *scope.Find(QStringLiteral("{P}"));
    EXPECT_FALSE(scope.ChooseUsers(support, {QStringLiteral("{u4}")}));
    EXPECT_EQ(support.State, TQueryScope::qsNone);
    // An empty choice removes u4 again, and the cell goes back to its hint text.
    EXPECT_FALSE(scope.ChooseUsers(support, {}));
    EXPECT_EQ(TQueryScope::CellText(support), QStringLiteral("仅能选择此部门部分人员"));
}
