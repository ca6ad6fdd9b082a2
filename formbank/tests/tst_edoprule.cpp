// The right-group editor and its two dialogs, opened through the library's export and driven as a user
// drives them, on both engines.
#include "ISessionServices.h"
#include "TmhCkTreeList.h"
#include "formbank.h"
#include "mhModal.h"
#include "tstFormDriver.h"
#include "tstSheets.h"
#include "uOrgRecord.h"
#include "ufrmEdOpRule.h"
#include "ufrmSelOpCtr.h"
#include "ufrmSetlDepUsRule.h"
#include "umhScramble.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QGroupBox>

using namespace tstsystem;
using namespace tstform;
using namespace tstsheets;

namespace
{

// Opens the right-group editor through the procedure exported by formbank.dll and checks what it
// shows and what it stores in s_md_rule_group. A test first registers an answer callback that
// works the dialogs, then calls edOpRule, which gives true when a group was saved and false when
// the editor was cancelled. The rights are kept as scrambled XML, so storedRule decodes them and
// item picks out the element of one module. An empty group ID starts a new group, and a given one
// opens that group.
bool edOpRule(const QString &groupId)
{
    void *handle = nullptr;
    // The guard is bound to handle before LoadDllProcAs fills it and lives until the function
    // returns, so it outlasts the call made through edit.
    const TDllHandleGuard guard(handle);
    const auto edit = LoadDllProcAs<TPfrmSmEdOpRuleProc>("formbank.dll", "Pfrm_SmEdOpRule", handle);
    EXPECT_NE(edit, nullptr);
    // With no procedure found the result is false instead of a call through null; the EXPECT above
    // has already recorded the failure.
    return edit && edit(nullptr, groupId);
}

QDomDocument storedRule(const QString &groupId)
{
    QDomDocument doc;
    LoadXmlFromScrambled(query("select RuleXml from s_md_rule_group where ID = :P0", {groupId}).AsString("RuleXml"),
                         doc);
    return doc;
}

// Searches at any depth below the root, so a module nested in its group's element is found as
// well. For a module that is not stored it returns a null element, whose attributes read as empty
// strings; this is why the tests ask isNull to prove absence.
QDomElement item(const QDomDocument &rule, int mdId)
{
    return rule.documentElement().elementsByTagName(QStringLiteral("MdID_%1").arg(mdId)).item(0).toElement();
}

} // namespace

class EdOpRule : public tstform::TFormTest
{
protected:
    // The editor reports only success, not the ID it gave, so the new group is looked up by the
    // name the tests type.
    QString newGroupId() const
    {
        return query("select ID from s_md_rule_group where Name = :P0", {QStringLiteral("客服组")}).AsString("ID");
    }
};

