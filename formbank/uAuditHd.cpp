/*
 * Carries out one audit step on a record: get a remark, let the event handlers refuse the step or
 * queue their own posts, then add the log row, the record's update and one update for each detail
 * table, and execute them together. DoAudit obtains the remark and calls WriteAudit, which does
 * the writing and takes the text from the Remark field, so code calling WriteAudit directly has to
 * set Remark first. Posts is shared with the handlers and is emptied after a refusal and after
 * execution.
 */
#include "uAuditHd.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "formbank.h"
#include "ledger.h"
#include "mhLoader.h"
#include "umhUtils.h"

#include <QWidget>

namespace
{

QString stateText(int state)
{
    QString text;
    AuditStateText(state, text);
    return text;
}

// Joins the texts of several states for one filter value, each in single quotes with commas
// between. The texts come from AuditStateText, the same source as the values written, so filter
// and stored text agree.
QString quotedList(const QList<int> &states)
{
    QStringList texts;
    for (const int s : states)
        texts << QLatin1Char('\'') + stateText(s) + QLatin1Char('\'');
    return texts.join(QLatin1Char(','));
}

// The record is still in the state the step starts from: 1 and 2 count as one, and any other stored
// text, or none, reads as "未提交".
void expectState(TFilters &where, quint8 state)
{
    if (state == asWaiting || state == asInProgress) {
        where.AddStrItem(QStringLiteral("AuditState"), 6, quotedList({asWaiting, asInProgress}), 0);
        return;
    }
    if (state == asPassed || state == asOverruled) {
        where.AddStrItem(QStringLiteral("AuditState"), 2, stateText(state), 0);
        return;
    }
    // The two alternatives get a group of their own. Added flat, they would be combined directly
    // with the ID condition the caller has already put into these filters.
    TFilters &group = where.AddGroupItem(0)->SubFilters();
    group.AddStrItem(QStringLiteral("AuditState"), 7,
                     quotedList({asWaiting, asInProgress, asPassed, asOverruled}), 0);
    group.AddStrItem(QStringLiteral("AuditState"), 0, QString(), 1);
}

} // namespace

// SkipEmptyParts turns an empty detailTables into an empty list, so a record without detail tables
// simply gets no detail updates.
TAuditHdBase::TAuditHdBase(TMdSheet *sheet, const QString &recordID, const QString &detailTables,
                           quint8 isAutomatic)
    : IsAutomatic(isAutomatic), Sheet(sheet), RecordID(recordID), DetailTables(detailTables),
      DetailTableList(detailTables.split(QLatin1Char(','), Qt::SkipEmptyParts))
{
}

TAuditHdBase::~TAuditHdBase() = default;

quint8 TAuditHdBase::DoAudit(quint8 action, quint8 currentState)
{
    QString remark;
    if (IsAutomatic) {
        remark = QStringLiteral("系统自动审核");
    } else {
        void *handle = nullptr;
        const auto ask =
            RequireDllProcAs<TPfrmSmAuditRemarkProc>("formbank.dll", "Pfrm_SmAuditRemark", handle);
        // Lives until the end of this block, past the call to ask, because the function pointer
        // belongs to the library behind handle.
        const TDllHandleGuard guard(handle);
        ask(remark, qobject_cast<QWidget *>(SessionServices()->MainWindow()), action);
    }
    // An empty remark counts as cancelled, so no step goes through here without one; the automatic
    // path has its fixed text.
    if (remark.isEmpty())
        return currentState;
    Remark = remark;
    const quint8 state = WriteAudit(action, currentState);
    // Runs after the transaction and only for a real change: submitting a record already in
    // asWaiting ends in the same state and does not raise it.
    if (state != currentState && OnAfterAudit)
        OnAfterAudit();
    return state;
}

