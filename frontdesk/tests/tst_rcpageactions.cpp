// What the record page does to its records, without widgets, on both engines: the delete with its history
// and dependent rows, the owner-change and sharing runs, the sharing views, the duplicate search and the
// customer pool.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "business.h"
#include "mhPassword.h"
#include "tstRcPageSession.h"
#include "tstSheets.h"
#include "uChildRcQuery.h"
#include "uCustomerPool.h"
#include "uRcPageActions.h"
#include "umhFilter.h"
#include "umhGlobalRoutines.h"

#include <QUuid>

using namespace tstrcpage;
using namespace tstsheets;
using tstsystem::execSql;
using tstsystem::query;

namespace
{

// QUuid writes lower-case hex digits in braces. Ids are compared as text here, so they are all
// brought to upper case.
QString newId()
{
    return QUuid::createUuid().toString().toUpper();
}

// The text starts with the table name and may go on with a where clause, with values bound in
// order to :P0, :P1 and so on. The alias N gives the count a field name that both engines return.
int count(const QString &sql, const QVariantList &values = {})
{
    return int(query("select count(*) AS N from " + sql, values).AsInteger("N"));
}

// Inserts one row and fails unless exactly one was written. Column names go into the statement
// text while values are bound: ID and Name give "(ID,Name) values (:P0,:P1)".
void row(const QString &table, const QList<QPair<QString, QVariant>> &values)
{
    QStringList columns, marks;
    QVariantList bound;
    for (const auto &[column, value] : values) {
        columns << column;
        // The mark takes its number from the size before the value is appended, so the first is
        // :P0. Appending first would shift every mark by one.
        marks << ":P" + QString::number(bound.size());
        bound << value;
    }
    ASSERT_EQ(
        execSql("insert into " + table + " (" + columns.join(',') + ") values (" + marks.join(',') + ")",
                bound),
        1)
        << table.toStdString();
}

// New ids are random, so creation order says nothing about sort order. Expected lists are sorted
// here to match what listed returns.
QStringList sortedIds(QStringList ids)
{
    ids.sort();
    return ids;
}

// Runs the filter through the ordinary data call and returns the ids sorted, so tests compare
// which records came back and not their order. A record returned twice would still show up twice.
QStringList listed(const TRcFilter &filter)
{
    QVariant data;
    bs_GetCDS(data, filter, true);
    QStringList ids = column(data, "ID");
    ids.sort();
    return ids;
}

// A user of a department of his own with no right group.
QString addClerk(const QString &login)
{
    // The department hangs directly under the top one, and its ParentNo is the path of both ids,
    // each followed by a comma.
    const QString org = newId();
    execSql(
        "insert into s_org (ID, Code, Caption, Actived, ParentID, ParentNo, TreeLevel, OrgDefRuleGroupID) "
        "values (:P0, :P1, :P2, 1, :P3, :P4, 1, '')",
        {org, "BM" + login, "部门" + login, TopOrg, TopOrg + "," + org + ","});
    const QString id = newId();
    // The stored password is the stored form of an empty one, so a test can log this user in with
    // an empty string.
    execSql("insert into s_user (ID, Code, Name, LoginName, Pwd, Actived, SuperUser, OwnerOrgID, "
            "OwnerOrgIDValues) "
            "values (:P0, :P1, :P2, :P3, :P4, 1, 0, :P5, :P6)",
            {id, login, "员工" + login, login, PwdStoredForm(QString()), org, "部门" + login});
    return id;
}

class RecordActions : public TRcPageSessionTest
{
protected:
    const TMdSheet &sheet(const QString &id) { return RequireMdSheet(id); }
    const TMdSheet &customers() { return sheet(CustomerSheetGuid); }

