// Expense claims and loans without widgets: the claim's line checks and its lines stored with it, the
// loans it settles linked and removed each in one transaction that names the states it expects, the
// loans' states through the claim's approval and un-audit, a claim made for a loan, and the loan's own
// checks and actions; on both engines.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "ledger.h"
#include "tstBill.h"
#include "tstSystemSession.h"
#include "uAuditHd.h"
#include "uChargeBill.h"
#include "uEdRecordPost.h"
#include "uLoanBill.h"
#include "umhNudInfo.h"

using namespace tstsystem;
using tstbill::cur;

namespace
{

// Answers no to whatever Validate may ask, so a claim that passes in these tests passed without
// being granted a yes.
const TBillAsk NoQuestion = [](const QString &) { return false; };

} // namespace

// Actions works on the two states and the caller's flag alone, so no session is needed.
// unAuditByState is what the audit state permits by itself, and the balance state can take that
// away. Rows two and three differ only in the balance: going from lbOpen to lbLinked turns UnAudit
// and CreateChargeBill off, while the button stays and now shows the claim. The first row shows
// that creating a claim and the button are separate answers: the one is true, the other false.
TEST(LoanActions, FollowTheAuditAndTheClaims)
{
    const struct {
        quint8 audit;
        quint8 balance;
        bool unAuditByState;
        bool unAudit, showBill, createClaim, button, buttonShowsBill;
    } cases[] = {
        {0, lbOpen, false, false, false, true, false, false},
        {3, lbOpen, true, true, false, true, true, false},
        {3, lbLinked, true, false, true, false, true, true},
        {3, lbSettled, true, false, true, false, true, true},
    };
    for (const auto &c : cases) {
        TLoanBill loan;
        loan.AuditState = c.audit;
        loan.BalanceState = c.balance;
        const TLoanActions a = loan.Actions(c.unAuditByState);
        // The states are cast to int because a quint8 would be streamed as a character and leave
        // the failure message unreadable.
        EXPECT_EQ(a.UnAudit, c.unAudit) << int(c.audit) << "/" << int(c.balance);
        EXPECT_EQ(a.ShowBalanceBill, c.showBill) << int(c.audit) << "/" << int(c.balance);
        EXPECT_EQ(a.CreateChargeBill, c.createClaim) << int(c.audit) << "/" << int(c.balance);
        EXPECT_EQ(a.ChargeButton, c.button) << int(c.audit) << "/" << int(c.balance);
        EXPECT_EQ(a.ChargeButtonShowsBill, c.buttonShowsBill) << int(c.audit) << "/" << int(c.balance);
    }
}

// One loan is filled field by field, so each refusal names the first check that still fails. This
// pins the order topic, amount, applicant as well as the texts.
TEST(LoanChecks, TopicAmountAndApplicant)
{
    TLoanBill loan;
    QString refusal;
    EXPECT_FALSE(loan.Validate(refusal));
    EXPECT_EQ(refusal, QStringLiteral("请输入主题"));
    loan.Topic = QStringLiteral("出差");
    EXPECT_FALSE(loan.Validate(refusal));
    EXPECT_EQ(refusal, QStringLiteral("请输入借支金额"));
    // One cent is already enough to get past the amount check.
    loan.TotalMoney = cur("0.01");
    EXPECT_FALSE(loan.Validate(refusal));
    EXPECT_EQ(refusal, QStringLiteral("请选择申请人"));
    loan.OwnerUserName = QStringLiteral("甲");
    EXPECT_TRUE(loan.Validate(refusal));
}

