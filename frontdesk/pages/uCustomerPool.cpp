/*
 * Changes the applicant and owner columns of s_customer through updates whose where clause repeats
 * the state they rely on. Apply and Convert execute one update directly and judge it by the number
 * of rows changed. Approve, Reject and Release give TRcChangeRun a function that builds the update
 * for a row, along with the reason for the change. The sheet passed to the constructor serves only
 * those runs; the table name is fixed in the SQL.
 */
#include "uCustomerPool.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TUserInfo.h"
#include "mhOpenDataSet.h"
#include "uRcPageQuery.h"
#include "umhGlobalRoutines.h"
#include "umhHistoryRows.h"
#include "umhInfo.h"

namespace
{

// Null and empty both count as no applicant, because a decision clears the column to an empty
// string, not to null.
const QString NoApplicant = QStringLiteral("((RequisitionUserID is null) or (RequisitionUserID = ''))");

} // namespace

TCustomerPool::TCustomerPool(const TMdSheet &sheet) : m_sheet(sheet)
{
}

bool TCustomerPool::Apply(const QString &id, const TUserInfo &user) const
{
    // Check and write are a single statement, so no other user can slip in between. If two users
    // apply at once, the first update changes 1 row and returns true; the second finds
    // RequisitionUserID filled, changes 0 rows and returns false.
    TSqlInfo sql(QStringLiteral("update s_customer set RequisitionUserID = :UserID,RequisitionUserIDValues = "
                                ":UserName,RequisitionOrgID = :OrgID,RequisitionOrgIDValues = :OrgName,"
                                "RcLastModifyDate = :Now where ID = :ID and %1 and %2")
                     .arg(OwnerIsCondition(QString(), QString()), NoApplicant));
    TParameList &p = *sql.GetParams();
    const std::shared_ptr<IDBExec> exec = SessionServices()->DbExec();
    p.Add(QStringLiteral(":UserID"), user.ID);
    p.Add(QStringLiteral(":UserName"), user.Name);
    p.Add(QStringLiteral(":OrgID"), user.OrgID);
    p.Add(QStringLiteral(":OrgName"), user.OrgName);
    // Uses the database server's time, so the workstation's clock does not matter.
    p.Add(QStringLiteral(":Now"), HistoryTimeText(exec->GetServerTime()));
    p.Add(QStringLiteral(":ID"), id);
    return exec->ExecSql(sql) == 1;
}

// Reads the pending application, then runs an update tied to the applicant it found. Approve and
// Reject differ only in the request and the SQL text.
TRcChangeRun::TResult TCustomerPool::decide(const QString &id, bool approve) const
{
    const TClientDataSet row =
        OpenDataSet(*SessionServices()->DbExec(),
                    QStringLiteral("select RequisitionUserID, RequisitionUserIDValues, RequisitionOrgID, "
                                   "RequisitionOrgIDValues from s_customer where ID = :ID"),
                    {{QStringLiteral(":ID"), id}});
    // A record that does not exist and one without an applicant end in the same error, before
    // anything is changed.
    const QString applicant = row.IsEmpty() ? QString() : row.AsString(QStringLiteral("RequisitionUserID"));
    if (applicant.isEmpty())
        throw TMhRegError(1, 0, QStringLiteral("该记录没有待审批的申请"));
    // On approval the applicant's data becomes the new owner data. On rejection those fields stay
    // empty and only the reason is set, since the owner does not change.
    TChangeRequest request;
    if (approve) {
        request.NewIds = applicant;
        request.NewNames = row.AsString(QStringLiteral("RequisitionUserIDValues"));
        request.NewOrgID = row.AsString(QStringLiteral("RequisitionOrgID"));
        request.NewOrgName = row.AsString(QStringLiteral("RequisitionOrgIDValues"));
        request.Reason = QStringLiteral("批准申请");
    } else {
        request.Reason = QStringLiteral("驳回客户");
    }
    TRcChangeRun run(m_sheet, request);
    // The decision holds only for the application it was made on.
    run.SetMasterUpdate([approve, request, applicant](const TChangeRow &r, const QString &now) {
        auto sql = std::make_unique<TSqlInfo>();
        TParameList &p = *sql->GetParams();
        if (approve) {
            // The where clause tests the values from before the update, so RequisitionUserID can
            // be compared and cleared in one statement. If U1 was read but the record now carries
            // U2's application, no row matches and U2's application stays.
            sql->SetSql(QStringLiteral(
                "update s_customer set RequisitionUserID = '',RequisitionUserIDValues = '',RequisitionOrgID "
                "= "
                "'',RequisitionOrgIDValues = '',OwnerUserID = :OwnerUserID,OwnerUserIDValues = "
                ":OwnerUserIDValues,OwnerOrgID = :OwnerOrgID,OwnerOrgIDValues = :OwnerOrgIDValues,"
                "DistributeTime = :Now,IsReclaim = 0,RcLastModifyDate = :Now where ID = :ID and "
                "RequisitionUserID = :Applicant"));
            p.Add(QStringLiteral(":OwnerUserID"), request.NewIds);
            p.Add(QStringLiteral(":OwnerUserIDValues"), request.NewNames);
            p.Add(QStringLiteral(":OwnerOrgID"), request.NewOrgID);
            p.Add(QStringLiteral(":OwnerOrgIDValues"), request.NewOrgName);
        } else {
            // Clears the four application columns and names no owner column.
            sql->SetSql(QStringLiteral(
                "update s_customer set RequisitionUserID = '',RequisitionOrgID= '',RequisitionOrgIDValues= "
                "'',"
                "RequisitionUserIDValues = '',RcLastModifyDate = :Now where ID = :ID and RequisitionUserID = "
                ":Applicant"));
        }
        p.Add(QStringLiteral(":Now"), now);
        p.Add(QStringLiteral(":ID"), r.ID);
        p.Add(QStringLiteral(":Applicant"), applicant);
        return sql;
    });
    return run.Run({id});
}

