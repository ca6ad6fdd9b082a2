/*
 * Keeps a claim's expense lines and linked loans in two datasets and writes them by two routes.
 * Lines are edited in memory and reach the database only through the posts queued on save, while
 * linking or removing a loan runs its own transaction at once against a stored claim. A loan goes
 * from open to linked to settled, and the updates that move it name the state they expect, so a
 * loan changed elsewhere is not overwritten.
 */
#include "uChargeBill.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "mhOpenDataSet.h"
#include "mhSqlNames.h"
#include "uEdRecordPost.h"
#include "uIdLists.h"
#include "umhFilter.h"
#include "umhInfo.h"
#include "umhUtils.h"

#include <QDateTime>
#include <QRegularExpression>

const QString TChargeBill::SheetID = QStringLiteral("{61254BE3-0F65-4019-BCBD-64A07CEEA330}");
const QString TChargeBill::LineSheetID = QStringLiteral("{D3DC268E-0870-45FA-B881-933818C54227}");
const QString TChargeBill::LoanSheetID = QStringLiteral("{5CE45344-0C35-4431-B007-1CD1A696BB72}");

namespace
{

const QString Type = QStringLiteral("Type");
const QString Money = QStringLiteral("Money");
// The fields a stored line takes from the line as it stands.
const QStringList LineFields = {QStringLiteral("Summary"),
                                QStringLiteral("Type"),
                                QStringLiteral("Money"),
                                QStringLiteral("OccurDate"),
                                QStringLiteral("Remark"),
                                QStringLiteral("RcCreateUserId"),
                                QStringLiteral("RcCreateUserIdValues"),
                                QStringLiteral("CreateDate"),
                                QStringLiteral("OwnerUserID"),
                                QStringLiteral("OwnerUserIDValues"),
                                QStringLiteral("OwnerOrgId"),
                                QStringLiteral("OwnerOrgIdValues")};

QString auditText(int state)
{
    QString text;
    AuditStateText(state, text);
    return text;
}

QVariant bound(const TCurrency &value)
{
    return QVariant::fromValue(value);
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Only the type decides. A line of 50 without a type is still blank here: TotalMoney and
// QueuePosts pass it over, and Validate is what refuses it.
bool isBlankLine(const TClientDataSet &lines)
{
    return lines.AsString(Type).isEmpty();
}

// The claim may still change: not submitted (any unknown text reads so) or overruled.
QString editableClaim(TSqlInfo &sql)
{
    // The state texts are bound to the statement handed in, so the returned condition belongs in
    // that same statement. The null test stands apart because NOT IN gives unknown for a null
    // state, which would shut that claim out.
    TParameList &p = *sql.GetParams();
    p.Add(QStringLiteral(":Waiting"), auditText(1));
    p.Add(QStringLiteral(":InProgress"), auditText(2));
    p.Add(QStringLiteral(":Passed"), auditText(3));
    return QStringLiteral("((AuditState is null) or (AuditState not in (:Waiting,:InProgress,:Passed)))");
}

// The claim's loan money from the loans it settles now, and what is left after its expenses.
QString claimLoanMoney(const QString &loanTable)
{
    // Inside the subquery TotalMoney is the loans' column; the one subtracted after it is the
    // claim's. Loans of 500 and 300 with expenses of 650 give a BalanceLoanMoney of 800 and a
    // BalanceMoney of 150; without loans COALESCE makes them 0 and -650.
    const QString sum = QStringLiteral("COALESCE((select Sum(TotalMoney) from ") + loanTable +
                        QStringLiteral(" where BalanceChargeBillID = :ClaimID), 0)");
    return QStringLiteral("BalanceLoanMoney = ") + sum + QStringLiteral(", BalanceMoney = ") + sum +
           QStringLiteral(" - TotalMoney");
}

// The claim's loans that stand at From move to To.
TUpdateInfoBase *moveLoans(const QString &loanTable, const QString &recordID, quint8 from, quint8 to)
{
    auto *move = new TUpdateInfoBase(loanTable);
    move->UpdateValues().Add(QStringLiteral("BalanceState"), TChargeBill::BalanceStateText(to));
    TFilters &where = move->Where().Filters();
    where.AddStrItem(QStringLiteral("BalanceChargeBillID"), FilterOp::StrEqual, recordID, FilterRel::And);
    where.AddStrItem(QStringLiteral("BalanceState"), FilterOp::StrEqual, TChargeBill::BalanceStateText(from),
                     FilterRel::And);
    return move;
}

} // namespace

TChargeBill::TChargeBill(const TMdSheet *sheet, const TMdSheet *lineSheet, const TMdSheet *loanSheet)
    : TBillObject(bkExpenseClaim, sheet), m_claimTable(RequireSqlName(sheet->GetDtName())),
      m_lineTable(RequireSqlName(lineSheet->GetDtName())), m_loanTable(RequireSqlName(loanSheet->GetDtName()))
{
    // The topic is required only when the sheet has a Topic field whose InPutNULLValue reads as 0;
    // otherwise it stays optional.
    const QDomElement topic = sheet->FindFieldNode(QStringLiteral("Topic"));
    m_topicRequired =
        !topic.isNull() && VarToIntDef(topic.attribute(QStringLiteral("InPutNULLValue")), 1) == 0;
}

QString TChargeBill::BalanceStateText(quint8 state)
{
    QString text;
    VerifyStateText(state, text);
    return text;
}

QStringList TChargeBill::TypeItems(const TMdSheet &lineSheet)
{
    const QDomElement field = lineSheet.FindFieldNode(Type);
    if (field.isNull())
        return {};
    // A CR LF pair splits twice, and the empty piece between is dropped below, as are blank items.
    static const QRegularExpression separators(QStringLiteral("[,\\r\\n]"));
    QStringList items;
    for (const QString &item : field.attribute(QStringLiteral("DropDownItems")).split(separators))
        if (!item.trimmed().isEmpty())
            items << item.trimmed();
    return items;
}

// ---- lines

void TChargeBill::LoadLines(IDBExec &exec, const QString &recordID)
{
    // The query on ID '-1' is there for its columns, not for rows: AppendBlankCharge needs the
    // fields to set.
    m_lines = recordID.isEmpty() ? OpenDataSet(exec, QStringLiteral("Select * from ") + m_lineTable +
                                                         QStringLiteral(" where ID = '-1'"))
                                 : OpenDataSet(exec,
                                               QStringLiteral("Select * from ") + m_lineTable +
                                                   QStringLiteral(" where MstBillId = :ID Order By Serial "),
                                               {{QStringLiteral(":ID"), recordID}});
    AppendBlankCharge();
}

void TChargeBill::AppendBlankCharge()
{
    const TUserInfo &user = SessionServices()->CurrUser();
    m_lines.Append();
    m_lines.SetFieldValue(Money, bound(TCurrency(0)));
    m_lines.SetFieldValue(QStringLiteral("OccurDate"), QDate::currentDate().startOfDay());
    m_lines.SetFieldValue(QStringLiteral("RcCreateUserId"), user.ID);
    m_lines.SetFieldValue(QStringLiteral("RcCreateUserIdValues"), user.Name);
    m_lines.SetFieldValue(QStringLiteral("CreateDate"), nowText());
    m_lines.SetFieldValue(QStringLiteral("OwnerUserID"), user.ID);
    m_lines.SetFieldValue(QStringLiteral("OwnerUserIDValues"), user.Name);
    m_lines.SetFieldValue(QStringLiteral("OwnerOrgId"), user.OrgID);
    m_lines.SetFieldValue(QStringLiteral("OwnerOrgIdValues"), user.OrgName);
    m_lines.Post();
    if (m_lines.RecordCount() > 1)
        m_lines.Prior();
}

void TChargeBill::SetLineType(const QString &type)
{
    // Read before the edit, since afterwards the line has its type. Only the last line can grow
    // the list: with 3 lines, typing the third adds a fourth and returns to the third, while
    // filling a blank line in the middle adds nothing.
    const bool wasBlank = isBlankLine(m_lines);
    m_lines.Edit();
    m_lines.SetFieldValue(Type, type);
    m_lines.Post();
    if (wasBlank && !type.isEmpty() && m_lines.RecNo() == m_lines.RecordCount()) {
        const int at = m_lines.RecNo();
        AppendBlankCharge();
        m_lines.SetRecNo(at);
    }
}

void TChargeBill::SetLineMoney(const TCurrency &money)
{
    m_lines.Edit();
    m_lines.SetFieldValue(Money, bound(money));
    m_lines.Post();
}

void TChargeBill::SetLineOwner(const QString &userID, const QString &userName, const QString &orgID,
                               const QString &orgName)
{
    m_lines.Edit();
    m_lines.SetFieldValue(QStringLiteral("OwnerUserID"), userID);
    m_lines.SetFieldValue(QStringLiteral("OwnerUserIDValues"), userName);
    m_lines.SetFieldValue(QStringLiteral("OwnerOrgId"), orgID);
    m_lines.SetFieldValue(QStringLiteral("OwnerOrgIdValues"), orgName);
    m_lines.Post();
}

void TChargeBill::DeleteLine()
{
    // The last line is recognised by position, not by its type, so this relies on the list ending
    // in the blank line.
    if (m_lines.IsEmpty() || m_lines.RecNo() == m_lines.RecordCount())
        return;
    m_lines.Delete();
}

// Untyped lines are left out, the same choice QueuePosts makes, so the claim's total matches the
// lines stored.
TCurrency TChargeBill::TotalMoney() const
{
    TCurrency total;
    if (!m_lines.Active())
        return total;
    TClientDataSet lines = m_lines;
    for (lines.First(); !lines.Eof(); lines.Next())
        if (!isBlankLine(lines))
            total += lines.AsCurrency(Money);
    return total;
}

// ---- loans

void TChargeBill::LoadLoans(IDBExec &exec, const QString &recordID)
{
    m_loans = recordID.isEmpty()
                  ? OpenDataSet(exec, QStringLiteral("Select * from ") + m_loanTable +
                                          QStringLiteral(" where Id = '-1'"))
                  : OpenDataSet(exec,
                                QStringLiteral("Select * from ") + m_loanTable +
                                    QStringLiteral(" where BalanceChargeBillID = :ID order by Serial"),
                                {{QStringLiteral(":ID"), recordID}});
}

TCurrency TChargeBill::LoanMoney() const
{
    TCurrency total;
    if (!m_loans.Active())
        return total;
    TClientDataSet loans = m_loans;
    for (loans.First(); !loans.Eof(); loans.Next())
        total += loans.AsCurrency(QStringLiteral("TotalMoney"));
    return total;
}

void TChargeBill::OfferedLoanFilters(TFilters &filters, const QString &recordID) const
{
    filters.AddStrItem(QStringLiteral("AuditState"), FilterOp::StrEqual, auditText(3), FilterRel::And);
    filters.AddStrItem(QStringLiteral("BalanceState"), FilterOp::StrEqual, BalanceStateText(lbOpen),
                       FilterRel::And);
    filters.AddStrItem(QStringLiteral("BalanceChargeBillID"), FilterOp::StrNotEqual, recordID,
                       FilterRel::And);
}

TClientDataSet TChargeBill::openLoans(IDBExec &exec, const QStringList &ids) const
{
    TSqlInfo sql;
    // An empty IN list is not valid SQL, hence the separate query. In the other branch BindIds
    // adds its parameters before SetSql runs, so the code relies on SetSql keeping them.
    if (ids.isEmpty())
        sql.SetSql(QStringLiteral("Select * from ") + m_loanTable + QStringLiteral(" where Id = '-1'"));
    else
        sql.SetSql(QStringLiteral("Select * from ") + m_loanTable + QStringLiteral(" where ID IN (") +
                   idlists::BindIds(sql, QStringLiteral("L"), ids) +
                   QStringLiteral(") AND (AuditState = :Passed) AND (BalanceState = :Open) order by Serial"));
    if (!ids.isEmpty()) {
        sql.GetParams()->Add(QStringLiteral(":Passed"), auditText(3));
        sql.GetParams()->Add(QStringLiteral(":Open"), BalanceStateText(lbOpen));
    }
    return OpenDataSet(exec, sql);
}

// Only adds lines; no loan is linked here. The IDs are parsed and the loans read first, so a bad
// list or no open loan leaves the lines unchanged. Then the trailing blank line comes off and a
// new one closes the list: taxi, blank with two loans becomes taxi, loan, loan, blank.
void TChargeBill::AddLoanLines(IDBExec &exec, const QString &detailBillIds)
{
    TClientDataSet loans = openLoans(exec, idlists::ParseStoredIds(detailBillIds, QStringLiteral("借支单")));
    if (loans.IsEmpty())
        return;
    m_lines.Last();
    if (!m_lines.IsEmpty() && isBlankLine(m_lines))
        m_lines.Delete();
    const TUserInfo &user = SessionServices()->CurrUser();
    for (loans.First(); !loans.Eof(); loans.Next()) {
        m_lines.Append();
        m_lines.SetFieldValue(QStringLiteral("Summary"), loans.AsString(QStringLiteral("Topic")));
        // The type must not be empty, or isBlankLine would drop the line from the total and from
        // the save.
        m_lines.SetFieldValue(Type, QStringLiteral("(无)"));
        m_lines.SetFieldValue(Money, bound(loans.AsCurrency(QStringLiteral("TotalMoney"))));
        m_lines.SetFieldValue(QStringLiteral("OccurDate"), QDate::currentDate().startOfDay());
        m_lines.SetFieldValue(QStringLiteral("RcCreateUserId"), user.ID);
        m_lines.SetFieldValue(QStringLiteral("RcCreateUserIdValues"), user.Name);
        m_lines.SetFieldValue(QStringLiteral("CreateDate"), nowText());
        for (const char *f : {"OwnerUserID", "OwnerUserIDValues", "OwnerOrgId", "OwnerOrgIdValues"})
            m_lines.SetFieldValue(QString::fromLatin1(f), loans.FieldValue(QString::fromLatin1(f)));
        m_lines.Post();
    }
    AppendBlankCharge();
}

// The loan is updated first, so that the sums in the claim's update already include it. Each
// update must change a row, and the loan's WHERE tests its state at the moment of writing, so of
// two claims after the same loan only one gets it. False means the loan was no longer available.
bool TChargeBill::linkLoan(IDBExec &exec, const QString &recordID, const QString &loanID)
{
    TSqlInfoList list;
    auto *loan = new TSqlInfo(QStringLiteral("Update ") + m_loanTable +
                              QStringLiteral(" set BalanceChargeBillID = :ClaimID, BalanceState = :Linked "
                                             "where (ID = :ID) and (BalanceState = :Open) and "
                                             "(AuditState = :Passed)"));
    TParameList &lp = *loan->GetParams();
    lp.Add(QStringLiteral(":ClaimID"), recordID);
    lp.Add(QStringLiteral(":Linked"), BalanceStateText(lbLinked));
    lp.Add(QStringLiteral(":ID"), loanID);
    lp.Add(QStringLiteral(":Open"), BalanceStateText(lbOpen));
    lp.Add(QStringLiteral(":Passed"), auditText(3));
    loan->SetMinRowsAffected(1);
    list.Add(loan);

    auto *claim = new TSqlInfo;
    claim->SetSql(QStringLiteral("Update ") + m_claimTable + QStringLiteral(" set Protected = 1, ") +
                  claimLoanMoney(m_loanTable) + QStringLiteral(" where (ID = :ClaimID) and ") +
                  editableClaim(*claim));
    claim->GetParams()->Add(QStringLiteral(":ClaimID"), recordID);
    claim->SetMinRowsAffected(1);
    list.Add(claim);
    try {
        exec.ExecTransaction(list);
        return true;
    } catch (const TMhRegError &e) {
        if (e.Code() != 302)
            throw;
        // A loan another claim took meanwhile, or no longer approved, is left out; anything else stops.
        const TClientDataSet stored = openLoans(exec, {loanID});
        // Error 302 alone does not tell which update fell short, so the loan is read again. If it
        // is still open and approved, the claim was the one that did not match, and the error goes
        // on to the caller.
        if (!stored.IsEmpty())
            throw;
        return false;
    }
}

// RequireIds checks the whole list before the first link, so one bad ID links nothing. A repeated
// ID is linked once: the second time the loan is no longer open and linkLoan gives false.
QStringList TChargeBill::LinkLoans(IDBExec &exec, const QString &recordID, const QStringList &loanIDs)
{
    QStringList linked;
    try {
        for (const QString &id : idlists::RequireIds(loanIDs, QStringLiteral("借支单")))
            if (linkLoan(exec, recordID, id))
                linked << id;
    } catch (...) {
        // The loans linked before the failure stay linked and shown.
        LoadLoans(exec, recordID);
        throw;
    }
    LoadLoans(exec, recordID);
    return linked;
}

// All or nothing, unlike LinkLoans: the minimum row count is the number of IDs, so with three IDs
// and two matching rows nothing is released. The count holds only if each loan is listed once.
void TChargeBill::RemoveLoans(IDBExec &exec, const QString &recordID, const QStringList &loanIDs)
{
    const QStringList ids = idlists::RequireIds(loanIDs, QStringLiteral("借支单"));
    if (ids.isEmpty())
        return;
    TSqlInfoList list;
    auto *loans = new TSqlInfo;
    loans->SetSql(QStringLiteral("Update ") + m_loanTable +
                  QStringLiteral(" set BalanceState = :Open, BalanceChargeBillID = '' where (ID IN (") +
                  idlists::BindIds(*loans, QStringLiteral("L"), ids) +
                  QStringLiteral("))and(BalanceState = :Linked)and(BalanceChargeBillID = :ClaimID)"));
    TParameList &lp = *loans->GetParams();
    lp.Add(QStringLiteral(":Open"), BalanceStateText(lbOpen));
    lp.Add(QStringLiteral(":Linked"), BalanceStateText(lbLinked));
    lp.Add(QStringLiteral(":ClaimID"), recordID);
    loans->SetMinRowsAffected(int(ids.size()));
    list.Add(loans);

    auto *claim = new TSqlInfo;
    // Runs after the loans are released, so EXISTS and the sums see only what remains. Removing
    // 300 from loans of 500 and 300 leaves Protected at 1 and BalanceLoanMoney at 500; removing
    // both makes each 0.
    claim->SetSql(QStringLiteral("Update ") + m_claimTable +
                  QStringLiteral(" set Protected = CASE WHEN EXISTS (select ID from ") + m_loanTable +
                  QStringLiteral(" where BalanceChargeBillID = :ClaimID) THEN 1 ELSE 0 END, ") +
                  claimLoanMoney(m_loanTable) + QStringLiteral(" where (ID = :ClaimID) and ") +
                  editableClaim(*claim));
    claim->GetParams()->Add(QStringLiteral(":ClaimID"), recordID);
    claim->SetMinRowsAffected(1);
    list.Add(claim);
    exec.ExecTransaction(list);
    LoadLoans(exec, recordID);
}

void TChargeBill::AfterOverrule(IDBExec &exec, const QString &recordID)
{
    // A claim without loans, or one not overruled, matches no row and stays as it is; no row
    // minimum is set, unlike in linkLoan.
    TSqlInfo sql(QStringLiteral("Update ") + m_claimTable +
                 QStringLiteral(" set Protected = 1 where (ID = :ClaimID) and (AuditState = :Overruled) and "
                                "EXISTS (select ID from ") +
                 m_loanTable + QStringLiteral(" where BalanceChargeBillID = :ClaimID)"));
    sql.GetParams()->Add(QStringLiteral(":ClaimID"), recordID);
    sql.GetParams()->Add(QStringLiteral(":Overruled"), auditText(4));
    exec.ExecSql(sql);
}

bool TChargeBill::LinkLoansOfNewBill(IDBExec &exec, const QString &detailBillIds,
                                     const std::function<QString()> &save)
{
    const TClientDataSet loans =
        openLoans(exec, idlists::ParseStoredIds(detailBillIds, QStringLiteral("借支单")));
    if (loans.IsEmpty())
        return false;
    const QString recordID = save();
    if (recordID.isEmpty())
        return false;
    // If another claim takes the loan between the read above and this link, the result is false
    // although the claim has been saved.
    return !LinkLoans(exec, recordID, {loans.AsString(QStringLiteral("ID"))}).isEmpty();
}

// ---- save and audit

bool TChargeBill::Validate(const TBillAsk &, QString &refusal) const
{
    if (m_topicRequired && Topic.isEmpty()) {
        refusal = QStringLiteral("请输入主题");
        return false;
    }
    TClientDataSet lines = m_lines;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        // A line needs both a type and money, or neither, which lets the blank line through. A
        // type with 0 asks for the amount; 50 without a type asks for the type.
        const bool typed = !isBlankLine(lines);
        const bool money = lines.AsCurrency(Money) != 0;
        if (money == typed)
            continue;
        refusal = QStringLiteral("明细第") + QString::number(lines.RecNo()) +
                  (typed ? QStringLiteral("行，请输入费用金额") : QStringLiteral("行，请选择费用类别"));
        return false;
    }
    // Catches a claim of nothing but blank lines, and also lines that cancel out, such as 100 and
    // -100.
    if (TotalMoney() == 0) {
        refusal = QStringLiteral("请输入费用报销金额");
        return false;
    }
    return true;
}

