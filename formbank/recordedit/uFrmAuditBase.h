#pragma once

#include "uAuditHd.h"
#include "ufrmEdRcByPro.h"

#include <memory>

class QMenu;
class TDataSetModel;
class TmhGridView;

// The record form of audited sheets: the owner submits, an auditor passes or overrules, an approved record
// can be un-audited, and anyone may countersign a waiting record. Each step is one transaction of the audit
// handler, which bill forms hook their stock and money into; a step that fails leaves the form in the state
// the record is stored in. Which actions are open follows the state, and a record that is no longer
// editable says so in the caption.
class MH_EXPORT TfrmAuditBase : public TfrmEdRcByPro
{
    Q_OBJECT
public:
    explicit TfrmAuditBase(QWidget *owner = nullptr);
    ~TfrmAuditBase() override;

    void UpdateCaption() override;
    void ShowRecord() override;
    void SetPrintActions() override;
    void actSaveAndNewExecute() override;

    // --- hooks added here, in this order ---
    virtual void CreateAuditHd();
    virtual void ShowAuditState();
    virtual void SetAuditActions(quint8 state);

    void actPutAuditExecute();
    void actPassAuditExecute();
    void actUnAuditExecute();
    void actOverruleExecute();
    void actNewOpinionExecute();

    // --- designed controls ---
    QWidget *PgTabOpinion = nullptr;
    TmhGridView *grdOpinion = nullptr;
    QWidget *pgTabAuditGrid = nullptr;
    TmhGridView *grdAudit = nullptr;
    QMenu *brsubAuditOp = nullptr;
    QAction *actPutAudit = nullptr;
    QAction *actPassAudit = nullptr;
    QAction *actUnAudit = nullptr;
    QAction *actOverrule = nullptr;
    QAction *actNewOpinion = nullptr;

    // --- state ---
    TClientDataSet AuditList;
    TClientDataSet OpinionList;
    quint8 CurrentAuditState = 0;
    quint8 IsAutoAudit = 0;
    std::unique_ptr<TAuditHdBase> AuditHd;

protected:
    void LoadAuditList();
    void LoadOpinions();

private:
    // One audit step from the current state; a failure is shown and the stored state comes back.
    quint8 audit(quint8 action, quint8 from);
    // Pass, un-audit or overrule.
    void auditorStep(quint8 action);
    quint8 storedState() const;
    void applyCaptionRule();
    void checkReadOnlyBox(quint8 state);

    TDataSetModel *dsAudit = nullptr;
    TDataSetModel *dsOpinion = nullptr;
};
