#pragma once

// Departments and plain users (no right group, no administrator) for the tests of the desk and the record
// page's panels, and logging in as one of them.

#include "tstSheets.h"
#include "tstSystemSession.h"

#include <QUuid>

namespace tstpanel
{

inline QString newId()
{
    return QUuid::createUuid().toString().toUpper();
}

// A department under the top one; its id.
inline QString addOrg(const QString &caption)
{
    const QString id = newId();
    EXPECT_EQ(tstsystem::execSql(
                  "insert into s_org (ID, Code, Caption, Actived, ParentID, ParentNo, TreeLevel, "
                  "OrgDefRuleGroupID) values (:P0, :P1, :P2, 1, :P3, :P4, 1, '')",
                  {id, "BM" + id.mid(1, 6), caption, tstsheets::TopOrg, tstsheets::TopOrg + "," + id + ","}),
              1);
    return id;
}

// A user of the department with an empty password; his id.
inline QString addUser(const QString &loginName, const QString &orgId)
{
    const QString id = newId();
    EXPECT_EQ(tstsystem::execSql("insert into s_user (ID, Code, Name, LoginName, Pwd, Actived, SuperUser, "
                                 "OwnerOrgID) values (:P0, :P1, :P2, :P3, '', 1, 0, :P4)",
                                 {id, "U" + id.mid(1, 6), loginName, loginName, orgId}),
              1);
    return id;
}

inline void loginAs(const QString &loginName)
{
    ASSERT_TRUE(ag_Login(loginName, QString())) << loginName.toStdString();
}

} // namespace tstpanel