// Sets the totals from the datasets in memory. Expenses of 650 against loans of 500 store a
// BalanceMoney of -150. claimLoanMoney computes the same two balance columns in SQL, so the
// formulas must change together.
void TChargeBill::CollectMasterValues(TParameList &values) const
{
    TBillObject::CollectMasterValues(values);
    TEdRecordPost::SetValue(values, QStringLiteral("TotalMoney"), TotalMoney().ToVariant());
    TEdRecordPost::SetValue(values, QStringLiteral("BalanceLoanMoney"), LoanMoney().ToVariant());
    TEdRecordPost::SetValue(values, QStringLiteral("BalanceMoney"), BalanceMoney().ToVariant());
}

void TChargeBill::QueuePosts(TNUDInfoList &posts, const QString &recordID, bool isNew)
{
    TBillObject::QueuePosts(posts, recordID, isNew);
    // Queued ahead of the inserts; the other way round the delete would remove the new lines.
    // Replacing all lines needs no record of which were edited or deleted.
    auto *stored = new TDeleteInfoBase(m_lineTable);
    stored->Where().Filters().AddStrItem(QStringLiteral("MstBillId"), FilterOp::StrEqual, recordID,
                                         FilterRel::And);
    posts.Add(stored);

    const TUserInfo &user = SessionServices()->CurrUser();
    const QString now = nowText();
    TClientDataSet lines = m_lines;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        if (isBlankLine(lines))
            continue;
        auto *line = new TNewInfoBase(m_lineTable);
        TParameList &v = line->InsertValues();
        v.Add(QStringLiteral("RcRule"), 2);
        v.Add(QStringLiteral("MstBillId"), recordID);
        v.Add(QStringLiteral("MstRcMdSheetID"), ObjectSheetID());
        v.Add(QStringLiteral("MstRcMdSheetIDValues"), ObjectSheetCaption());
        v.Add(QStringLiteral("MstRCID"), ObjectID());
        v.Add(QStringLiteral("MstRCIDValue"), ObjectText());
        // Carries the line's creator and creation date over, so they survive the rewrite, while
        // the last-modified fields below take the current user and one time for all lines.
        for (const QString &f : LineFields)
            v.Add(f, lines.FieldValue(f));
        v.Add(QStringLiteral("MstBillIdValues"), Code);
        v.Add(QStringLiteral("RcLastModifyDate"), now);
        v.Add(QStringLiteral("RcLastModifyUserId"), user.ID);
        v.Add(QStringLiteral("RcLastModifyUserIdValues"), user.Name);
        posts.Add(line);
    }
}

// Reads the same list QueuePosts writes from, so a field added to LineFields is both stored and
// reported here.
bool TChargeBill::StoresLineField(const QString &field) const
{
    return LineFields.contains(field, Qt::CaseInsensitive);
}

// Only queues the update. The dataset behind Loans() keeps the states it was loaded with until
// LoadLoans runs again.
void TChargeBill::QueuePassEffects(TNUDInfoList &posts, const QString &recordID)
{
    posts.Add(moveLoans(m_loanTable, recordID, lbLinked, lbSettled));
}

// The reverse of QueuePassEffects: settled loans return to linked, not to open, so they stay with
// the claim, and linked is the state RemoveLoans requires to release them.
void TChargeBill::QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID)
{
    posts.Add(moveLoans(m_loanTable, recordID, lbSettled, lbLinked));
}
