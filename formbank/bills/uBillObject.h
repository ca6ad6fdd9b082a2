#pragma once

#include "IAppCache.h"
#include "mhExport.h"
#include "umhNudInfo.h"

#include <QDate>
#include <QString>
#include <functional>

class TAuditHdBase;
class TMdSheet;

// The kind of a bill, set by each concrete bill: it decides which objects the bill may belong to and how
// its lines are checked.
enum TBillKind : quint8 {
    bkQuotation = 0,
    bkSalesOrder = 1,
    bkInquiry = 2,
    bkPurchase = 3,
    bkPayment = 4,
    bkGathering = 5,
    bkOutStorage = 6,
    bkInStorage = 7,
    bkExpenseClaim = 8
};

// A question put to the user while a bill is checked; true goes on, false stops the save.
using TBillAsk = std::function<bool(const QString &question)>;

// The master of a business bill without widgets: what the form shows and stores (code, topic, date, the
// object the bill belongs to, proposer and owner), the checks of a save in their order, the values and the
// writes a save queues, and the writes an audit step adds. Concrete bills derive and add theirs.
class MH_EXPORT TBillObject
{
public:
    // Sheet is the bill's own module sheet (captions of the messages), owned by the application cache.
    TBillObject(quint8 billKind, const TMdSheet *sheet);
    virtual ~TBillObject();
    TBillObject(const TBillObject &) = delete;
    TBillObject &operator=(const TBillObject &) = delete;

    quint8 BillKind() const { return m_billKind; }

    // The module sheets the bill's object may come from (sheet ID, caption): customers for the sales side,
    // suppliers for the purchase side, for an expense claim the master sheets its own sheet is related to
    // (of the user's modules), none for other kinds; a bill with objects of its own overrides it.
    virtual IAppCache::TModuleList ObjectKinds(IAppCache &cache) const;
    // Choosing another kind of object forgets the chosen object, in the stored fields too.
    void SetObjectKind(const QString &sheetID, const QString &caption);
    void SetObject(const QString &recordID, const QString &displayText);
    const QString &ObjectSheetID() const { return m_objectSheetID; }
    const QString &ObjectSheetCaption() const { return m_objectSheetCaption; }
    const QString &ObjectID() const { return m_objectID; }
    const QString &ObjectText() const { return m_objectText; }

    // Stored values of a bill's master row (Code, Topic, AuditState, OccurDate, the object and the owner).
    void LoadMaster(const class TClientDataSet &row);

    QString Code;
    QString Topic;
    QDate OccurDate = QDate::currentDate();
    quint8 AuditState = 0;
    QString OwnerUserID;
    QString OwnerUserName;
    QString OwnerOrgID;
    QString OwnerOrgName;

    // Checks a save in order and stops at the first failure, whose text goes to Refusal. A question the
    // user declines stops it too, with Refusal empty.
    virtual bool Validate(const TBillAsk &ask, QString &refusal) const;
    // The master values a save writes, each set once.
    virtual void CollectMasterValues(TParameList &values) const;
    // The writes that go with the master row's own (in the same transaction). New is true for a bill not
    // stored yet.
    virtual void QueuePosts(TNUDInfoList &posts, const QString &recordID, bool isNew);
    // Writes of an audit step, in its transaction: after a pass and after an un-audit.
    virtual void QueuePassEffects(TNUDInfoList &posts, const QString &recordID);
    virtual void QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID);
    // Lets the audit steps of Audit carry this bill's effects; the bill must outlive Audit's steps.
    void AttachAudit(TAuditHdBase &audit);

    // Caption of a field of the bill's sheet, the field name when the sheet has no caption for it.
    QString FieldCaption(const QString &fieldName) const;
    // The values every stored line of the bill carries: modified now by the current user, and the bill's
    // owner.
    void AddLineStamp(TParameList &values) const;
    // The bill's object as its stored lines carry it.
    void AddLineObject(TParameList &values) const;
    // A field of a line that a save stores as the line holds it, not written over by the bill's own
    // values; none for a bill without lines of its own.
    virtual bool StoresLineField(const QString &field) const;
    // A line field the user types straight into the lines grid: a main field of the line sheet that the
    // system does not hold (a related field is chosen from its record, a system field is the system's)
    // and that a save stores as typed.
    bool TypesLineField(const TMdSheet &lineSheet, const QString &field) const;

protected:
    const TMdSheet *m_sheet;

private:
    quint8 m_billKind;
    QString m_objectSheetID;
    QString m_objectSheetCaption;
    QString m_objectID;
    QString m_objectText;
};
