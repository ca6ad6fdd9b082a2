#pragma once

#include "uRcPageActions.h"

#include <QString>
#include <QStringList>

class TMdSheet;
class TUserInfo;

// The requisition workflow of the customer pool on s_customer, without widgets: a user applies for a record
// nobody owns, an approver approves (the applicant becomes owner) or rejects, an owner releases records back
// to the pool, and records are converted into records of the customer sheet. Every change names the state
// it expects, so two users can never both get a record.
class TCustomerPool
{
public:
    // Sheet is the page's sheet (a sheet on s_customer).
    explicit TCustomerPool(const TMdSheet &sheet);

    // User applies for the record; false when it has an owner or an applicant by now.
    bool Apply(const QString &id, const TUserInfo &user) const;
    // The applicant becomes the owner (and his department the owner department); "批准申请" in the owner
    // history. Fails when the record was not applied for (any more).
    TRcChangeRun::TResult Approve(const QString &id) const;
    // The application is dropped and the owner stays; "驳回客户" in the owner history.
    TRcChangeRun::TResult Reject(const QString &id) const;
    // The records lose their owner and owner department; "释放客户" in the owner history.
    TRcChangeRun::TResult Release(const QStringList &ids, const std::function<bool()> &keepGoing = {}) const;
    // The records that are neither read-only nor protected become customers (the customer sheet's
    // RcIdentifier); the number converted.
    int Convert(const QStringList &ids) const;

private:
    TRcChangeRun::TResult decide(const QString &id, bool approve) const;

    const TMdSheet &m_sheet;
};