// Runs on each backend listed at the end of the file. The sheets come from the session's cache and
// are only borrowed here. The helpers build claims in memory, write loans straight into the table
// and read rows back, so a test can compare what a bill object believes with what the database
// holds.
class Charge : public TSessionTest
{
protected:
    void SetUp() override
    {
        TSessionTest::SetUp();
        // A fatal assertion or a skip in the base SetUp only leaves that function, so it has to be
        // checked here before the session services are used.
        if (HasFatalFailure() || IsSkipped())
            return;
        const std::shared_ptr<IAppCache> cache = SessionServices()->AppCache();
        claims = cache->GetMdSheet(TChargeBill::SheetID, false);
        lines = cache->GetMdSheet(TChargeBill::LineSheetID, false);
        loans = cache->GetMdSheet(TChargeBill::LoanSheetID, false);
        // The tests and helpers dereference these pointers without looking again, so a missing
        // sheet has to stop the test here.
        ASSERT_NE(claims, nullptr);
        ASSERT_NE(lines, nullptr);
        ASSERT_NE(loans, nullptr);
    }
    // Inserts by SQL and so passes by the loan's own checks and value collection. That lets a test
    // start from whatever pair of states it needs, given as the stored texts. By default the loan
    // is approved and open, which is what a claim can link.
    QString addLoan(const char *money, const char *audit = "审核通过", const char *balance = "未核销")
    {
        const QString id = TEdRecordPost::NewRecordID();
        const TUserInfo &user = SessionServices()->CurrUser();
        // A braced list is evaluated left to right, so ++serial runs before the topic reads
        // serial, and both carry the same number: JK-1 goes with 借支1.
        EXPECT_EQ(
            execSql("insert into s_loan (ID, Code, Topic, TotalMoney, AuditState, BalanceState, "
                    "BalanceChargeBillID, OwnerUserID, OwnerUserIDValues, OwnerOrgId, OwnerOrgIdValues) "
                    "values (:P0, :P1, :P2, :P3, :P4, :P5, '', :P6, :P7, :P8, :P9)",
                    {id, QStringLiteral("JK-%1").arg(++serial), QStringLiteral("借支%1").arg(serial),
                     cur(money).ToVariant(), QString::fromUtf8(audit), QString::fromUtf8(balance), user.ID,
                     user.Name, user.OrgID, user.OrgName}),
            1);
        return id;
    }
    // Builds an unsaved claim with one typed line. Loading with an empty ID starts the lines and
    // loans of a new claim and has to come before a line is edited. The claim has no ID until
    // store gives it one, and linking loans needs that ID.
    std::unique_ptr<TChargeBill> newClaim(const char *money = "50")
    {
        auto bill = std::make_unique<TChargeBill>(claims, lines, loans);
        bill->LoadLines(*exec(), QString());
        bill->LoadLoans(*exec(), QString());
        bill->Code = QStringLiteral("BXD-%1").arg(++serial);
        bill->Topic = QStringLiteral("差旅报销");
        // The last line is the empty one kept for typing. Once it has a type and an amount,
        // another empty line follows it, so a test that calls Last again lands on row 2.
        bill->Lines().Last();
        bill->SetLineType(QStringLiteral("交通费"));
        bill->SetLineMoney(cur(money));
        return bill;
    }
    void save(TChargeBill &bill, const QString &id, bool isNew) { tstbill::saveBill(bill, *claims, id, isNew); }
    QString store(TChargeBill &bill)
    {
        const QString id = TEdRecordPost::NewRecordID();
        save(bill, id, true);
        return id;
    }
    // One audit step as the claim's form takes it; an overrule keeps a claim with loans protected.
    quint8 audit(TChargeBill &bill, const QString &id, quint8 action, quint8 from)
    {
        TAuditHdBase step(claims, id, QStringLiteral("s_charge_detail"), 1);
        // Attached before WriteAudit, so that the claim's handling of its loans is in place when
        // the step is written.
        bill.AttachAudit(step);
        step.Remark = QStringLiteral("备注");
        const quint8 state = step.WriteAudit(action, from);
        if (action == aaOverrule && state == asOverruled)
            bill.AfterOverrule(*exec(), id);
        return state;
    }
    // Queries anew on each call, so the expectations see the database and not what a bill object
    // remembers.
    TClientDataSet loanRow(const QString &id) { return query("select * from s_loan where ID = :P0", {id}); }
    TClientDataSet claimRow(const QString &id)
    {
        return query("select * from s_charge where ID = :P0", {id});
    }
    TMdSheet *claims = nullptr;
    TMdSheet *lines = nullptr;
    TMdSheet *loans = nullptr;
    // Shared by loans and claims: after two loans the next claim is BXD-3. Each test gets a new
    // fixture, so the count starts again at 0.
    int serial = 0;
};

