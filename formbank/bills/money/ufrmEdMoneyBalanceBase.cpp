/*
 * Edits a settlement bill: the user enters an amount and then ticks orders or instalment items in
 * a tree, or types what each settles. The TMoneyBalanceBill holds the figures; the handlers pass
 * input to it, and RecalcBalance recomputes the total and check states and writes them back to the
 * tree. Tree nodes and bill nodes are matched by position alone, so showTree rebuilds the tree
 * after LoadBalanceItems. While m_filling is set, the tree's signals come from the form's own
 * writes and are ignored.
 */
#include "ufrmEdMoneyBalanceBase.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TmhCkTreeList.h"
#include "TmhCurrencyEdit.h"
#include "TmhGridView.h"
#include "mhMsgBox.h"
#include "uEdFormParts.h"
#include "uEdFormRegistry.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

MH_REGISTER_EDFORM(TfrmEdMoneyBalanceBase);

namespace
{

QString money(const TCurrency &value)
{
    return value.ToString(2);
}

} // namespace

// Builds controls without the texts that depend on the kind: a derived class sets BillKind only
// after this constructor has finished, so the captions of lbl13 and lbl10 wait for UpdateCaption.
TfrmEdMoneyBalanceBase::TfrmEdMoneyBalanceBase(QWidget *owner) : TfrmEdBillBase(owner)
{
    setObjectName(QStringLiteral("frmEdMoneyBalanceBase"));
    QWidget *p = pgTabBillInfoBase;
    lbl13 = new QLabel(p);
    lbl13->setObjectName(QStringLiteral("lbl13"));
    crdtPrepayMoney = MoneyEdit(p, "crdtPrepayMoney", true);
    lbl11 = FieldLabel(p, "lbl11", "OccurMoney");
    crdtGatheringMoney = MoneyEdit(p, "crdtGatheringMoney", false);
    lbl12 = new QLabel(QStringLiteral("可用核销金额："), p);
    lbl12->setObjectName(QStringLiteral("lbl12"));
    crdtMaxBalaceMoney = MoneyEdit(p, "crdtMaxBalaceMoney", true);
    lbl14 = FieldLabel(p, "lbl14", "BalanceMoney");
    crdtCurrBalace = MoneyEdit(p, "crdtCurrBalace", true);
    // Read once before adding, since rowCount grows with the new widgets; the two rows go below
    // what the base class laid out.
    const int row = lytBillMaster->rowCount();
    lytBillMaster->addWidget(lbl13, row, 0);
    lytBillMaster->addWidget(crdtPrepayMoney, row, 1);
    lytBillMaster->addWidget(lbl11, row, 2);
    lytBillMaster->addWidget(crdtGatheringMoney, row, 3);
    lytBillMaster->addWidget(lbl12, row + 1, 0);
    lytBillMaster->addWidget(crdtMaxBalaceMoney, row + 1, 1);
    lytBillMaster->addWidget(lbl14, row + 1, 2);
    lytBillMaster->addWidget(crdtCurrBalace, row + 1, 3);

    lbl10 = new QLabel(p);
    lbl10->setObjectName(QStringLiteral("lbl10"));
    lstBill = new TmhCkTreeList(p);
    lstBill->setObjectName(QStringLiteral("lstBill"));
    lstBill->setColumnCount(BalanceColumnCount);
    lstBill->setHeaderLabels({QStringLiteral("单据编码"), QStringLiteral("金额"),
                              QStringLiteral("已核销金额"), QStringLiteral("未核销金额"),
                              QStringLiteral("本次核销金额"), QStringLiteral("ID")});
    lstBill->setColumnHidden(LstColBillId, true);
    lstBill->header()->resizeSection(LstColBillCode, 180);
    // Only the settled-now cell is typed into, on a double click while the bill may be edited.
    lstBill->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lytDetail->addWidget(lbl10);
    lytDetail->addWidget(lstBill, 1);

    const auto recalc = [this](TmhCurrencyEdit *) {
        RunShowingErrors(this, [this] { crdtGatheringMoneyPropertiesEditValueChanged(); });
    };
    connect(crdtGatheringMoney, &TmhCurrencyEdit::ValueChanged, this, recalc);
    connect(crdtPrepayMoney, &TmhCurrencyEdit::ValueChanged, this, recalc);
    // showNodes sets boxes and texts itself. Without the m_filling test those writes could come
    // back as user input and start another recalculation.
    connect(lstBill, &TmhCkTreeList::OnCheckedChange, this, [this](QTreeWidgetItem *node) {
        if (!m_filling)
            RunShowingErrors(this, [this, node] { lstBillCheckedChange(node); });
    });
    connect(lstBill, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *node, int column) {
        if (column == LstColCurrBalanceMoney && Editable())
            lstBill->editItem(node, column);
    });
    connect(lstBill, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node, int column) {
        if (!m_filling && column == LstColCurrBalanceMoney)
            RunShowingErrors(this, [this, node] { LstColCurrBalanceMoneyPropertiesEditValueChanged(node); });
    });
}

