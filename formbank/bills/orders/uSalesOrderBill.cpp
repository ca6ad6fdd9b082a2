/*
 * Checks the lines of a sales order against stock and queues the database steps that follow from
 * approving the order or taking the approval back. Validate runs the stock check on the lines
 * being edited and CheckPass runs it on the stored ones, both through StockRefusal. The two Queue
 * methods extend the base's steps and end in queuePlans, which hands the order's amount to the
 * sell plans with a sign for the direction. The options that steer this are read in the
 * constructor, so a later change of the settings does not reach an order object that already
 * exists.
 */
#include "uSalesOrderBill.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "mhOpenDataSet.h"
#include "uCounterUpdate.h"
#include "uEdRecordPost.h"
#include "uSellPlans.h"
#include "umhGlobalRoutines.h"

#include <QHash>

namespace
{

// AddObjectValues moves an object from the second of these sheets to the first.
const QString CustomerSheet = QStringLiteral("{7D7ED0F7-4059-457E-A45C-5172EC78803A}");
const QString PotentialCustomerSheet = QStringLiteral("{FAD55BC9-49FB-4B4C-9201-073474CE496E}");

// An option counts as on for the value 1 alone. A value left invalid, a text that is not a number
// and a number such as 2 all mean off.
bool optionOn(const char *name)
{
    QVariant value;
    GetSysSetValue(QString::fromLatin1(name), value);
    return value.isValid() && value.toInt() == 1;
}

} // namespace

const QString TSalesOrderBill::SheetID = QStringLiteral("{66F9EE7D-2296-48A4-A0D9-8733DF742D8B}");
const QString TSalesOrderBill::LineSheetID = QStringLiteral("{BADE40B5-4855-4460-A7FA-6B12331CE59B}");
const QString TSalesOrderBill::QuotationSheetID = QStringLiteral("{B2C20259-A2B4-4C13-A670-ABA8539D0792}");
const QString TSalesOrderBill::QuotationLineSheetID =
    QStringLiteral("{45C5DDC4-752B-44A8-86AD-2FCA0F926DF5}");
const QString TSalesOrderBill::GatheringSheetID = QStringLiteral("{AF761418-DFDB-4B1C-8823-12EA8F59499A}");
const QString TSalesOrderBill::GatheringPlanSheetID =
    QStringLiteral("{715A5879-EEE9-4FA5-A06E-D160FB80361B}");
const QString TSalesOrderBill::OutStorageSheetID = QStringLiteral("{932C3B02-2202-464B-8713-3988DE6940D4}");

TSalesOrderBill::TSalesOrderBill(const TMdSheet *sheet, const QString &detailTable,
                                 const QDomDocument &detailLayout)
    : TOrderBill(SalesOrderKind(), sheet, detailTable, detailLayout),
      BookChecked(optionOn("BookCountBySellCtr")), StorChecked(optionOn("StorCountBySellCtr")),
      AutoCustomer(optionOn("AutoCus"))
{
}

const TOrderKind &TSalesOrderBill::SalesOrderKind()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The constructor needs it before its own members exist, because it goes to the
    // base.
    static const TOrderKind kind{
        bkSalesOrder,
        QStringLiteral("s_quotation_detail"),
        QStringLiteral("TotalSellMoney"),
        QStringLiteral("TotalReceivables"),
        QStringLiteral("SaleCount"),
        QStringLiteral("LastSaleTime"),
        QStringLiteral("FirstSaleTime"),
        false,
        true,
        false,
        {{QStringLiteral("s_consign_detail"), QStringLiteral("销售单已发生出货业务，不能取消审核！")},
         {QStringLiteral("s_gathering_Detail"), QStringLiteral("销售单已发生收款业务，不能取消审核！")},
         // The plan divides the approved order's amount: an order made editable again would leave it
         // dividing an amount the order may no longer have.
         {QStringLiteral("s_installmentgathering"), QStringLiteral("销售单已设置分期收款，不能取消审核！"),
          QStringLiteral("ImObjBillID")}}};
    return kind;
}

QString TSalesOrderBill::CustomerConsignAdd(IDBExec &exec, const QString &objectID)
{
    // An empty ID gives an empty address without a query, the same answer as an ID that has no
    // row.
    if (objectID.isEmpty())
        return QString();
    const TClientDataSet found =
        OpenDataSet(exec, QStringLiteral("select ConsignAdd from s_customer where id = :ID"),
                    {{QStringLiteral(":ID"), objectID}});
    return found.IsEmpty() ? QString() : found.AsString(QStringLiteral("ConsignAdd"));
}