// newClaim supplies a valid first line, so the line under test is row 2, as the refusals say. Half
// a line is refused, whichever half is missing, while a line with neither type nor amount counts
// as the empty one and is passed over.
TEST_P(Charge, LinesAreCheckedByRowAndOnlyTypedLinesCount)
{
    const struct {
        const char *name;
        const char *type;
        const char *money;
        const char *refusal;
    } cases[] = {
        {"money without a type", "", "20", "明细第2行，请选择费用类别"},
        {"a type without money", "餐饮费", "0", "明细第2行，请输入费用金额"},
        {"neither", "", "0", nullptr},
        {"both", "餐饮费", "20", nullptr},
    };
    for (const auto &c : cases) {
        std::unique_ptr<TChargeBill> bill = newClaim();
        bill->Lines().Last();
        bill->SetLineMoney(cur(c.money));
        bill->SetLineType(QString::fromUtf8(c.type));
        QString refusal;
        // A null refusal means that the claim must pass and leave the text empty.
        EXPECT_EQ(bill->Validate(NoQuestion, refusal), c.refusal == nullptr) << c.name;
        EXPECT_EQ(refusal, c.refusal ? QString::fromUtf8(c.refusal) : QString()) << c.name;
    }
    // The only line loses its type and has no amount, so it is passed over as empty and no row is
    // named. The claim is then refused for its total of 0.
    std::unique_ptr<TChargeBill> bill = newClaim("0");
    bill->Lines().First();
    bill->SetLineType(QString());
    QString refusal;
    EXPECT_FALSE(bill->Validate(NoQuestion, refusal));
    EXPECT_EQ(refusal, QStringLiteral("请输入费用报销金额"));
    std::unique_ptr<TChargeBill> untitled = newClaim();
    // refusal still holds the text of the check before, so this also shows that a new refusal
    // replaces it.
    untitled->Topic.clear();
    EXPECT_FALSE(untitled->Validate(NoQuestion, refusal));
    EXPECT_EQ(refusal, QStringLiteral("请输入主题"));
}

TEST_P(Charge, TheExpenseTypesAreTheTypeFieldsItems)
{
    EXPECT_EQ(TChargeBill::TypeItems(*lines),
              QStringList({"交通费", "餐饮费", "住宿费", "办公费", "通讯费", "招待费", "其它"}));
    // Commas and line breaks both separate items, so this text yields three. The second call sees
    // the change, which shows that the items are read from the field each time.
    lines->FindFieldNode(QStringLiteral("Type"))
        .setAttribute(QStringLiteral("DropDownItems"), QStringLiteral("甲,乙\r\n丙"));
    EXPECT_EQ(TChargeBill::TypeItems(*lines), QStringList({"甲", "乙", "丙"}));
}