    // Creates a record that is neither protected nor read-only, so a test sets only the flag it is
    // about. Without an owner argument the record belongs to nobody, which is the state the pool
    // tests start from.
    QString customer(const QString &name, const QString &owner = QString(),
                     const QString &ownerName = QString())
    {
        const QString id = newId();
        row("s_customer", {{"ID", id},
                           {"Name", name},
                           {"RcIdentifier", CustomerKind},
                           {"OwnerUserID", owner},
                           {"OwnerUserIDValues", ownerName},
                           {"RcReadOnly", 0},
                           {"Protected", 0},
                           {"RcRule", 8}});
        return id;
    }
    QString owner(const QString &id)
    {
        return query("select OwnerUserID from s_customer where ID = :P0", {id}).AsString("OwnerUserID");
    }
};

TEST_P(RecordActions, ASelectionOfProtectedOrReadOnlyRowsDeletesNothingAndLogsNothing)
{
    const QString a = customer("甲"), b = customer("乙");
    // One record carries only the protected flag and the other only the read-only flag, so each
    // must be enough by itself to prevent the delete.
    execSql("update s_customer set Protected = 1 where ID = :P0", {a});
    execSql("update s_customer set RcReadOnly = 1 where ID = :P0", {b});

    // The page's own list of what may go leaves both out.
    TClientDataSet rows;
    // The flags are text fields here, as the "0" and "1" below show, and the last row leaves
    // Protected null, which counts as not protected.
    for (const char *f : {"ID", "RcReadOnly", "Protected"})
        rows.AddFieldDef(f, ftString, 40);
    rows.CreateDataSet();
    rows.AppendRecord({a, "0", "1"});
    rows.AppendRecord({b, "1", "0"});
    rows.AppendRecord({"{C3}", "0", QVariant()});
    EXPECT_EQ(DeletableRowIds(rows, {0, 1, 2}), QStringList{"{C3}"});
    // An empty selection becomes an id that no record has, so an in (...) list built from it stays
    // valid and matches nothing.
    EXPECT_EQ(QuotedIdList(DeletableRowIds(rows, {0, 1})), "'-1'");

    // The log is compared with its size before the delete, so entries already there do not matter.
    const int logs = count("s_log");
    // The ids go in directly, past DeletableRowIds, so the delete has to check the flags in the
    // database for itself.
    EXPECT_TRUE(DeleteRecords(customers(), {a, b}, true).isEmpty());
    EXPECT_EQ(count("s_customer where ID in (:P0, :P1)", {a, b}), 2);
    EXPECT_EQ(count("s_log"), logs);
}

TEST_P(RecordActions, DetailSheetsOrTheAuditFlagDecideWhatADeleteTakesWithTheRecords)
{
    // The two flags say which dependent rows are expected to go with a record: its detail rows or
    // its audit rows.
    struct Case {
        QString Sheet;
        bool DetailsGo;
        bool AuditRowsGo;
    };
    // A quotation takes its detail rows but leaves its audit rows, an activity takes its audit
    // rows, and a contact takes neither.
    const QList<Case> cases{{Quotation, true, false}, {Activities, false, true}, {Linkmen, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Sheet.toStdString());
        const TMdSheet &s = sheet(c.Sheet);
        // Checks that the sheet definitions still fit the table of cases. A quotation is an audit
        // object too, so its audit rows staying behind is due to its having detail sheets and not
        // to a missing audit flag.
        ASSERT_EQ(!s.DetailMSNode.firstChildElement().isNull(), c.DetailsGo);
        ASSERT_EQ(s.GetIsAuditObj(), c.DetailsGo || c.AuditRowsGo);
        const QString table = s.GetDtName();
        const QString kept = newId(), gone = newId();
        // Only the kept record is protected. Both go into the same delete, so it must pick out one
        // and leave the other whole.
        for (const QString &id : {kept, gone})
            row(table, {{"ID", id}, {"RcReadOnly", 0}, {"Protected", id == kept ? 1 : 0}});
        for (const QString &id : {kept, gone}) {
            // Dependent rows are written for both records and for every sheet, even where they
            // should stay. The counts below can then tell a row that was left from one that never
            // existed.
            row("s_audit", {{"ID", newId()}, {"MstRCID", id}});
            if (c.DetailsGo)
                row("s_quotation_detail", {{"ID", newId()}, {"MstBillId", id}});
        }
        // The result names only the records really deleted, not the ones asked for.
        EXPECT_EQ(DeleteRecords(s, {kept, gone}, true), QStringList{gone});
        EXPECT_EQ(count(table + " where ID = :P0", {gone}), 0);
        EXPECT_EQ(count(table + " where ID = :P0", {kept}), 1);
        EXPECT_EQ(count("s_audit where MstRCID = :P0", {gone}), c.AuditRowsGo ? 0 : 1);
        EXPECT_EQ(count("s_audit where MstRCID = :P0", {kept}), 1);
        if (c.DetailsGo) {
            EXPECT_EQ(count("s_quotation_detail where MstBillId = :P0", {gone}), 0);
            EXPECT_EQ(count("s_quotation_detail where MstBillId = :P0", {kept}), 1);
        }
        // A deleted record leaves exactly one log row, carrying its sheet and the user who deleted
        // it.
        const TClientDataSet log =
            query("select Type, MstRcMDSheetID, OwnerUserId, RcRule from s_log where MstRCID = :P0", {gone});
        ASSERT_EQ(log.RecordCount(), 1);
        EXPECT_EQ(log.AsString("Type"), "删除");
        EXPECT_EQ(log.AsString("MstRcMDSheetID"), s.ID);
        EXPECT_EQ(log.AsString("OwnerUserId"), ag_CurrUser()->ID);
        EXPECT_EQ(log.AsInteger("RcRule"), 2);
        EXPECT_EQ(count("s_log where MstRCID = :P0", {kept}), 0);
    }
}

TEST_P(RecordActions, AnApprovedBillIsNotDeletedWhileItsEffectsStand)
{
    const QString approved = newId(), open = newId();
    // The two bills differ only in their audit state, so that state must be what decides.
    row("s_quotation", {{"ID", approved}, {"RcReadOnly", 0}, {"Protected", 0}, {"AuditState", "审核通过"}});
    row("s_quotation", {{"ID", open}, {"RcReadOnly", 0}, {"Protected", 0}, {"AuditState", "未提交"}});
    row("s_quotation_detail", {{"ID", newId()}, {"MstBillId", approved}});
    const int logs = count("s_log");
    // One approved bill stops the whole selection with an exception. The open bill stays as well,
    // and neither detail rows nor log entries change.
    EXPECT_THROW(DeleteRecords(sheet(Quotation), {approved, open}, true), TMhRegError);
    EXPECT_EQ(count("s_quotation where ID in (:P0, :P1)", {approved, open}), 2);
    EXPECT_EQ(count("s_quotation_detail where MstBillId = :P0", {approved}), 1);
    EXPECT_EQ(count("s_log"), logs);
    // The child page's delete is the same routine.
    EXPECT_THROW(TChildRcQuery({"", CustomerSheetGuid, Quotation, "", "", "", 2}).DeleteRecord(approved),
                 TMhRegError);
    // The exception alone would not prove that the child page left the bill in place, so the row
    // is counted again.
    EXPECT_EQ(count("s_quotation where ID = :P0", {approved}), 1);
    // Chosen alone, the open bill can be deleted, so it was the approved one that held it back
    // before.
    EXPECT_EQ(DeleteRecords(sheet(Quotation), {open}, true), QStringList{open});
}

TEST_P(RecordActions, AnOwnerChangeStoppedAfterThreeOfTenLeavesExactlyThreeWholeChanges)
{
    const QString admin = ag_CurrUser()->ID;
    const QString clerk = addClerk("zhang");
    QStringList ids;
    for (int i = 0; i < 10; ++i)
        ids << customer(QString("客户%1").arg(i), admin, "管理员");
    // A contact of the first customer changes owner with it; one of another owner stays.
    const QString contact = newId(), othersContact = newId();
    // Both contacts hang on the first record and differ only in their owner, so the run must
    // compare the contact's owner with the record's old owner.
    row("s_linkman", {{"ID", contact}, {"MstRcID", ids[0]}, {"OwnerUserID", admin}});
    row("s_linkman", {{"ID", othersContact}, {"MstRcID", ids[0]}, {"OwnerUserID", "{SOMEBODY}"}});

    TChangeRequest request;
    request.NewIds = clerk;
    request.NewNames = "员工zhang";
    request.NewOrgID = "{ORG}";
    request.NewOrgName = "部门zhang";
    request.Reason = "调岗";
    request.Related = {{Linkmen, true}};
    // The run asks before each record whether to go on. Calls 1 to 3 answer yes and call 4 answers
    // no, so records 0 to 2 are changed and record 3 is never begun.
    int asked = 0;
    const TRcChangeRun::TResult result =
        TRcChangeRun(customers(), request).Run(ids, [&] { return ++asked <= 3; });
    EXPECT_TRUE(result.Stopped);
    // Stopping is not a failure: the three finished records are listed in the order given, and the
    // other seven are in neither list.
    EXPECT_EQ(result.Changed, ids.mid(0, 3));
    EXPECT_TRUE(result.Failed.isEmpty());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(owner(ids[i]), i < 3 ? clerk : admin) << i;
    // The history and the log must agree with the records: three changes and no trace of a fourth.
    EXPECT_EQ(count("s_UserChange where CurrUserID = :P0", {clerk}), 3);
    EXPECT_EQ(count("s_log where Type = '所属人变更'"), 3);
    // A history row and its log row share one ID, which is what the join relies on. If they were
    // written with separate ids, it would find nothing.
    const TClientDataSet change = query(
        "select c.OldUserID, c.Remark, l.Remark AS LogRemark, l.MstRCIDValue from s_UserChange c inner join "
        "s_log l on l.ID = c.ID where c.RcID = :P0",
        {ids[0]});
    ASSERT_EQ(change.RecordCount(), 1);
    EXPECT_EQ(change.AsString("OldUserID"), admin);
    EXPECT_EQ(change.AsString("Remark"), "调岗");
    EXPECT_EQ(change.AsString("LogRemark"), "原所属人员:管理员;变更后人员:员工zhang");
    EXPECT_EQ(change.AsString("MstRCIDValue"), "客户0");
    // The contact owned by the old owner follows the record to the new one.
    EXPECT_EQ(query("select OwnerUserID from s_linkman where ID = :P0", {contact}).AsString("OwnerUserID"),
              clerk);
    EXPECT_EQ(
        query("select OwnerUserID from s_linkman where ID = :P0", {othersContact}).AsString("OwnerUserID"),
        "{SOMEBODY}");
}

TEST_P(RecordActions, AChangeWhoseRecordUpdateFailsLeavesNoHistoryClaimingIt)
{
    const QString a = customer("甲", ag_CurrUser()->ID, "管理员");
    const QString b = customer("乙", ag_CurrUser()->ID, "管理员");
    TChangeRequest request;
    request.NewIds = "{NEW}";
    request.NewNames = "新人";
    TRcChangeRun run(customers(), request);
    // Another user moved A meanwhile: its update finds no row in the state it was read in.
    run.SetMasterUpdate([a](const TChangeRow &r, const QString &) {
        auto sql =
            std::make_unique<TSqlInfo>("update s_customer set OwnerUserID = '{NEW}' where ID = :ID and "
                                       "ID <> :A");
        sql->GetParams()->Add(":ID", r.ID);
        sql->GetParams()->Add(":A", a);
        return sql;
    });
    // A comes first on purpose: its failure must not keep the run from changing B.
    const TRcChangeRun::TResult result = run.Run({a, b});
    EXPECT_EQ(result.Failed, QStringList{a});
    EXPECT_EQ(result.Changed, QStringList{b});
    EXPECT_FALSE(result.FirstError.isEmpty());
    // An update that touches no row must leave no history and no log behind, or they would report
    // a change that never happened.
    EXPECT_EQ(count("s_UserChange where RcID = :P0", {a}), 0);
    EXPECT_EQ(count("s_log where MstRCID = :P0", {a}), 0);
    EXPECT_EQ(count("s_UserChange where RcID = :P0", {b}), 1);
    EXPECT_EQ(owner(a), ag_CurrUser()->ID);
}

TEST_P(RecordActions, SharingReplacesTheOldValuesAndSharedToMeShowsAnotherOwnersRecord)
{
    const QString admin = ag_CurrUser()->ID;
    const QString clerk = addClerk("li");
    const QString shared = customer("共享客户", admin, "管理员");
    const QString hidden = customer("私有客户", admin, "管理员");
    // Both records start with the same old share, so the one left out of the run shows what an
    // untouched record looks like.
    execSql("update s_customer set RcRule = 1, ShareIDs = :P0, ShareIDsValues = 'old' where ID in (:P1, :P2)",
            {"'{OLD}'", shared, hidden});

    TChangeRequest request;
    request.Share = true;
    // Ids are stored with their quotes, as in '{OLD}' above, so the new value has to have the same
    // form.
    request.NewIds = "'" + clerk + "'";
    request.NewNames = "员工li";
    request.Reason = "协作";
    const TRcChangeRun::TResult result = TRcChangeRun(customers(), request).Run({shared});
    ASSERT_EQ(result.Changed, QStringList{shared}) << result.FirstError.toStdString();
    const TClientDataSet stored =
        query("select ShareIDs, ShareIDsValues from s_customer where ID = :P0", {shared});
    // The new user stands alone in the field: a share replaces the former list and is not added to
    // it.
    EXPECT_EQ(stored.AsString("ShareIDs"), "'" + clerk + "'");
    EXPECT_EQ(stored.AsString("ShareIDsValues"), "员工li");
    EXPECT_EQ(query("select Remark from s_log where Type = '数据共享' and MstRCID = :P0", {shared})
                  .AsString("Remark"),
              "所属人员:管理员;共享原因:协作");
    // Sharing writes to the log only; the owner-change history is for changes of owner.
    EXPECT_EQ(count("s_UserChange where RcID = :P0", {shared}), 0);

    // The owner's view lists both records, because the hidden one is still shared with its old
    // value.
    EXPECT_EQ(listed(*MySharedFilter(customers(), admin)), sortedIds({shared, hidden}));

    // From here on the clerk is the current user, so the ordinary list below is filtered by his
    // rights.
    ASSERT_TRUE(ag_Login("li", QString()));
    TRcFilter ruled(CustomerSheetGuid, customers().GetRcIdentifier(), "s_customer", -1, true);
    // Limited to the two records of this test, so that an empty result speaks about these and not
    // about others.
    ruled.Filters().AddStrItem("ID", FilterOp::StrInList, QuotedIdList({shared, hidden}), FilterRel::And);
    EXPECT_TRUE(listed(ruled).isEmpty()) << "the rules hide both from him";
    // His own sharing view finds the record that the ordinary list keeps from him, and not the one
    // shared with somebody else.
    EXPECT_EQ(listed(*SharedToMeFilter(customers(), clerk)), QStringList{shared});
}

TEST_P(RecordActions, TheDuplicateSearchListsBothRecordsOfEachPair)
{
    // Two pairs and one single record: a search that listed one record per name, or every record,
    // would give a different result.
    const QString a1 = customer("同名"), a2 = customer("同名"), single = customer("独有");
    const QString b1 = customer("另一对"), b2 = customer("另一对");
    const std::unique_ptr<TRcFilter> filter = DuplicateFilter(customers(), {"Name"});
    EXPECT_EQ(listed(*filter), sortedIds({a1, a2, b1, b2}));
    // Once A1 has a number, the first pair agrees in the name only. The second pair was created
    // without one, and records that lack a value do not count as equal in it, so nothing is
    // listed.
    execSql("update s_customer set TelWork1 = '1' where ID = :P0", {a1});
    EXPECT_EQ(listed(*DuplicateFilter(customers(), {"Name", "TelWork1"})), QStringList{});
    // Field names become part of the statement and cannot be bound like values, so text that is
    // not a plain field name raises an error.
    EXPECT_THROW(DuplicateFilter(customers(), {"Name;drop table s_log"}), TMhRegError);
    Q_UNUSED(single);
}

// Adds nothing to its base; a separate fixture gives the pool tests a suite name of their own.
class CustomerPool : public RecordActions
{
};

TEST_P(CustomerPool, ApplyApproveRejectReleaseAndConvertWriteWhatEachStateAsks)
{
    // A copy of the current user, so the expected values below do not depend on the session
    // object.
    const TUserInfo admin = *ag_CurrUser();
    const TCustomerPool pool(customers());
    const QString free = customer("公海客户");
    const QString owned = customer("有主客户", admin.ID, admin.Name);

    EXPECT_FALSE(pool.Apply(owned, admin)) << "a record with an owner cannot be applied for";
    // Applying fills the Requisition fields and leaves the owner alone. Those fields also mark the
    // record as taken, which is why the second call returns false.
    ASSERT_TRUE(pool.Apply(free, admin));
    EXPECT_FALSE(pool.Apply(free, admin)) << "nor one applied for already";
    TClientDataSet r = query("select * from s_customer where ID = :P0", {free});
    EXPECT_EQ(r.AsString("RequisitionUserID"), admin.ID);
    EXPECT_EQ(r.AsString("RequisitionOrgID"), admin.OrgID);
    EXPECT_EQ(r.AsString("RequisitionOrgIDValues"), admin.OrgName);

    // Rejecting drops the application and keeps the owner.
    EXPECT_TRUE(pool.Reject(free).Failed.isEmpty());
    r = query("select * from s_customer where ID = :P0", {free});
    EXPECT_EQ(r.AsString("RequisitionUserID"), "");
    EXPECT_EQ(r.AsString("OwnerUserID"), "");
    // A rejection is entered in the history although the owner stays the same.
    EXPECT_EQ(
        query("select Remark, CurrUserID from s_UserChange where RcID = :P0", {free}).AsString("Remark"),
        "驳回客户");
    // With no application there is no user to make the owner, so approval raises an error instead
    // of reporting a failed record.
    EXPECT_THROW(pool.Approve(free), TMhRegError) << "nothing left to approve";

    // A rejected record can be applied for again, because the rejection emptied the application
    // fields.
    ASSERT_TRUE(pool.Apply(free, admin));
    const TRcChangeRun::TResult approved = pool.Approve(free);
    ASSERT_EQ(approved.Changed, QStringList{free}) << approved.FirstError.toStdString();
    // Approval moves the applicant and his department into the owner fields and empties all four
    // application fields, so the record no longer looks applied for.
    r = query("select * from s_customer where ID = :P0", {free});
    EXPECT_EQ(r.AsString("OwnerUserID"), admin.ID);
    EXPECT_EQ(r.AsString("OwnerUserIDValues"), admin.Name);
    EXPECT_EQ(r.AsString("OwnerOrgID"), admin.OrgID);
    EXPECT_EQ(r.AsString("OwnerOrgIDValues"), admin.OrgName);
    for (const char *f :
         {"RequisitionUserID", "RequisitionUserIDValues", "RequisitionOrgID", "RequisitionOrgIDValues"})
        EXPECT_EQ(r.AsString(f), "") << f;
    EXPECT_FALSE(r.FieldValue("DistributeTime").isNull());
    EXPECT_EQ(r.AsInteger("IsReclaim"), 0);
    // The remark keeps the earlier rejection row out of this count, so one means one approval
    // entry.
    EXPECT_EQ(
        count("s_UserChange where RcID = :P0 and Remark = '批准申请' and CurrUserID = :P1", {free, admin.ID}),
        1);

    // Releasing three records writes three owner changes to nobody and leaves them without owner department.
    const QStringList three{free, owned, customer("第三", admin.ID, admin.Name)};
    // The customer helper sets no owner department. It is filled in first, since otherwise the
    // check for empty department fields would pass for records that never had one.
    execSql("update s_customer set OwnerOrgID = :P0, OwnerOrgIDValues = :P1 where ID in (:P2, :P3, :P4)",
            {admin.OrgID, admin.OrgName, three[0], three[1], three[2]});
    EXPECT_EQ(pool.Release(three).Changed, three);
    for (const QString &id : three) {
        r = query("select * from s_customer where ID = :P0", {id});
        for (const char *f : {"OwnerUserID", "OwnerUserIDValues", "OwnerOrgID", "OwnerOrgIDValues"})
            EXPECT_EQ(r.AsString(f), "") << f;
        // The missing new owner may be stored as null or as an empty string, and coalesce accepts
        // both.
        EXPECT_EQ(
            count("s_UserChange where RcID = :P0 and Remark = '释放客户' and coalesce(CurrUserID, '') = ''",
                  {id}),
            1);
    }

    // Converting takes the unprotected records to the customer sheet and leaves a protected one.
    const TMdSheet &prospects = sheet(PotentialCustomerSheetGuid);
    // The two prospects differ only in the protected flag.
    const QString p1 = newId(), p2 = newId();
    row("s_customer",
        {{"ID", p1}, {"RcIdentifier", prospects.GetRcIdentifier()}, {"RcReadOnly", 0}, {"Protected", 0}});
    row("s_customer",
        {{"ID", p2}, {"RcIdentifier", prospects.GetRcIdentifier()}, {"RcReadOnly", 0}, {"Protected", 1}});
    // The return value counts the records converted, so the protected one is not in it.
    EXPECT_EQ(TCustomerPool(prospects).Convert({p1, p2}), 1);
    // Both sheets keep their records in the same table and are told apart by RcIdentifier.
    // Converting rewrites that value and the record keeps its ID.
    EXPECT_EQ(query("select RcIdentifier from s_customer where ID = :P0", {p1}).AsString("RcIdentifier"),
              customers().GetRcIdentifier());
    EXPECT_EQ(query("select RcIdentifier from s_customer where ID = :P0", {p2}).AsString("RcIdentifier"),
              prospects.GetRcIdentifier());
}

TEST_P(CustomerPool, OfTwoApplicantsWhoBothSawTheRecordFreeOnlyTheFirstGetsIt)
{
    const QString free = customer("抢手客户");
    // The second applicant differs from the first in id and name only, so nothing but the order of
    // the calls can decide.
    TUserInfo first = *ag_CurrUser(), second = first;
    second.ID = "{SECOND}";
    second.Name = "第二人";
    const TCustomerPool pool(customers());
    EXPECT_TRUE(pool.Apply(free, first));
    // The record still has no owner here, so a check of the owner alone would let the second
    // applicant overwrite the first. Apply must also see the application already stored.
    EXPECT_FALSE(pool.Apply(free, second));
    // Approval takes the applicant from the stored record, so the owner below shows whose
    // application survived.
    ASSERT_EQ(pool.Approve(free).Failed, QStringList{});
    EXPECT_EQ(owner(free), first.ID);
    EXPECT_EQ(query("select RequisitionUserID from s_customer where ID = :P0", {free})
                  .AsString("RequisitionUserID"),
              "");
}

} // namespace

// A parameterized suite runs only when it is instantiated, so each of the two fixtures needs its
// own line.
INSTANTIATE_TEST_SUITE_P(Engines, RecordActions, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         engineName);
// Although the fixture derives from RecordActions, it does not inherit that suite's tests, so only
// the pool tests run here.
INSTANTIATE_TEST_SUITE_P(Engines, CustomerPool, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         engineName);