// Works with running sums, so the line named is the one at which the stock runs out. With 10
// booked and two lines of 6 and 5 for the same goods and storage, the first passes at 6 and the
// second is refused at 11, though 5 alone would fit.
QString TSalesOrderBill::StockRefusal(const TClientDataSet &lines) const
{
    if (!BookChecked && !StorChecked)
        return QString();
    struct TAsked {
        TCurrency Count;
        TCurrency Book;
        TCurrency Real;
    };
    // Keyed by goods and storage, so the stock of a pair is asked for once, at its first line, and
    // later lines are measured against the same figures.
    QHash<QString, TAsked> asked;
    // Stepping through the rows needs a dataset that is not const, hence the copy.
    TClientDataSet walk = lines;
    for (walk.First(); !walk.Eof(); walk.Next()) {
        const QString goods = walk.AsString(QStringLiteral("GoodsID"));
        // A line without goods asks for no stock and is passed over.
        if (goods.isEmpty())
            continue;
        const QString storage = walk.AsString(QStringLiteral("StorageID"));
        const QString key = goods + QLatin1Char('|') + storage;
        auto found = asked.find(key);
        if (found == asked.end()) {
            double book = 0, real = 0;
            GetStockCounts(goods, storage, book, real);
            found =
                asked.insert(key, {TCurrency(0), TCurrency::FromDouble(book), TCurrency::FromDouble(real)});
        }
        // The line's own count is added before the comparison. Asking for exactly what is there
        // passes, because the tests below are strict.
        found->Count += walk.AsCurrency(QStringLiteral("GoodsCount"));
        const QString row = QStringLiteral("明细第%1行").arg(walk.RecNo());
        // The booked stock is tested first, so a line that exceeds both figures is reported for
        // the booked one.
        if (BookChecked && found->Count > found->Book)
            return row + QStringLiteral("商品数量不能大于帐存数量");
        if (StorChecked && found->Count > found->Real)
            return row + QStringLiteral("商品数量不能大于实存数量");
    }
    return QString();
}

bool TSalesOrderBill::Validate(const TBillAsk &ask, QString &refusal) const
{
    // The base's refusal must return at once: the assignment below would otherwise overwrite its
    // message.
    if (!TOrderBill::Validate(ask, refusal))
        return false;
    refusal = StockRefusal(Lines());
    return refusal.isEmpty();
}

bool TSalesOrderBill::CheckPass(IDBExec &exec, const QString &recordID, QString &refusal) const
{
    if (!TOrderBill::CheckPass(exec, recordID, refusal))
        return false;
    // Reads just the columns StockRefusal uses. The order by Serial fixes the sequence of the
    // running sums and with it the line the message names.
    const TClientDataSet stored = OpenDataSet(
        exec,
        QStringLiteral("select GoodsID, StorageID, GoodsCount from %1 where MstBillId = :B order by Serial")
            .arg(DetailTable()),
        {{QStringLiteral(":B"), recordID}});
    refusal = StockRefusal(stored);
    return refusal.isEmpty();
}

void TSalesOrderBill::CollectMasterValues(TParameList &values) const
{
    TOrderBill::CollectMasterValues(values);
    TEdRecordPost::SetValue(values, QStringLiteral("ConsignAdd"), ConsignAdd);
}

void TSalesOrderBill::NewDetailInfo(const TClientDataSet &line, TParameList &values) const
{
    // The added values come from the bill's own fields and not from the line, so the editors must
    // have been read into the bill before lines are written.
    TOrderBill::NewDetailInfo(line, values);
    values.Add(QStringLiteral("ConsignAdd"), ConsignAdd);
    values.Add(QStringLiteral("Linkman"), Linkman);
    values.Add(QStringLiteral("LinkmanPhone"), LinkmanPhone);
}

void TSalesOrderBill::AddObjectValues(TCounterUpdate &object, const TClientDataSet &master, bool pass) const
{
    TOrderBill::AddObjectValues(object, master, pass);
    // Taking an approval back sets nothing here, so this override does not turn a customer into a
    // potential customer again.
    if (pass && AutoCustomer && master.AsString(QStringLiteral("MstRcMdSheetID")) == PotentialCustomerSheet)
        object.Set(QStringLiteral("RcIdentifier"), RequireMdSheet(CustomerSheet).GetRcIdentifier());
}

void TSalesOrderBill::QueuePassEffects(TNUDInfoList &posts, const QString &recordID)
{
    TOrderBill::QueuePassEffects(posts, recordID);
    // Two orders taking the last booked stock at once: the second finds it below zero and stores nothing.
    if (BookChecked)
        stockeffects::RequireStock(posts, StoredStockLines(recordID), scBook, m_sheet->GetDtName());
    queuePlans(posts, recordID, true);
}

// No stock requirement is added in this direction; the plans get the amount with the opposite
// sign.
void TSalesOrderBill::QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID)
{
    TOrderBill::QueueUnauditEffects(posts, recordID);
    queuePlans(posts, recordID, false);
}

// Reads the stored order and not the fields of this object, so the plans are matched and moved by
// what was saved. An order of 500 adds 500 on approval and takes 500 off when the approval is
// withdrawn.
void TSalesOrderBill::queuePlans(TNUDInfoList &posts, const QString &recordID, bool pass)
{
    // Held in a local pointer so that the connection outlives the calls that borrow it by
    // reference.
    const std::shared_ptr<IDBExec> exec = SessionServices()->DbExec();
    const TClientDataSet master = StoredMaster(*exec, recordID);
    const sellplans::TPlanScope scope{
        master.AsString(QStringLiteral("MstRcMdSheetID")), master.AsString(QStringLiteral("MstRCID")),
        master.AsString(QStringLiteral("OwnerUserID")), master.AsString(QStringLiteral("OwnerOrgId")),
        master.FieldValue(QStringLiteral("OccurDate")).toDate()};
    const TCurrency amount = master.AsCurrency(QStringLiteral("OccurMoney"));
    // The plans are looked up afresh in both directions. The amount comes off the plans it was
    // added to as long as the order's object, owner and date and the plans' own terms stay the
    // same in between.
    sellplans::QueueCompletion(posts, *exec, scope, pass ? amount : -amount);
}