TEST_P(Charge, TheClaimStoresItsTypedLinesAndReopens)
{
    std::unique_ptr<TChargeBill> bill = newClaim("50");
    bill->Lines().Last();
    bill->SetLineType(QStringLiteral("餐饮费"));
    bill->SetLineMoney(cur("12.5"));
    EXPECT_EQ(bill->Lines().RecordCount(), 3); // the empty line stays last
    EXPECT_EQ(bill->TotalMoney(), cur("62.5"));
    const QString id = store(*bill);
    // Sorted by Serial, so that the first row is the line typed first, 交通费. Three lines are in
    // memory but two are stored: the empty one is left out.
    const TClientDataSet stored =
        query("select * from s_charge_detail where MstBillId = :P0 order by Serial", {id});
    ASSERT_EQ(stored.RecordCount(), 2);
    EXPECT_EQ(stored.AsString("Type"), QStringLiteral("交通费"));
    EXPECT_EQ(stored.AsString("MstBillIdValues"), bill->Code);
    EXPECT_EQ(stored.AsInteger("RcRule"), 2);
    EXPECT_EQ(claimRow(id).AsCurrency("TotalMoney"), cur("62.5"));
    // The balance is the linked loans less the claimed total. Without loans that is 0 - 62.5, and
    // a negative balance is money still due to the claimant.
    EXPECT_EQ(claimRow(id).AsCurrency("BalanceMoney"), cur("-62.5"));

    // Only the lines are loaded here, so Code and Topic are copied over by hand before this claim
    // is saved.
    TChargeBill reopened(claims, lines, loans);
    reopened.LoadLines(*exec(), id);
    EXPECT_EQ(reopened.Lines().RecordCount(), 3);
    EXPECT_EQ(reopened.TotalMoney(), cur("62.5"));
    // Saved again, the lines are the same two.
    reopened.Code = bill->Code;
    reopened.Topic = bill->Topic;
    save(reopened, id, false);
    // Saving an existing claim must not add its lines a second time, which would give four rows.
    EXPECT_EQ(query("select count(*) as N from s_charge_detail where MstBillId = :P0", {id}).AsInteger("N"),
              2);
}

// The steps share one claim of 50 and loans of 300 and 200, and each starts where the one before
// it ended, so they can't be reordered or run alone. Loans can be removed or linked before
// submission and after an overrule, but not while the claim waits for its audit.
TEST_P(Charge, LoansFollowTheClaimThroughLinksAndAuditSteps)
{
    const QString l1 = addLoan("300");
    const QString l2 = addLoan("200");
    std::unique_ptr<TChargeBill> bill = newClaim("50");
    const QString id = store(*bill);
    const QString open = QStringLiteral("未核销"), linked = QStringLiteral("核销审核中"),
                  settled = QStringLiteral("已核销");
    // The lambdas capture this by reference, so each step starts from the state the previous one
    // reached, not from the value at the time the table was built.
    quint8 state = asNotSubmitted;
    const struct {
        const char *name;
        std::function<void()> step;
        QString l1, l2;
        int isProtected;
        const char *loanMoney;
    } steps[] = {
        {"link both",
         [&] {
             // Both loans were open and approved, so both are linked and the loan money is 300 +
             // 200 = 500.
             EXPECT_EQ(bill->LinkLoans(*exec(), id, {l1, l2}).size(), 2);
         },
         linked, linked, 1, "500"},
        {"remove one", [&] { bill->RemoveLoans(*exec(), id, {l2}); }, linked, open, 1, "300"},
        {"submit", [&] { state = audit(*bill, id, aaSubmit, state); }, linked, open, 1, "300"},
        {"overrule", [&] { state = audit(*bill, id, aaOverrule, state); }, linked, open, 1, "300"},
        {"remove the last", [&] { bill->RemoveLoans(*exec(), id, {l1}); }, open, open, 0, "0"},
        {"overrule without loans",
         [&] {
             // An overruled claim may be submitted again. It has no loans now, so the second
             // overrule leaves it unprotected, unlike the first, which kept Protected at 1.
             state = audit(*bill, id, aaSubmit, state);
             state = audit(*bill, id, aaOverrule, state);
         },
         open, open, 0, "0"},
        {"link again", [&] { bill->LinkLoans(*exec(), id, {l1}); }, linked, open, 1, "300"},
        {"approve",
         [&] {
             state = audit(*bill, id, aaSubmit, state);
             // Approval settles the linked loan only. The second loan was removed earlier and
             // stays open.
             state = audit(*bill, id, aaPass, state);
         },
         settled, open, 1, "300"},
        {"unaudit", [&] { state = audit(*bill, id, aaUnAudit, state); }, linked, open, 1, "300"},
        {"remove from a waiting claim",
         [&] { EXPECT_THROW(bill->RemoveLoans(*exec(), id, {l1}), TMhRegError); }, linked, open, 1, "300"},
        {"link to a waiting claim", [&] { EXPECT_THROW(bill->LinkLoans(*exec(), id, {l2}), TMhRegError); },
         linked, open, 1, "300"},
    };
    // The same checks follow every step. For the last two, which throw, they show that the refused
    // change left loans and claim as they were.
    for (const auto &s : steps) {
        s.step();
        const TClientDataSet loan1 = loanRow(l1), loan2 = loanRow(l2), claim = claimRow(id);
        EXPECT_EQ(loan1.AsString("BalanceState"), s.l1) << s.name;
        EXPECT_EQ(loan2.AsString("BalanceState"), s.l2) << s.name;
        // An open loan must name no claim, while a linked or settled one names this claim.
        EXPECT_EQ(loan1.AsString("BalanceChargeBillID"), s.l1 == open ? QString() : id) << s.name;
        EXPECT_EQ(loan2.AsString("BalanceChargeBillID"), s.l2 == open ? QString() : id) << s.name;
        EXPECT_EQ(claim.AsInteger("Protected"), s.isProtected) << s.name;
        EXPECT_EQ(claim.AsCurrency("BalanceLoanMoney"), cur(s.loanMoney)) << s.name;
        // With both loans linked this is 500 - 50 = 450, and with none it is 0 - 50 = -50.
        EXPECT_EQ(claim.AsCurrency("BalanceMoney"), cur(s.loanMoney) - cur("50")) << s.name;
        // The total kept in memory must agree with the stored one, also after a step that threw.
        EXPECT_EQ(bill->LoanMoney(), cur(s.loanMoney)) << s.name;
    }
    EXPECT_EQ(state, asWaiting);
}