TfrmEdMoneyBalanceBase::~TfrmEdMoneyBalanceBase() = default;

// The cast holds because CreateBillObject makes a TMoneyBalanceBill; an override has to return
// that type or one derived from it.
TMoneyBalanceBill &TfrmEdMoneyBalanceBase::MoneyBill() const
{
    return static_cast<TMoneyBalanceBill &>(Bill());
}

std::unique_ptr<TBillObject> TfrmEdMoneyBalanceBase::CreateBillObject()
{
    return std::make_unique<TMoneyBalanceBill>(BillKind, Sheet);
}

void TfrmEdMoneyBalanceBase::UpdateCaption()
{
    TfrmEdBillBase::UpdateCaption();
    // The settlements are the tree's, not rows of a grid.
    gridTvDetail->hide();
    actDeleteDetail->setVisible(false);
    actSetDetailGrid->setVisible(false);
    const TMoneyBalanceKind &kind = MoneyBill().Kind();
    lbl13->setText(kind.PrepayCaption);
    lbl10->setText(kind.BillsCaption);
    for (TmhCurrencyEdit *box : {crdtPrepayMoney, crdtGatheringMoney, crdtMaxBalaceMoney, crdtCurrBalace}) {
        TCurrencyEditProperties props = box->Properties();
        SetNumberFormat(props, Sheet->FindFieldNode(QStringLiteral("OccurMoney")));
        box->SetProperties(props);
    }
}

void TfrmEdMoneyBalanceBase::AfterInit()
{
    // Zeroing the boxes and passing on SettledBillId come before the base class call, so amounts
    // loaded during it are not wiped and the tree is limited to the right order.
    for (TmhCurrencyEdit *box : {crdtGatheringMoney, crdtMaxBalaceMoney, crdtCurrBalace, crdtPrepayMoney})
        box->SetValue(QVariant::fromValue(TCurrency()));
    MoneyBill().SettledBillId = SettledBillId;
    TfrmEdBillBase::AfterInit();
}

void TfrmEdMoneyBalanceBase::ShowRecord()
{
    MoneyBill().SettledBillId = SettledBillId;
    TfrmEdBillBase::ShowRecord();
    // Works on the master values, prepayment and tree loaded by the base class call, and may
    // change the prepayment of an approved bill, so both boxes are written afterwards.
    MoneyBill().TakeStoredAmounts(RowData);
    crdtGatheringMoney->SetValue(QVariant::fromValue(MoneyBill().Amount));
    crdtPrepayMoney->SetValue(QVariant::fromValue(MoneyBill().Prepay()));
    RecalcBalance();
}

void TfrmEdMoneyBalanceBase::ReadMasterEditors()
{
    TfrmEdBillBase::ReadMasterEditors();
    const QVariant amount = crdtGatheringMoney->Value();
    // An empty amount box counts as a default TCurrency.
    MoneyBill().Amount = amount.isValid() ? amount.value<TCurrency>() : TCurrency();
}

void TfrmEdMoneyBalanceBase::LoadBillObjInfo(const QString &objectID)
{
    TfrmEdBillBase::LoadBillObjInfo(objectID);
    // Takes the object from the bill, not from objectID, so the bill must already hold the new
    // object.
    MoneyBill().LoadPrepay(*SessionServices()->DbExec());
    crdtPrepayMoney->SetValue(QVariant::fromValue(MoneyBill().Prepay()));
    // Called directly so the available amount is refreshed even if the prepayment box reports no
    // change.
    crdtGatheringMoneyPropertiesEditValueChanged();
}

void TfrmEdMoneyBalanceBase::LoadBalanceItems(const QString &objectID)
{
    TfrmEdBillBase::LoadBalanceItems(objectID);
    MoneyBill().LoadBalanceItems(*SessionServices()->DbExec(), RecordID);
    showTree();
}

void TfrmEdMoneyBalanceBase::btnEdtBillObjPropertiesEditValueChanged()
{
    TfrmEdBillBase::btnEdtBillObjPropertiesEditValueChanged();
    // Without an object nothing is offered and there is no prepayment.
    if (MoneyBill().ObjectID().isEmpty()) {
        LoadBalanceItems(QString());
        LoadBillObjInfo(QString());
    }
}

void TfrmEdMoneyBalanceBase::DetailDeleted()
{
    TfrmEdBillBase::DetailDeleted();
    RecalcBalance();
}

