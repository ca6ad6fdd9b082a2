#pragma once

#include "IAppCache.h"
#include "mhCurrency.h"
#include "uBillObject.h"

#include <QDate>
#include <QString>
#include <QStringList>

class IDBExec;
class TClientDataSet;

// The kind of a plan: what it counts and where it is stored.
enum TPlanKind : quint8 { pkGathering = 11, pkPurchase = 12, pkSell = 13 };
// Who takes part in a plan: users ("人员计划") or departments ("部门计划").
enum TPlanType : quint8 { ptUsers = 0, ptDepartments = 1 };
// The plan states ("未开始", "执行中", "未完成", "已完成").
enum TPlanState : quint8 { psNotStarted = 0, psRunning = 1, psMissed = 2, psDone = 3 };

// A money plan without widgets: a target amount for a period, for a set of users or departments,
// optionally for one kind of object (a sales sheet) or some of its records. Approving the plan sums the
// approved bills of its period and scope into it (gathering bills for a gathering plan, sales orders for a
// sell plan) and sets its state, in the audit step's own transaction; un-auditing resets both. The plan
// object is the bill object of TBillObject: choosing another sheet forgets the chosen records.
class MH_EXPORT TMoneyPlan : public TBillObject
{
public:
    TMoneyPlan(quint8 planKind, const TMdSheet *sheet);

    quint8 PlanKind() const { return BillKind(); }
    // The plan's table (its sheet's) and the table of the bills it counts (none but for gathering and sell
    // plans, whose approval then only sets the state).
    QString PlanTable() const;
    QString SourceTable() const;
    // The sheets a plan object may come from: sales sheets, purchase sheets for kind 12.
    IAppCache::TModuleList PlanObjectKinds(IAppCache &cache) const;
    // Several records may be chosen from the users' and the departments' sheets, one from the others.
    static bool PicksSeveralRecords(const QString &sheetID);

    static QString PlanTypeText(quint8 planType);
    static QString PlanStateText(quint8 planState);
    // Another plan type forgets the participants of the old one.
    void SetPlanType(quint8 planType);
    quint8 PlanType() const { return m_planType; }
    // Participants as the pickers give them: a list of quoted IDs and their names.
    void SetParticipants(const QString &ids, const QString &names);
    const QString &ParticipantIDs() const { return m_participantIDs; }
    const QString &ParticipantNames() const { return m_participantNames; }

    // The stored plan row.
    void LoadPlan(const TClientDataSet &row);

    TCurrency PlanMoney;
    TCurrency BalanceMoney;
    QDate BeginDate;
    QDate EndDate;
    QString Remark;

    TCurrency NotBalanceMoney() const { return PlanMoney - BalanceMoney; }
    // BalanceMoney as a share of PlanMoney, in percent (0 for no plan money); may exceed 100.
    double CompletePercent() const;

    bool Validate(const TBillAsk &ask, QString &refusal) const override;
    // The values a save writes; a new plan starts with nothing completed.
    void CollectPlanValues(TParameList &values, bool isNew) const;
    void CollectMasterValues(TParameList &values) const override;

    // The sum of the approved bills of the stored plan's period and scope: bills dated from the first day
    // to the end of the last, of the plan object's sheet and records when chosen, owned by one of its
    // users or departments. The stored ID lists are parsed into record IDs and bound one by one; a list
    // that is not a list of IDs raises TMhRegError 904 and nothing is counted.
    TCurrency Completion(IDBExec &exec, const TClientDataSet &plan) const;
    // The state an approved plan takes: done at its target, missed once its last day is over, else running.
    // Any other audit state: not started.
    static quint8 PlanStateOf(quint8 auditState, const TCurrency &balance, const TCurrency &planMoney,
                              const QDate &endDate, const QDate &today);

    // Approval adds the completion to the stored amounts and sets the state; un-audit resets them. Both go
    // into the audit step's transaction, so nothing of them stays when the step fails.
    void QueuePassEffects(TNUDInfoList &posts, const QString &recordID) override;
    void QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID) override;
    // The completion the last approval counted.
    const TCurrency &LastCompletion() const { return m_lastCompletion; }

private:
    quint8 m_planType = ptUsers;
    QString m_participantIDs;
    QString m_participantNames;
    TCurrency m_lastCompletion;
};