TEST_P(Charge, ALoanAnotherClaimTookIsNeitherOfferedNorAdded)
{
    const QString taken = addLoan("300");
    const QString free = addLoan("200");
    const QString waiting = addLoan("100", "等待审核");
    std::unique_ptr<TChargeBill> first = newClaim();
    const QString firstID = store(*first);
    // LinkLoans returns the IDs it really linked, which may be fewer than were asked for.
    ASSERT_EQ(first->LinkLoans(*exec(), firstID, {taken}), QStringList{taken});

    std::unique_ptr<TChargeBill> second = newClaim();
    const QString secondID = store(*second);
    // OfferedLoanFilters adds its conditions to this filter, and running it shows the loans the
    // second claim would be offered. The taken loan and the unapproved one must both be missing.
    TRcFilter offered(TChargeBill::LoanSheetID, QString(), QStringLiteral("s_loan"), -1, false);
    second->OfferedLoanFilters(offered.Filters(), secondID);
    QVariant data;
    Rc_GetCDSData(data, offered);
    TClientDataSet rows;
    rows.SetData(data);
    QStringList ids;
    for (rows.First(); !rows.Eof(); rows.Next())
        ids << rows.AsString("ID");
    EXPECT_EQ(ids, QStringList{free});

    // Picked on a list shown before the first claim took it: nothing of it is added.
    EXPECT_EQ(second->LinkLoans(*exec(), secondID, {taken, waiting, free}), QStringList{free});
    // The loans left out are untouched: the taken one still names the first claim and the waiting
    // one is still open.
    EXPECT_EQ(loanRow(taken).AsString("BalanceChargeBillID"), firstID);
    EXPECT_EQ(loanRow(waiting).AsString("BalanceState"), QStringLiteral("未核销"));
    EXPECT_EQ(second->Loans().RecordCount(), 1);
    // Only the free loan counts, so the sum is 200 and not the 600 of all three picked.
    EXPECT_EQ(claimRow(secondID).AsCurrency("BalanceLoanMoney"), cur("200"));
    EXPECT_EQ(claimRow(firstID).AsCurrency("BalanceLoanMoney"), cur("300"));
}