void TfrmEdMoneyBalanceBase::SetAuditActions(quint8 state)
{
    TfrmEdBillBase::SetAuditActions(state);
    const bool editable = Editable();
    // A bill that may not be edited loses its check boxes and selection; typing is blocked
    // separately by the Editable() test on the double click.
    lstBill->SetShowCheck(editable);
    lstBill->setSelectionMode(editable ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
    for (QWidget *w : std::initializer_list<QWidget *>{crdtCurrBalace, crdtGatheringMoney})
        w->setEnabled(editable);
    lstBill->viewport()->update();
}

void TfrmEdMoneyBalanceBase::crdtGatheringMoneyPropertiesEditValueChanged()
{
    ReadMasterEditors();
    crdtMaxBalaceMoney->SetValue(QVariant::fromValue(MoneyBill().MaxBalance()));
}

void TfrmEdMoneyBalanceBase::lstBillCheckedChange(QTreeWidgetItem *node)
{
    const auto [order, item] = position(node);
    // Only image 2 means checked; unchecked (1) and grey (3) both settle nothing. RecalcBalance
    // then updates the other nodes, such as an order that turns grey.
    MoneyBill().SetChecked(order, item, TmhCkTreeList::ImageIndex(node) == 2);
    RecalcBalance();
}

void TfrmEdMoneyBalanceBase::LstColCurrBalanceMoneyPropertiesEditValueChanged(QTreeWidgetItem *node)
{
    const auto [order, item] = position(node);
    TCurrency amount;
    // Commas are dropped, so 1,234.50 is read as 1234.50. An empty cell skips the parsing and
    // passes the default amount.
    const QString text = node->text(LstColCurrBalanceMoney).trimmed().remove(QLatin1Char(','));
    if (!text.isEmpty() && !TCurrency::TryParse(text, amount)) {
        // Puts the bill's value back into the cell before throwing, or the unreadable text would
        // stay in the tree.
        RecalcBalance();
        throw TMhRegError(904, 0, QStringLiteral("[%1]不是有效的金额").arg(text));
    }
    QString refusal;
    const bool taken = MoneyBill().SetNow(order, item, amount, refusal);
    // Runs before the message, so the tree already shows the outcome: 60.00 typed on a node with
    // 50.00 open is refused and leaves 0 there.
    RecalcBalance();
    if (!taken)
        ShowMsgBox(this, refusal, mkInfo);
}

void TfrmEdMoneyBalanceBase::RecalcBalance()
{
    MoneyBill().RecalcBalance();
    crdtCurrBalace->SetValue(QVariant::fromValue(MoneyBill().CurrBalance()));
    showNodes();
}

// Gives the order index with -1 for an order node, or order and item index: the second item of the
// first order is {0, 1}.
std::pair<int, int> TfrmEdMoneyBalanceBase::position(QTreeWidgetItem *node)
{
    QTreeWidgetItem *parent = node->parent();
    if (!parent)
        return {node->treeWidget()->indexOfTopLevelItem(node), -1};
    return {parent->treeWidget()->indexOfTopLevelItem(parent), parent->indexOfChild(node)};
}

void TfrmEdMoneyBalanceBase::showTree()
{
    m_filling = true;
    lstBill->clear();
    for (const TBalanceOrder &order : MoneyBill().Orders()) {
        auto *top = new QTreeWidgetItem(lstBill);
        // editItem needs this flag, which holds for the whole row; the double click handler limits
        // editing to one column.
        top->setFlags(top->flags() | Qt::ItemIsEditable);
        for (qsizetype i = 0; i < order.Items.size(); ++i) {
            auto *child = new QTreeWidgetItem(top);
            child->setFlags(child->flags() | Qt::ItemIsEditable);
        }
    }
    lstBill->expandAll();
    // Cleared before RecalcBalance because m_filling is a plain flag, not a counter: showNodes
    // sets and clears it again while it fills in the texts.
    m_filling = false;
    RecalcBalance();
}

void TfrmEdMoneyBalanceBase::showNodes()
{
    m_filling = true;
    const auto show = [](QTreeWidgetItem *node, const TBalanceNode &values) {
        node->setText(LstColBillCode, values.Code);
        node->setText(LstColMoney, money(values.Money));
        node->setText(LstColBalanceMoney, money(values.Balanced));
        node->setText(LstColNotBalanceMoney, money(values.Open));
        node->setText(LstColCurrBalanceMoney, money(values.Now));
        node->setText(LstColBillId, values.ID);
        TmhCkTreeList::SetImageIndex(node, values.Check);
    };
    const QList<TBalanceOrder> &orders = MoneyBill().Orders();
    // Stops at the shorter of the bill's list and the tree, so a mismatch in size never reaches a
    // missing node.
    for (int o = 0; o < orders.size() && o < lstBill->topLevelItemCount(); ++o) {
        QTreeWidgetItem *top = lstBill->topLevelItem(o);
        show(top, orders.at(o));
        for (int i = 0; i < orders.at(o).Items.size() && i < top->childCount(); ++i)
            show(top->child(i), orders.at(o).Items.at(i));
    }
    m_filling = false;
}
