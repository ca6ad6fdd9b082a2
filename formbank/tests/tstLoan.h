#pragma once

// Loans stored as the loan form stores them, for the claim and loan form tests.

#include "ISessionServices.h"
#include "tstBill.h"
#include "tstSystemSession.h"
#include "uEdRecordPost.h"

namespace tstloan
{

// A loan "出差" of Money owned by the current user, in the given audit and settlement states, settled by
// Claim (none when empty). Gives its ID.
inline QString addLoan(const char *money, const char *audit = "审核通过", const char *balance = "未核销",
                       const QString &claim = QString())
{
    const QString id = TEdRecordPost::NewRecordID();
    const TUserInfo &user = SessionServices()->CurrUser();
    EXPECT_EQ(tstsystem::execSql("insert into s_loan (ID, Code, Topic, TotalMoney, AuditState, BalanceState, "
                                 "BalanceChargeBillID, OwnerUserID, OwnerUserIDValues, OwnerOrgId, "
                                 "OwnerOrgIdValues) values (:P0, :P1, '出差', :P2, :P3, :P4, COALESCE(:P5, ''), "
                                 ":P6, :P7, :P8, :P9)",
                                 {id, QStringLiteral("JK-") + id.mid(1, 8), tstbill::cur(money).ToVariant(),
                                  QString::fromUtf8(audit), QString::fromUtf8(balance), claim, user.ID, user.Name,
                                  user.OrgID, user.OrgName}),
              1);
    return id;
}

inline TClientDataSet loanRow(const QString &id)
{
    return tstsystem::query("select * from s_loan where ID = :P0", {id});
}

} // namespace tstloan
