#pragma once

#include "mhExport.h"
#include "uActivityContacts.h"
#include "uFrmAuditBase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TmhDateTimeEdit;
class TmhSpinEdit;

// "历史活动": one contact event (call, visit, meeting) with the record it concerns, a linkman of that record,
// the person responsible, its time and duration, type, topic and description. Saving it brings the concerned
// record's contact figures up to date in the same transaction.
class MH_EXPORT TfrmEdActivity : public TfrmAuditBase
{
    Q_OBJECT
public:
    static const QString LinkmanSheetID;

    explicit TfrmEdActivity(QWidget *owner = nullptr);

    QWidget *pgTabActivity = nullptr;
    QComboBox *cbbMdRltObj = nullptr;
    QLineEdit *btnObjRc = nullptr;
    QToolButton *btnObjRcButton = nullptr;
    TCustomEdCtrItemPnl *cxedtCode = nullptr;
    QComboBox *cxedtTopic = nullptr;
    QToolButton *cxedtTopicButton = nullptr;
    TmhDateTimeEdit *cxdtNextTouchTime = nullptr;
    QComboBox *chkCbbphrase = nullptr;
    QPlainTextEdit *cxmRemark = nullptr;
    QLineEdit *btnLinkman = nullptr;
    QToolButton *btnLinkmanButton = nullptr;
    QLineEdit *btnUserId = nullptr;
    QToolButton *btnUserIdButton = nullptr;
    TmhDateTimeEdit *cxdtStart = nullptr;
    TmhDateTimeEdit *cxdtEnd = nullptr;
    TmhSpinEdit *cxspndtHoure = nullptr;
    QComboBox *cxmrdtType = nullptr;
    QToolButton *cxmrdtTypeButton = nullptr;
    QLabel *lblTopic = nullptr;
    QLabel *lblvAuditState = nullptr;
    QAction *actEdPhrase = nullptr;

    QString ObjRecordId;
    QString LinkmanId;
    QString PrincipalId;

    void UpdateCaption() override;
    void AfterInit() override;
    void ShowRecord() override;
    bool ValidateRecord() override;
    void BeforeNewPost() override;
    void BeforeUpdatePost() override;
    void WriteNewLog(TNUDInfoList &posts) override;
    void WriteEditLog(TNUDInfoList &posts) override;
    void ShowAuditState() override;

    void actEdPhraseExecute();
    void btnLinkmanPropertiesButtonClick();
    void btnObjRcPropertiesButtonClick();
    void btnUserIdPropertiesButtonClick();
    void cbbMdRltObjPropertiesChange();
    void chkCbbphrasePropertiesCloseUp();
    void cxdtEndPropertiesEditValueChanged();
    void cxdtStartPropertiesEditValueChanged();
    void cxedtTopicPropertiesButtonClick();
    void cxmrdtTypePropertiesButtonClick();
    void cxspndtHourePropertiesEditValueChanged();

private:
    QString GetRelatedSheetId() const;
    void CollectActivityValues();
    void LoadPhrases(bool refresh);
    void readNextTouchTime();
    void chooseOptions(const char *field, QComboBox *edit);
    TContactTarget target() const { return {GetRelatedSheetId(), ObjRecordId}; }

    // The record the stored activity concerned when it was read for the update.
    TContactTarget m_storedTarget;
};