TEST_P(EdOpRule, ANewGroupWithTheMostTheUserMayGrantIsStoredAndUntickingTakesAModuleAway)
{
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmEdOpRule *>(d);
        EXPECT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("权限组设置"));
        EXPECT_EQ(dlg->pgcMain->currentIndex(), 0);
        EXPECT_TRUE(dlg->cxchckbxActived->isChecked());
        // Members cannot be edited while the group is still new.
        EXPECT_FALSE(dlg->lstUser->isEnabled());
        // Nothing typed: both messages in one box.
        click(dlg->btnOkBase);
        typeInto(dlg->cxtxtName, QStringLiteral("客服组"));
        dlg->pgcMain->setCurrentIndex(1);
        // This one click ticks the modules, gives them operations and scope, and also fills in the
        // applicable department. That removes the second of the two complaints, and typing the
        // name removed the first.
        click(dlg->btnMaxRule);
        EXPECT_EQ(dlg->btnDep->text(), QStringLiteral("[公司总部]"));
        click(dlg->btnOkBase);
        return d->result();
    });
    ASSERT_TRUE(edOpRule(QString()));
    // Each complaint ends in \r because both are joined into one box; the second entry comes from
    // the later, successful save.
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("请输入名称\r请至少选择一个适用部门\r"),
                                  QStringLiteral("权限组已成功保存！")}));
    const QString id = newGroupId();
    ASSERT_FALSE(id.isEmpty());
    const TClientDataSet row = query("select * from s_md_rule_group where ID = :P0", {id});
    // Department IDs are stored as a list of single-quoted values, so the quotes are part of the
    // text.
    EXPECT_EQ(row.AsString("ApplyDepIds"), "'" + TOrgRecord::TopOrgId + "'");
    // Groups made in this editor have type 1; a department's own default group is stored with type
    // 0.
    EXPECT_EQ(row.AsInteger("GroupType"), 1);
    EXPECT_EQ(row.AsString("CreateUserID"), SessionServices()->CurrUser().ID);
    QDomDocument rule = storedRule(id);
    // These are 14 operations, the same number of rows that the operation dialog lists for this
    // module in the next test.
    EXPECT_EQ(item(rule, 23).attribute("OPCtrIDs"), QStringLiteral("1,2,3,13,14,15,17,19,20,21,22,27,30,31"));
    EXPECT_EQ(item(rule, 23).attribute("QryDeptIDs"), "'" + TOrgRecord::TopOrgId + "'");
    EXPECT_FALSE(item(rule, 2).isNull());

    // Open it again and untick the customer group with all below it.
    boxes.clear();
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmEdOpRule *>(d);
        EXPECT_EQ(dlg->cxtxtName->text(), QStringLiteral("客服组"));
        dlg->pgcMain->setCurrentIndex(1);
        QTreeWidgetItem *customers = findItem(dlg->lstMdOp, QStringLiteral("客户管理"));
        EXPECT_NE(customers, nullptr);
        // ImageIndex is the tick state in these tests: 1 is unticked, 2 is ticked, and 3 is grey,
        // with only part of what lies below ticked.
        EXPECT_EQ(TmhCkTreeList::ImageIndex(customers), 2);
        dlg->lstMdOp->setCurrentItem(customers);
        // A tick on a parent is carried down. Customer records, a child of this node, goes to
        // state 1 and loses its operation names without being touched itself.
        tickBox(dlg->lstMdOp, customers);
        QTreeWidgetItem *records = findItem(dlg->lstMdOp, QStringLiteral("客户资料"));
        EXPECT_EQ(TmhCkTreeList::ImageIndex(records), 1);
        EXPECT_EQ(records->text(TfrmEdOpRule::colOpNames), QString());
        // The scope stays for a later tick.
        EXPECT_EQ(records->text(TfrmEdOpRule::colDeptIds), "'" + TOrgRecord::TopOrgId + "'");
        click(dlg->btnOkBase);
        return d->result();
    });
    ASSERT_TRUE(edOpRule(id));
    rule = storedRule(id);
    // Unticked modules leave the XML altogether, parent 2 and child 23 alike. Module 3 is still
    // there, so only this branch was removed.
    EXPECT_TRUE(item(rule, 2).isNull());
    EXPECT_TRUE(item(rule, 23).isNull());
    EXPECT_FALSE(item(rule, 3).isNull());
}