TRcChangeRun::TResult TCustomerPool::Approve(const QString &id) const
{
    return decide(id, true);
}

TRcChangeRun::TResult TCustomerPool::Reject(const QString &id) const
{
    return decide(id, false);
}

TRcChangeRun::TResult TCustomerPool::Release(const QStringList &ids,
                                             const std::function<bool()> &keepGoing) const
{
    TChangeRequest request;
    request.Reason = QStringLiteral("释放客户");
    TRcChangeRun run(m_sheet, request);
    // The owner department goes with the owner, so a released record belongs to nobody.
    run.SetMasterUpdate([](const TChangeRow &r, const QString &now) {
        // Ties the release to the owner the run saw in this row: if that was U1 and the record has
        // since passed to U2, the update matches nothing and U2 keeps it.
        auto sql = std::make_unique<TSqlInfo>(
            QStringLiteral("update s_customer set OwnerUserID = '',OwnerUserIDValues = '',OwnerOrgID = '',"
                           "OwnerOrgIDValues = '',RcLastModifyDate = :Now where ID = :ID and %1")
                .arg(OwnerIsCondition(QStringLiteral(":OldOwner"), r.OwnerUserID)));
        TParameList &p = *sql->GetParams();
        p.Add(QStringLiteral(":Now"), now);
        p.Add(QStringLiteral(":ID"), r.ID);
        // The parameter goes with its placeholder. A row without an owner is tested as in Apply,
        // where no such parameter is added either.
        if (!r.OwnerUserID.isEmpty())
            p.Add(QStringLiteral(":OldOwner"), r.OwnerUserID);
        return sql;
    });
    return run.Run(ids, keepGoing);
}

int TCustomerPool::Convert(const QStringList &ids) const
{
    // An empty list would leave nothing between the brackets of the in clause, which is not valid
    // SQL.
    if (ids.isEmpty())
        return 0;
    const TMdSheet &customer = RequireMdSheet(CustomerSheetGuid);
    TSqlInfo sql;
    // BindIdList works on the same sql object whose text is being built, so the object is created
    // empty first and gets its text afterwards. A null in Protected counts as not protected,
    // whereas a null in RcReadOnly fails the comparison and leaves the record out.
    sql.SetSql(QStringLiteral("Update s_customer set RcIdentifier = :Customer where ID "
                              "in (%1) and (RcReadOnly = 0) and ((Protected = 0)or(Protected is Null))")
                   .arg(BindIdList(sql, QStringLiteral("Id"), ids)));
    const std::shared_ptr<IDBExec> exec = SessionServices()->DbExec();
    sql.GetParams()->Add(QStringLiteral(":Customer"), customer.GetRcIdentifier());
    // Can be less than the number of ids, as records that fail the conditions are passed over
    // without an error.
    return exec->ExecSql(sql);
}
