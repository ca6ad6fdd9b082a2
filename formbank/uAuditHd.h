#pragma once

#include "mhExport.h"
#include "umhNudInfo.h"

#include <QString>
#include <QStringList>
#include <functional>

class TMdSheet;

// Audit actions and the states they lead to.
enum TAuditAction : quint8 { aaSubmit = 0, aaPass = 1, aaUnAudit = 2, aaOverrule = 3 };
enum TAuditState : quint8 {
    asNotSubmitted = 0,
    asWaiting = 1,
    asInProgress = 2,
    asPassed = 3,
    asOverruled = 4
};

// One audit step of a record as one transaction: the posts the events queue (a bill's stock and money),
// the s_audit row, and the AuditState of the record and its detail rows. The record's update names the
// state the step starts from, so a step another user or an older form applied first is not applied again.
class MH_EXPORT TAuditHdBase
{
public:
    using TStateEvent = std::function<void(const QString &stateText)>;
    using TQueryEvent = std::function<void(bool &allow)>;

    TAuditHdBase(TMdSheet *sheet, const QString &recordID, const QString &detailTables, quint8 isAutomatic);
    virtual ~TAuditHdBase();

    TStateEvent OnSubmitted;
    TStateEvent OnPassed;
    TStateEvent OnUnAudited;
    TStateEvent OnOverruled;
    TQueryEvent OnBeforeUnAudit;
    TQueryEvent OnBeforePass;
    quint8 IsAutomatic;
    std::function<void()> OnAfterAudit;
    TMdSheet *Sheet;
    QString RecordID;
    QString DetailTables;
    QStringList DetailTableList;
    // The posts of the step being written; event handlers add theirs.
    TNUDInfoList Posts;
    QString Remark;

    // Asks for the remark ("系统自动审核" when automatic) and writes the step from CurrentState. Returns the
    // state after the step, CurrentState when nothing was written (remark cancelled, step refused). A step
    // that cannot be written raises with the reason, and nothing of it stays.
    quint8 DoAudit(quint8 action, quint8 currentState);
    quint8 WriteAudit(quint8 action, quint8 currentState);
};