// LinkLoansOfNewBill gets the save as a callback that returns the new claim's ID, or an empty
// string if nothing was saved. The loans can be linked only once there is an ID to name in them.
TEST_P(Charge, AClaimMadeForALoanLinksItOnlyOnceSaved)
{
    const QString loan = addLoan("880");
    const QString topic = loanRow(loan).AsString("Topic");
    const QString ids = TLoanBill::DetailBillIdsOf(loan);

    // The claim cannot be saved (a required topic is empty): nothing is linked.
    std::unique_ptr<TChargeBill> refused = newClaim();
    refused->AddLoanLines(*exec(), ids);
    refused->Topic.clear();
    QString refusal;
    // Validate runs first, so a refused claim never reaches store. The empty result makes the call
    // return false, and the count of 0 claims below confirms that nothing was written.
    const auto saveRefused = [&]() -> QString {
        return refused->Validate(NoQuestion, refusal) ? store(*refused) : QString();
    };
    EXPECT_FALSE(refused->LinkLoansOfNewBill(*exec(), ids, saveRefused));
    EXPECT_EQ(refusal, QStringLiteral("请输入主题"));
    EXPECT_EQ(loanRow(loan).AsString("BalanceState"), QStringLiteral("未核销"));
    EXPECT_EQ(query("select count(*) as N from s_charge").AsInteger("N"), 0);

    // Not built with newClaim, whose line of 50 would be added to the 880 taken from the loan.
    std::unique_ptr<TChargeBill> bill = std::make_unique<TChargeBill>(claims, lines, loans);
    bill->LoadLines(*exec(), QString());
    bill->LoadLoans(*exec(), QString());
    bill->Code = QStringLiteral("BXD-9");
    bill->Topic = QStringLiteral("借支报销");
    bill->AddLoanLines(*exec(), ids);
    bill->Lines().First();
    // The line made from a loan has this placeholder type and the loan's topic as its summary, so
    // it counts as typed and adds to the total.
    EXPECT_EQ(bill->Lines().AsString("Type"), QStringLiteral("(无)"));
    EXPECT_EQ(bill->Lines().AsString("Summary"), topic);
    EXPECT_EQ(bill->TotalMoney(), cur("880"));
    QString id;
    // The callback also keeps the ID, since LinkLoansOfNewBill itself only tells whether loans
    // were linked.
    EXPECT_TRUE(bill->LinkLoansOfNewBill(*exec(), ids, [&] { return id = store(*bill); }));
    EXPECT_EQ(loanRow(loan).AsString("BalanceChargeBillID"), id);
    EXPECT_EQ(claimRow(id).AsInteger("Protected"), 1);
    // The loan covers the claim exactly: 880 - 880 = 0.
    EXPECT_EQ(claimRow(id).AsCurrency("BalanceMoney"), TCurrency(0));
    // A second claim for the same loan finds nothing open.
    EXPECT_FALSE(bill->LinkLoansOfNewBill(*exec(), ids, [] { return QStringLiteral("never"); }));
}

