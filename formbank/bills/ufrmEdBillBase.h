#pragma once

#include "uBillObject.h"
#include "uEdFormParts.h"
#include "uFrmAuditBase.h"

#include <memory>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QVBoxLayout;
class TDataSetModel;
class TmhGridView;

// The editor every business bill stands on: the master of the bill's own sheet (code, topic, the object the
// bill belongs to chosen in two steps, kind then record, audit state, date, proposer) above a grid of its
// detail rows, with the whole record road and audit of its bases. The rules live in the bill object; the
// form shows it, copies its editors into it and queues what it writes. Once a bill is submitted its
// editors and grid are read-only. Not registered: concrete bills derive from it.
//
// A concrete bill, in its constructor, sets BillKind and DetailSheet (SetDetailSheet); the opener may set
// SettledBillId before InitEdit. It then overrides what it needs:
// - CreateBillObject: its bill object (rules, extra checks, extra posts in QueuePosts, the writes of a pass
//   and an un-audit in QueuePassEffects / QueueUnauditEffects, which run inside the audit step's
//   transaction; see TBillObject);
// - CreateDetailGrid: a grid of its own over its rows (DetailRows);
// - ReadMasterEditors / CollectMasterValues: master controls of its own (added to lytBillMaster or
//   lytBillFoot in its constructor), read into its bill object or added to ChangedValues;
// - DetailDeleted, LoadBalanceItems, LoadBillObjInfo: what follows a deleted row or a chosen object.
// Every override calls the inherited body first.
class MH_EXPORT TfrmEdBillBase : public TfrmAuditBase
{
    Q_OBJECT
public:
    explicit TfrmEdBillBase(QWidget *owner = nullptr);
    ~TfrmEdBillBase() override;

    // --- set by the concrete bill's constructor (the opener sets SettledBillId) ---
    quint8 BillKind = 0;
    // The detail sheet, owned by the application cache; nullptr until set.
    TMdSheet *DetailSheet = nullptr;
    // The bill this one settles (an order opening its gathering or storage bill); empty otherwise.
    QString SettledBillId;
    // Takes the detail sheet from the application cache; raises when it does not exist.
    void SetDetailSheet(const QString &detailSheetID);

    // --- hooks of the concrete bills (the first two are called once, by the first UpdateCaption) ---
    // The bill object; here a plain TBillObject of BillKind on the form's sheet.
    virtual std::unique_ptr<TBillObject> CreateBillObject();
    // The detail grid, made with Parent; here a grid over CDSDetail.
    virtual TmhGridView *CreateDetailGrid(QWidget *parent);
    // The rows the detail grid shows; here CDSDetail.
    virtual TClientDataSet &DetailRows();
    // Copies the master editors into the bill object, before its checks and its values are taken.
    virtual void ReadMasterEditors();
    // After actDeleteDetail deleted the current row.
    virtual void DetailDeleted();
    // When the bill's object changed: LoadBalanceItems (what the bill settles for it), then LoadBillObjInfo.
    virtual void LoadBillObjInfo(const QString &objectID);
    virtual void LoadBalanceItems(const QString &objectID);
    // The master values into ChangedValues before a post (the bill object's, after ReadMasterEditors).
    virtual void CollectMasterValues();

    void UpdateCaption() override;
    void AfterInit() override;
    void ShowRecord() override;
    bool ValidateRecord() override;
    void BeforeNewPost() override;
    void BeforeUpdatePost() override;
    void CreateAuditHd() override;
    void ShowAuditState() override;
    void SetAuditActions(quint8 state) override;

    // The bill object (valid once InitEdit ran).
    TBillObject &Bill() const;

    // --- designed controls ---
    QWidget *pgTabBillInfoBase = nullptr;
    // Master editors, two to a row; a concrete bill appends rows of its own.
    QGridLayout *lytBillMaster = nullptr;
    QLabel *lblCode = nullptr;
    QLineEdit *edtCode = nullptr;
    QLabel *lblTopic = nullptr;
    QLineEdit *edtTopic = nullptr;
    QLabel *lblObjType = nullptr;
    QComboBox *cbbBillObjType = nullptr;
    QLabel *lblBillObj = nullptr;
    QLineEdit *btnEdtBillObj = nullptr;
    QLabel *lblAudit = nullptr;
    QLabel *lblAuditState = nullptr;
    QLabel *lblOccurDate = nullptr;
    QDateEdit *dtOccurData = nullptr;
    QLabel *lblProposer = nullptr;
    QLineEdit *btnEdtProposer = nullptr;
    // Where the detail grid goes, and a row of controls under it for the concrete bill.
    QVBoxLayout *lytDetail = nullptr;
    QGridLayout *lytBillFoot = nullptr;
    TmhGridView *gridTvDetail = nullptr;
    TClientDataSet CDSDetail;
    TDataSetModel *dsDetail = nullptr;
    QAction *actDeleteDetail = nullptr;
    QAction *actSetDetailGrid = nullptr;
    QMenu *pmBillBase = nullptr;

    // --- handlers ---
    void BillObjChange();
    void btnEdtBillObjPropertiesButtonClick();
    // The object box changed (a record chosen, or cleared with another kind): BillObjChange here.
    virtual void btnEdtBillObjPropertiesEditValueChanged();
    void cbbBillObjTypePropertiesEditValueChanged();
    void btnEdtProposerPropertiesButtonClick();
    void actDeleteDetailExecute();
    void actSetDetailGridExecute();

protected:
    // The detail layout of the detail sheet applied to the grid, with the sheet's captions; a grid with
    // editors of its own binds them again after.
    virtual void LoadDetailGridColumns();
    // The sheet ID of the chosen object kind; empty when none is chosen.
    QString GetBillObjSheetId() const;
    // The detail sheet's stored layout (a null document when none), fresh from the database when asked.
    QDomDocument DetailLayout(bool refresh) const;
    // A question of the bill's checks with OK and Cancel: true for OK.
    bool AskOkCancel(const QString &question);
    // Whether the bill may be edited now (its save is open).
    bool Editable() const;
    // A read-only box of the bill forms whose button (its first action) opens a picker; their labels are
    // FieldLabel's.
    static QLineEdit *PickerEdit(QWidget *parent, const char *objectName);

private:
    void FillBillObjTypes();
    void showObjectKind(const QString &sheetID, const QString &caption);

    std::unique_ptr<TBillObject> m_bill;
};
