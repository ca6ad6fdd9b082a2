/*
 * Holds the master data of a bill: the object it is made for, owner, code, topic, date and audit
 * state. LoadMaster fills it from a stored row, Validate checks it before CollectMasterValues
 * hands it over for saving, and the AddLine methods copy owner and object into a line's values.
 * The queue methods and StoresLineField are defaults that do nothing or refuse. AttachAudit ties
 * an audit step to the effects queued when it passes or is undone.
 */
#include "uBillObject.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "mhDataSet.h"
#include "uAuditHd.h"
#include "uEdRecordPost.h"
#include "umhGlobalRoutines.h"
#include "umhUtils.h"

#include <QDateTime>

// The sheet is kept as a plain pointer and may be null; ObjectKinds and FieldCaption test for
// that.
TBillObject::TBillObject(quint8 billKind, const TMdSheet *sheet) : m_sheet(sheet), m_billKind(billKind)
{
}

TBillObject::~TBillObject() = default;

IAppCache::TModuleList TBillObject::ObjectKinds(IAppCache &cache) const
{
    switch (m_billKind) {
    case bkQuotation:
    case bkSalesOrder:
    case bkGathering:
    case bkOutStorage:
        return cache.GetSellModules();
    case bkInquiry:
    case bkPurchase:
    case bkPayment:
    case bkInStorage:
        return cache.GetPurchaseModules();
    case bkExpenseClaim:
        // A claim belongs to a record of a sheet its own sheet is related to.
        return m_sheet ? RltMasterSheets(m_sheet->ID) : IAppCache::TModuleList();
    default:
        return {};
    }
}

void TBillObject::SetObjectKind(const QString &sheetID, const QString &caption)
{
    // A record belongs to its sheet, so another sheet clears the chosen object, while a new
    // caption for the same sheet keeps it. The test has to come before the assignment below, or
    // the two IDs would always be equal.
    if (sheetID != m_objectSheetID)
        SetObject(QString(), QString());
    m_objectSheetID = sheetID;
    m_objectSheetCaption = caption;
}

void TBillObject::SetObject(const QString &recordID, const QString &displayText)
{
    m_objectID = recordID;
    m_objectText = displayText;
}

void TBillObject::LoadMaster(const TClientDataSet &row)
{
    Code = row.AsString(QStringLiteral("Code"));
    Topic = row.AsString(QStringLiteral("Topic"));
    AuditState = quint8(AuditStateFromText(row.AsString(QStringLiteral("AuditState"))));
    // Records kept like bills but without a date of their own (plans) have no OccurDate.
    const QVariant date = row.FieldIndex(QStringLiteral("OccurDate")) >= 0
                              ? row.FieldValue(QStringLiteral("OccurDate"))
                              : QVariant();
    // A missing column or an invalid value leaves a null date; today's date is not put in.
    OccurDate = date.isValid() ? date.toDate() : QDate();
    m_objectSheetID = row.AsString(QStringLiteral("MstRcMdSheetID"));
    m_objectSheetCaption = row.AsString(QStringLiteral("MstRcMdSheetIDValues"));
    SetObject(row.AsString(QStringLiteral("MstRCID")), row.AsString(QStringLiteral("MstRCIDValue")));
    OwnerUserID = row.AsString(QStringLiteral("OwnerUserID"));
    OwnerUserName = row.AsString(QStringLiteral("OwnerUserIDValues"));
    OwnerOrgID = row.AsString(QStringLiteral("OwnerOrgId"));
    OwnerOrgName = row.AsString(QStringLiteral("OwnerOrgIdValues"));
}

// Stops at the first failure and gives only that reason; on success Refusal is left as it was.
// Object and owner are judged by their display texts, not by their IDs.
bool TBillObject::Validate(const TBillAsk &, QString &refusal) const
{
    if (m_objectText.isEmpty())
        refusal = FieldCaption(QStringLiteral("MstRcMdSheetIDValues")) + QStringLiteral("不能为空");
    else if (Code.isEmpty())
        refusal = QStringLiteral("编码不能为空");
    else if (OwnerUserName.isEmpty())
        refusal = FieldCaption(QStringLiteral("OwnerUserIDValues")) + QStringLiteral("不能为空");
    else
        return true;
    return false;
}