TEST_P(Charge, IdListsThatAreNoIdListsAreRefused)
{
    const QString loan = addLoan("10");
    std::unique_ptr<TChargeBill> bill = newClaim();
    const QString id = store(*bill);
    // The third text begins with a properly quoted ID and ends with the same ID unquoted, so
    // checking only the first element would let it through.
    for (const QString &hostile : {QStringLiteral("'x') or (1=1"), QStringLiteral("1 or 1=1"),
                                   QStringLiteral("'") + loan + QStringLiteral("',") + loan}) {
        EXPECT_THROW(bill->AddLoanLines(*exec(), hostile), TMhRegError) << hostile.toStdString();
        // The callback saves nothing, which on its own would only give false. The exception
        // therefore comes from the list itself.
        EXPECT_THROW(bill->LinkLoansOfNewBill(*exec(), hostile, [] { return QString(); }), TMhRegError);
    }
    // These two take single IDs instead of one joined text, and each ID is checked too, even when
    // it starts with a real one.
    EXPECT_THROW(bill->LinkLoans(*exec(), id, {loan + QStringLiteral("' or '1'='1")}), TMhRegError);
    EXPECT_THROW(bill->RemoveLoans(*exec(), id, {QStringLiteral("x")}), TMhRegError);
    EXPECT_EQ(loanRow(loan).AsString("BalanceState"), QStringLiteral("未核销"));
}

TEST_P(Charge, ALinkedLoanIsNotUnaudited)
{
    const QString loan = addLoan("300");
    std::unique_ptr<TChargeBill> bill = newClaim();
    const QString id = store(*bill);
    ASSERT_EQ(bill->LinkLoans(*exec(), id, {loan}).size(), 1);
    // A loan form opened before the claim took the loan still offers the un-audit.
    TAuditHdBase step(loans, loan, QString(), 1);
    TLoanBill::AttachAudit(step);
    step.Remark = QStringLiteral("撤销");
    // The loan really is in asPassed, so its audit state alone would allow this step. What refuses
    // it is the link to the claim, and the loan keeps its approval.
    EXPECT_THROW(step.WriteAudit(aaUnAudit, asPassed), TMhRegError);
    EXPECT_EQ(loanRow(loan).AsString("AuditState"), QStringLiteral("审核通过"));

    // The same step on a loan without a claim succeeds, which shows that the refusal above was due
    // to the link.
    const QString open = addLoan("100");
    TAuditHdBase free(loans, open, QString(), 1);
    TLoanBill::AttachAudit(free);
    free.Remark = QStringLiteral("撤销");
    EXPECT_EQ(free.WriteAudit(aaUnAudit, asPassed), asWaiting);
}

TEST_P(Charge, ALoanStoresItsValuesAndStartsOpen)
{
    TLoanBill loan;
    loan.Code = QStringLiteral("JK-1");
    loan.Topic = QStringLiteral("出差");
    loan.Content = QStringLiteral("上海");
    loan.TotalMoney = cur("1234.56");
    loan.ProposDate = QDate(2026, 6, 1);
    TParameList values(loans->GetDtName());
    // The balance state was not set on the loan, so the open state read back below is the one a
    // new loan starts with.
    loan.CollectLoanValues(values, true);
    const QString id = TEdRecordPost::NewRecordID();
    TNUDInfoList posts;
    // release gives up the unique_ptr's hold on the record, and the list carries it from there to
    // Post.
    posts.Add(TEdRecordPost(*loans).NewRecord(id, values).release());
    TEdRecordPost::Post(posts);
    TLoanBill reopened;
    reopened.LoadLoan(loanRow(id));
    EXPECT_EQ(reopened.TotalMoney, cur("1234.56"));
    EXPECT_EQ(reopened.ProposDate, QDate(2026, 6, 1));
    // The state is stored as text and read back as a number: 未核销 in the table is lbOpen in the
    // loan.
    EXPECT_EQ(reopened.BalanceState, lbOpen);
    EXPECT_EQ(loanRow(id).AsString("BalanceState"), QStringLiteral("未核销"));
    EXPECT_TRUE(reopened.BalanceChargeBillID.isEmpty());
}

// Runs each Charge test once per backend. The two loan tests at the top use no database and run
// just once.
INSTANTIATE_TEST_SUITE_P(, Charge, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