TEST_P(EdOpRule, TheOperationAndScopeDialogsSetTheCellsOfTheFocusedModule)
{
    // One callback answers three kinds of dialog. Triggering actSetOpCtr or actSetQueryCtr in the
    // editor's branch enters it again for the inner dialog, so the inner types are tested first
    // and the editor is what remains.
    answer([&](QDialog *d) {
        if (auto *ops = qobject_cast<TfrmSelOpCtr *>(d)) {
            EXPECT_EQ(ops->windowTitle(), QStringLiteral("模块操作授权"));
            QTreeWidgetItem *root = ops->lstOpCtr->topLevelItem(0);
            EXPECT_EQ(root->text(0), QStringLiteral("客户资料"));
            EXPECT_EQ(root->childCount(), 14);
            // Nothing preselected; tick 编辑 and 删除.
            EXPECT_EQ(TmhCkTreeList::ImageIndex(root), 1);
            tickBox(ops->lstOpCtr, root->child(1));
            tickBox(ops->lstOpCtr, root->child(2));
            // Two of 14 operations are ticked, so the root is grey and not fully ticked.
            EXPECT_EQ(TmhCkTreeList::ImageIndex(root), 3);
            click(ops->btnOkBase);
            return d->result();
        }
        if (auto *scope = qobject_cast<TfrmSetlDepUsRule *>(d)) {
            EXPECT_EQ(scope->windowTitle(), QStringLiteral("查询权限设置"));
            // The scope the maximum gave is still the module's: the whole top department.
            QTreeWidgetItem *top = scope->lstDepUs->topLevelItem(0);
            EXPECT_EQ(top->text(TfrmSetlDepUsRule::colUser), QStringLiteral("已设置为部门级查询权限"));
            // The department is unticked and ticked again to see the text follow each step. It
            // ends as it began, so accepting the dialog keeps the department-wide scope.
            tickBox(scope->lstDepUs, top);
            EXPECT_EQ(top->text(TfrmSetlDepUsRule::colUser), QStringLiteral("可选择部门或人员"));
            tickBox(scope->lstDepUs, top);
            EXPECT_EQ(top->text(TfrmSetlDepUsRule::colUser), QStringLiteral("已设置为部门级查询权限"));
            click(scope->btnOkBase);
            return d->result();
        }
        auto *dlg = qobject_cast<TfrmEdOpRule *>(d);
        EXPECT_NE(dlg, nullptr);
        typeInto(dlg->cxtxtName, QStringLiteral("客服组"));
        dlg->pgcMain->setCurrentIndex(1);
        // The applicable departments from the maximum, then every module unticked again.
        click(dlg->btnMaxRule);
        // Working on the top-level nodes is enough, since unticking carries down to the modules
        // below. The applicable department stays filled in, and without it the save at the end
        // would be refused.
        for (int i = 0; i < dlg->lstMdOp->topLevelItemCount(); ++i)
            tickBox(dlg->lstMdOp, dlg->lstMdOp->topLevelItem(i));
        // A grouping node has no operations and no records.
        dlg->lstMdOp->setCurrentItem(findItem(dlg->lstMdOp, QStringLiteral("客户管理")));
        // On the grouping node both actions only show a message, the first two entries expected in
        // boxes. The dialogs open when the same actions are repeated on the customer records.
        dlg->actSetOpCtr->trigger();
        dlg->actSetQueryCtr->trigger();
        QTreeWidgetItem *records = findItem(dlg->lstMdOp, QStringLiteral("客户资料"));
        dlg->lstMdOp->setCurrentItem(records);
        dlg->actSetOpCtr->trigger();
        dlg->actSetQueryCtr->trigger();
        EXPECT_EQ(records->text(TfrmEdOpRule::colOpNames), QStringLiteral("编辑,删除"));
        EXPECT_EQ(records->text(TfrmEdOpRule::colScope), QStringLiteral("[公司总部]"));
        // Set this way under an unticked parent, the module is still saved: the parent goes grey.
        EXPECT_EQ(TmhCkTreeList::ImageIndex(records), 2);
        EXPECT_EQ(TmhCkTreeList::ImageIndex(records->parent()), 3);
        click(dlg->btnOkBase);
        return d->result();
    });
    ASSERT_TRUE(edOpRule(QString()));
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("当前模块没有可供设置的操作！"),
                                  QStringLiteral("当前模块没有可供查询的数据！"), QStringLiteral("权限组已成功保存！")}));
    const QDomDocument rule = storedRule(newGroupId());
    EXPECT_EQ(item(rule, 23).attribute("OPCtrIDs"), QStringLiteral("2,3"));
    EXPECT_EQ(item(rule, 23).attribute("OPCtrNames"), QStringLiteral("编辑,删除"));
    EXPECT_EQ(item(rule, 23).attribute("QryDeptIDs"), "'" + TOrgRecord::TopOrgId + "'");
    EXPECT_EQ(item(rule, 23).attribute("DepUsNames"), QStringLiteral("[公司总部]"));
    // The parent is only grey, yet it gets an element of its own, and the module is stored inside
    // it.
    EXPECT_EQ(item(rule, 23).parentNode().toElement().tagName(), QStringLiteral("MdID_2"));
}

