#pragma once

#include "uSellBill.h"
#include "umhStockEffects.h"

#include <QList>
#include <functional>

class IDBExec;
class TAuditHdBase;
class TCounterUpdate;

// A bill of another kind whose rows point at an order (in Column): while one exists the order cannot be
// un-audited, and Refusal says why.
struct TFollowUpCheck {
    QString Table;
    QString Refusal;
    QString Column = QStringLiteral("BalanceObjOrderID");
};

// What differs between the sales order and the purchase bill in what their approval books: the columns
// of the object's totals, the offers whose lines they take, the direction of the booked stock and the
// bills that settle them.
struct TOrderKind {
    quint8 BillKind = bkSalesOrder;
    // The detail table of the approved offers (quotations, inquiries) whose lines an order takes.
    QString OfferDetailTable;
    // Columns of the object: the bill amount is added to Total and Open, Count counts the approved bills,
    // LastTime is the last one's time (FirstTime, when named, the first one's).
    QString TotalColumn;
    QString OpenColumn;
    QString CountColumn;
    QString LastTimeColumn;
    QString FirstTimeColumn;
    // LastTime is the server's time of the approval, else the bill date.
    bool LastTimeFromServer = false;
    // The object's FreeCredit follows its open amount (Credit - Open).
    bool FollowsCredit = false;
    // Approval raises the booked stock of the lines (purchase), else it lowers it (sale).
    bool BooksIn = false;
    // Asked in this order before an un-audit.
    QList<TFollowUpCheck> FollowUps;
};

// An order without widgets: a goods-line bill that takes lines from approved offers, and whose approval,
// inside the audit step's transaction, books the bill on its object (totals, count, last time, protected)
// and on the booked stock of its lines; an un-audit takes both back and is refused while a follow-up bill
// settles the order. The amounts are those of the stored bill and its stored lines, not of a form.
class MH_EXPORT TOrderBill : public TSellBill
{
public:
    TOrderBill(const TOrderKind &kind, const TMdSheet *sheet, const QString &detailTable,
               const QDomDocument &detailLayout = QDomDocument());

    const TOrderKind &Kind() const { return m_kind; }

    // The message of the first follow-up bill that settles the order, empty when there is none.
    static QString FollowUpRefusal(IDBExec &exec, const TOrderKind &kind, const QString &orderID);
    // Whether the stored bill may be approved now; false with the reason. Here always.
    virtual bool CheckPass(IDBExec &exec, const QString &recordID, QString &refusal) const;
    // Lets the audit steps of Audit carry the order's effects (AttachAudit) and checks, on the session's
    // database: CheckPass before a pass, FollowUpRefusal before an un-audit; a refusal goes to Refuse and
    // the step writes nothing. The bill must outlive Audit's steps.
    void AttachOrderAudit(TAuditHdBase &audit, const std::function<void(const QString &)> &refuse);

    // Fills the empty last line with each offer line of IdList (quoted IDs separated by commas, as the
    // pickers and openers give them), in the offers' order: goods, unit, count, price and discount as the
    // offer has them, created now by the current user, then a new empty line. An ID that is not one raises
    // TMhRegError 904 and nothing is taken.
    void ImportOfferLines(IDBExec &exec, const QString &idList);
    // The initial values of an order made from an approved offer, named by the offer's table: its object
    // and DetailBillIds, the quoted IDs of its lines with goods. False when it has none.
    static bool OrderValuesOfOffer(const TSellBill &offer, const QString &offerTable, TParameList &values);

    void QueuePassEffects(TNUDInfoList &posts, const QString &recordID) override;
    void QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID) override;

protected:
    // The stored master row; raises 302 when it is gone.
    TClientDataSet StoredMaster(IDBExec &exec, const QString &recordID) const;
    // What a concrete order adds to the update of its object's row (Pass false: an un-audit).
    virtual void AddObjectValues(TCounterUpdate &object, const TClientDataSet &master, bool pass) const;
    // The order's stored lines as the stock writes read them.
    TStockLines StoredStockLines(const QString &recordID) const;

private:
    void queueEffects(TNUDInfoList &posts, const QString &recordID, bool pass);
    void queueNoFollowUps(TNUDInfoList &posts, const QString &recordID) const;

    TOrderKind m_kind;
};