void TBillObject::CollectMasterValues(TParameList &values) const
{
    // The audit state is stored as text, the form LoadMaster turns back into a number with
    // AuditStateFromText.
    QString state;
    AuditStateText(AuditState, state);
    TEdRecordPost::SetValue(values, QStringLiteral("Code"), Code);
    TEdRecordPost::SetValue(values, QStringLiteral("Topic"), Topic);
    TEdRecordPost::SetValue(values, QStringLiteral("AuditState"), state);
    TEdRecordPost::SetValue(values, QStringLiteral("OccurDate"), OccurDate);
    TEdRecordPost::SetValue(values, QStringLiteral("MstRcMdSheetID"), m_objectSheetID);
    TEdRecordPost::SetValue(values, QStringLiteral("MstRcMdSheetIDValues"), m_objectSheetCaption);
    TEdRecordPost::SetValue(values, QStringLiteral("MstRCID"), m_objectID);
    TEdRecordPost::SetValue(values, QStringLiteral("MstRCIDValue"), m_objectText);
}

// Queues nothing by default, like the two effect methods below, which the handlers set in
// AttachAudit call.
void TBillObject::QueuePosts(TNUDInfoList &, const QString &, bool)
{
}

void TBillObject::QueuePassEffects(TNUDInfoList &, const QString &)
{
}

void TBillObject::QueueUnauditEffects(TNUDInfoList &, const QString &)
{
}

void TBillObject::AttachAudit(TAuditHdBase &audit)
{
    // The handlers hold plain pointers to the bill and the step, so both have to exist when the
    // audit runs. Posts and RecordID are read at that moment, so a record ID set after attaching
    // still counts. Handlers assigned earlier are replaced.
    TAuditHdBase *step = &audit;
    audit.OnPassed = [this, step](const QString &) { QueuePassEffects(step->Posts, step->RecordID); };
    audit.OnUnAudited = [this, step](const QString &) { QueueUnauditEffects(step->Posts, step->RecordID); };
}

QString TBillObject::FieldCaption(const QString &fieldName) const
{
    // Without a sheet, a field node or a caption the result is the field name itself: a null
    // element returns an empty attribute, so one test covers all three cases.
    const QDomElement field = m_sheet ? m_sheet->FindFieldNode(fieldName) : QDomElement();
    const QString caption = field.attribute(QStringLiteral("Caption"));
    return caption.isEmpty() ? fieldName : caption;
}

void TBillObject::AddLineStamp(TParameList &values) const
{
    // The shared pointer is held in a local so that the session lives as long as the reference to
    // its user is in use.
    const std::shared_ptr<ISessionServices> session = SessionServices();
    const TUserInfo &user = session->CurrUser();
    values.Add(QStringLiteral("RcLastModifyDate"),
               QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    values.Add(QStringLiteral("RcLastModifyUserId"), user.ID);
    values.Add(QStringLiteral("RcLastModifyUserIdValues"), user.Name);
    // The owner comes from the bill, not from the current user: when one user changes another's
    // bill, the line names the first as modifier and the second as owner.
    values.Add(QStringLiteral("OwnerUserID"), OwnerUserID);
    values.Add(QStringLiteral("OwnerUserIDValues"), OwnerUserName);
    values.Add(QStringLiteral("OwnerOrgId"), OwnerOrgID);
    values.Add(QStringLiteral("OwnerOrgIdValues"), OwnerOrgName);
}

void TBillObject::AddLineObject(TParameList &values) const
{
    // Uses the same four field names as CollectMasterValues, so a line names the same object as
    // its bill.
    values.Add(QStringLiteral("MstRcMdSheetID"), m_objectSheetID);
    values.Add(QStringLiteral("MstRcMdSheetIDValues"), m_objectSheetCaption);
    values.Add(QStringLiteral("MstRCID"), m_objectID);
    values.Add(QStringLiteral("MstRCIDValue"), m_objectText);
}

// With this default TypesLineField accepts no field, and the grid's cells without an editor of
// their own only show their values.
bool TBillObject::StoresLineField(const QString &) const
{
    return false;
}

bool TBillObject::TypesLineField(const TMdSheet &lineSheet, const QString &field) const
{
    // The field has to be known to the sheet and sit directly under its MstTbNode, which leaves
    // out fields placed under other nodes. A SysHoldField of 1 rules it out, while a missing or
    // unreadable one counts as 0. StoresLineField decides last.
    const QDomElement node = lineSheet.FindFieldNode(field);
    return !node.isNull() && node.parentNode() == lineSheet.MstTbNode &&
           VarToIntDef(node.attribute(QStringLiteral("SysHoldField")), 0) != 1 && StoresLineField(field);
}