TEST_P(EdOpRule, AGroupOfSomeoneElseThatOthersMayNotChangeOpensReadOnly)
{
    // CanModify is 0 and the creator is {OTHER}, not the current user; together they make the
    // group open read-only.
    ASSERT_EQ(execSql("insert into s_md_rule_group (ID, Name, ApplyDepIds, ApplyDepNames, Actived, CanModify, "
                      "CreateUserID, CreateUserName, GroupType) values (:P0, :P1, :P2, :P3, 1, 0, :P4, :P5, 1)",
                      {"{00000000-0000-0000-0000-0000000000AA}", QStringLiteral("别人的组"),
                       "'" + TOrgRecord::TopOrgId + "'", QStringLiteral("[公司总部]"), "{OTHER}",
                       QStringLiteral("别人")}),
              1);
    QString picker;
    answer([&](QDialog *d) {
        // Any dialog other than the editor is taken for the member picker. Its title is kept for
        // the check after the call, which proves that the picker did open.
        if (!qobject_cast<TfrmEdOpRule *>(d)) {
            picker = d->windowTitle();
            d->reject();
            return int(QDialog::Rejected);
        }
        auto *dlg = qobject_cast<TfrmEdOpRule *>(d);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("权限组设置 [权限组设置只读，仅可编辑组成员]"));
        EXPECT_FALSE(dlg->btnOkBase->isEnabled());
        EXPECT_FALSE(dlg->grpInfo->isEnabled());
        EXPECT_FALSE(dlg->btnMaxRule->isEnabled());
        EXPECT_FALSE(dlg->actSetOpCtr->isEnabled());
        // Membership remains editable while the group's own settings are locked, as the window
        // title announces.
        EXPECT_TRUE(dlg->lstUser->isEnabled());
        EXPECT_TRUE(dlg->actAddUser->isEnabled());
        // The member picker opens; cancelled, it adds no one.
        const int members = dlg->lstUser->topLevelItemCount();
        dlg->actAddUser->trigger();
        EXPECT_EQ(dlg->lstUser->topLevelItemCount(), members);
        click(dlg->btnCancelBase);
        return d->result();
    });
    EXPECT_FALSE(edOpRule("{00000000-0000-0000-0000-0000000000AA}"));
    EXPECT_EQ(picker, QStringLiteral("选择人员"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

TEST_P(EdOpRule, ADepartmentGroupKeepsItsNameDepartmentAndMembers)
{
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmEdOpRule *>(d);
        EXPECT_EQ(dlg->cxtxtName->text(), QStringLiteral("公司总部默认权限组"));
        EXPECT_FALSE(dlg->cxtxtName->isEnabled());
        EXPECT_FALSE(dlg->btnDepButton->isEnabled());
        // isHidden reads the button's own hidden flag. isVisible would also be false for a button
        // on a tab page that is merely not shown, and would prove nothing.
        EXPECT_TRUE(dlg->btnMaxRule->isHidden());
        EXPECT_TRUE(dlg->lstMdOp->isColumnHidden(TfrmEdOpRule::colScope));
        EXPECT_FALSE(dlg->lstUser->isEnabled());
        // Its members are the department's users.
        EXPECT_NE(findItem(dlg->lstUser, QStringLiteral("系统管理员")), nullptr);
        click(dlg->btnCancelBase);
        return d->result();
    });
    // DefaultGroup belongs to the top department, whose name makes up the group's name. Name,
    // department and members are therefore locked here.
    EXPECT_FALSE(edOpRule(DefaultGroup));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(, EdOpRule, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