quint8 TAuditHdBase::WriteAudit(quint8 action, quint8 currentState)
{
    // The events run first, so the posts they queue come first in the transaction.
    quint8 state = asWaiting;
    bool allow = true;
    // Submit and un-audit keep the initial asWaiting; pass and overrule replace it. Un-auditing a
    // passed record therefore takes it from 3 to 1, not back to 0.
    switch (action) {
    case aaSubmit:
        if (OnSubmitted)
            OnSubmitted(stateText(asWaiting));
        break;
    case aaPass:
        if (OnBeforePass)
            OnBeforePass(allow);
        if (!allow) {
            // Handlers may already have queued posts before the refusal; they are dropped so that
            // a later step on this object does not carry them along.
            Posts.Clear();
            return currentState;
        }
        state = asPassed;
        if (OnPassed)
            OnPassed(stateText(asPassed));
        break;
    case aaUnAudit:
        if (OnBeforeUnAudit)
            OnBeforeUnAudit(allow);
        if (!allow) {
            Posts.Clear();
            return currentState;
        }
        if (OnUnAudited)
            OnUnAudited(stateText(asWaiting));
        break;
    case aaOverrule:
        state = asOverruled;
        if (OnOverruled)
            OnOverruled(stateText(asOverruled));
        break;
    default:
        break;
    }

    const std::shared_ptr<ISessionServices> session = SessionServices();
    const TUserInfo &user = session->CurrUser();
    // The server's clock is read once, so the log row, the record and its details carry the same
    // time whatever the client's clock says.
    const QString time = session->DbExec()->GetServerTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString newState = stateText(state);
    QString actionText;
    AuditActionText(action, actionText);

    auto *audit = new TNewInfoBase(QStringLiteral("s_audit"));
    TParameList &values = audit->InsertValues();
    values.Add(QStringLiteral("MstRcMdSheetID"), Sheet->ID);
    values.Add(QStringLiteral("MstRCID"), RecordID);
    values.Add(QStringLiteral("RcRule"), 8);
    values.Add(QStringLiteral("AuditType"), actionText);
    values.Add(QStringLiteral("Remark"), Remark);
    values.Add(QStringLiteral("RcCreateUserId"), user.ID);
    values.Add(QStringLiteral("RcCreateUserIdValues"), user.Name);
    values.Add(QStringLiteral("CreateDate"), time);
    Posts.Add(audit);

    const bool passed = state == asPassed;
    auto *record = new TUpdateInfoBase(Sheet->GetDtName());
    record->Where().Filters().AddStrItem(QStringLiteral("ID"), 2, RecordID, 0);
    expectState(record->Where().Filters(), currentState);
    // A record that has left the expected state matches no row; demanding one affected row makes
    // that a failure instead of a silent update of nothing.
    record->SetMinRowsAffected(1);
    TParameList &set = record->UpdateValues();
    set.Add(QStringLiteral("AuditState"), newState);
    // Pass and submit lock the record and overrule unlocks it. Un-audit touches neither flag,
    // since it returns the record to waiting, the state in which submit locks it too.
    if (passed) {
        set.Add(QStringLiteral("AuditUserID"), user.ID);
        set.Add(QStringLiteral("AuditUserIdValues"), user.Name);
        set.Add(QStringLiteral("AuditDateTime"), time);
        set.Add(QStringLiteral("RcReadOnly"), 1);
        set.Add(QStringLiteral("Protected"), 1);
    } else if (action == aaUnAudit) {
        set.Add(QStringLiteral("AuditUserID"), QStringLiteral(""));
        set.Add(QStringLiteral("AuditUserIdValues"), QStringLiteral(""));
        // A value never given is left out of an update; the stamp is cleared by writing NULL itself.
        set.Add(QStringLiteral("AuditDateTime"), QStringLiteral("NULL"), 1);
    } else if (action == aaSubmit) {
        set.Add(QStringLiteral("RcReadOnly"), 1);
        set.Add(QStringLiteral("Protected"), 1);
    } else if (action == aaOverrule) {
        set.Add(QStringLiteral("Protected"), 0);
        set.Add(QStringLiteral("RcReadOnly"), 0);
    }
    Posts.Add(record);

    // Detail rows are found by MstBillId alone and no minimum count is set, so a record without
    // detail rows still goes through. Trimming allows a list written as "A, B".
    for (const QString &table : DetailTableList) {
        auto *detail = new TUpdateInfoBase(table.trimmed());
        detail->Where().Filters().AddStrItem(QStringLiteral("MstBillId"), 2, RecordID, 0);
        TParameList &d = detail->UpdateValues();
        d.Add(QStringLiteral("AuditState"), newState);
        if (passed) {
            d.Add(QStringLiteral("AuditUserID"), user.ID);
            d.Add(QStringLiteral("AuditUserIdValues"), user.Name);
            d.Add(QStringLiteral("AuditDateTime"), time);
        }
        Posts.Add(detail);
    }

    // The destructor empties Posts on return and on throw alike, so the next step starts with an
    // empty list.
    struct TClearPosts {
        TNUDInfoList &posts;
        ~TClearPosts() { posts.Clear(); }
    } clear{Posts};
    // At least the log row and the record's update are queued by now, so a result of zero is a
    // failure just like a negative one.
    if (Nud_TransactionExec(Posts) <= 0)
        throw TMhRegError(302, 2);
    return state;
}
