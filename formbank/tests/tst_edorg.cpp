// The department editor opened as the departments page opens it, through the record opener, and driven as
// a user drives it, on both engines.
#include "ISessionServices.h"
#include "TmhCkTreeList.h"
#include "formbank.h"
#include "mhModal.h"
#include "tstFormDriver.h"
#include "tstSheets.h"
#include "uCustomEdCtrItemPnl.h"
#include "uOrgRecord.h"
#include "ufrmEdOrg.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace tstsystem;
using namespace tstform;
using namespace tstsheets;

namespace
{

// Drives the department editor through modifyRecord, once for a new department and once for the
// top one, and checks every table a save is expected to touch. A department row points to its
// default right group, so the tests follow OrgDefRuleGroupID into s_md_rule_group, where groupRule
// decodes the scrambled rights. The callback given to answer must be in place before modifyRecord
// is called, since it works the form that the call opens. Database checks come after the call has
// returned.
QDomDocument groupRule(const QString &groupId)
{
    QDomDocument doc;
    LoadXmlFromScrambled(query("select RuleXml from s_md_rule_group where ID = :P0", {groupId}).AsString("RuleXml"),
                         doc);
    return doc;
}

} // namespace

// Adds nothing to the base fixture; it gives these parameterised tests a suite name of their own.
class EdOrg : public tstform::TFormTest
{
protected:
};

TEST_P(EdOrg, ANewDepartmentIsSavedWithItsPathWarehousesAndDefaultGroup)
{
    // The starting values go in pairs, an ID and the caption shown for it. The form displays the
    // captions, while the IDs are what the row must hold after the save.
    TParameList values;
    values.Add(QStringLiteral("ParentID"), TOrgRecord::TopOrgId);
    values.Add(QStringLiteral("ParentIDValues"), QStringLiteral("公司总部"));
    values.Add(QStringLiteral("StorageIDs"), "'" + TOrgRecord::MainStorageId + "'");
    values.Add(QStringLiteral("StorageIDValues"), QStringLiteral("[总仓库]"));
    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdOrg *>(d);
        EXPECT_NE(form, nullptr);
        EXPECT_EQ(form->btnEdtParentOrg->text(), QStringLiteral("公司总部"));
        EXPECT_EQ(form->btnEdtStorage->text(), QStringLiteral("[总仓库]"));
        // The code rule fills the code box.
        EXPECT_TRUE(form->edtCode->GetValue().toString().startsWith(QStringLiteral("BM")));
        // Without a name nothing is saved.
        form->actSaveAndClose->trigger();
        // The refused save left the form open, so the same form is completed and saved again.
        // Exactly one message is expected in total, which shows that the second attempt passed.
        typeInto(form->edtCaption, QStringLiteral("客服部"));
        form->PgEdit->setCurrentWidget(form->tabConfig);
        QTreeWidgetItem *contacts = findItem(form->cklstOpRule, QStringLiteral("联系人"));
        EXPECT_NE(contacts, nullptr);
        form->cklstOpRule->setCurrentItem(contacts);
        tickBox(form->cklstOpRule, contacts);
        // Ticking the module fills in its operations without a further dialog: 12 of them here.
        // The same list must come back from the stored XML.
        EXPECT_EQ(contacts->text(TfrmEdOrg::colOpIds), QStringLiteral("1,2,3,13,14,17,19,20,21,22,27,31"));
        form->actSaveAndClose->trigger();
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(TOrgRecord::OrgSheetId, QString(), &values));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("请输入部门名称")});
    const TClientDataSet row = query("select * from s_org where Caption = :P0", {QStringLiteral("客服部")});
    ASSERT_EQ(row.RecordCount(), 1);
    const QString id = row.AsString("ID");
    // The path runs from the top department down to the row itself, and every ID is followed by a
    // comma, the last one too. One step below the top gives TreeLevel 1.
    EXPECT_EQ(row.AsString("ParentNo"), TOrgRecord::TopOrgId + "," + id + ",");
    EXPECT_EQ(row.AsInteger("TreeLevel"), 1);
    EXPECT_EQ(row.AsString("StorageIDs"), "'" + TOrgRecord::MainStorageId + "'");
    EXPECT_TRUE(row.AsString("Code").startsWith(QStringLiteral("BM")));
    // Its history row and its group came in the same save.
    EXPECT_EQ(query("select Type from s_log where MstRCID = :P0", {id}).AsString("Type"), QStringLiteral("新增"));
    const QString group = row.AsString("OrgDefRuleGroupID");
    const TClientDataSet groupRow = query("select * from s_md_rule_group where ID = :P0", {group});
    EXPECT_EQ(groupRow.AsString("Name"), QStringLiteral("客服部默认权限组"));
    // Type 0 marks a department's default group, unlike the type 1 groups made in the right-group
    // editor.
    EXPECT_EQ(groupRow.AsInteger("GroupType"), 0);
    const QDomDocument rule = groupRule(group);
    const QDomElement contacts = rule.documentElement().elementsByTagName("MdID_21").item(0).toElement();
    EXPECT_EQ(contacts.attribute("OPCtrIDs"), QStringLiteral("1,2,3,13,14,17,19,20,21,22,27,31"));
    // Only the presence of the attribute is required, so an empty scope would pass too.
    EXPECT_TRUE(contacts.hasAttribute("QryDeptIDs"));
    // The enclosing element stands for a grouping node, which carries no operations itself.
    EXPECT_EQ(contacts.parentNode().toElement().attribute("OPCtrIDs"), QString());
}

TEST_P(EdOrg, ARenameCarriesOverAndAnUntouchedTreeLeavesTheRights)
{
    // The stored text is kept undecoded, so the later comparison fails on any rewriting of the
    // rights, even one with the same meaning.
    const QString before =
        query("select RuleXml from s_md_rule_group where ID = :P0", {DefaultGroup}).AsString("RuleXml");
    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdOrg *>(d);
        EXPECT_EQ(form->edtCaption->text(), QStringLiteral("公司总部"));
        // The top department has no parent to change.
        EXPECT_FALSE(form->btnParentOrg->isEnabled());
        typeInto(form->edtCaption, QStringLiteral("总公司"));
        form->actSaveAndClose->trigger();
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(TOrgRecord::OrgSheetId, TOrgRecord::TopOrgId, nullptr));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    const TClientDataSet group = query("select * from s_md_rule_group where ID = :P0", {DefaultGroup});
    EXPECT_EQ(group.AsString("Name"), QStringLiteral("总公司默认权限组"));
    // Department names are stored in brackets in this list, so the rename has to reach the
    // bracketed copy as well as the group's name.
    EXPECT_EQ(group.AsString("ApplyDepNames"), QStringLiteral("[总公司]"));
    EXPECT_EQ(group.AsString("RuleXml"), before);
    // Users hold a copy of their department's caption beside its ID, and a rename that skipped it
    // would leave the old name on them.
    EXPECT_EQ(
        query("select OwnerOrgIDValues from s_user where ID = :P0", {AdminId}).AsString("OwnerOrgIDValues"),
        QStringLiteral("总公司"));
    // The history type tells the two ways of saving apart: 编辑 for a changed department, 新增 for a
    // new one.
    EXPECT_EQ(query("select Type from s_log where MstRCID = :P0", {TOrgRecord::TopOrgId}).AsString("Type"),
              QStringLiteral("编辑"));
}

INSTANTIATE_TEST_SUITE_P(, EdOrg, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
