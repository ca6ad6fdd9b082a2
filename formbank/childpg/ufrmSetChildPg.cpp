/*
 * Builds a dialog that lists the child pages of a sheet as rows under a single root item, where
 * they can be ticked and reordered. Both factory functions fill the same tree from TChildPgChoice,
 * but m_userMode decides whether rows carry combo boxes and which save call OK makes. Id, caption,
 * tick and order live in the tree items, while the relation data of design mode sits beside them
 * in m_relations, keyed by item pointer. Rows() joins the two again for saving, so an item has to
 * stay the same object for as long as the dialog is open.
 */
#include "ufrmSetChildPg.h"

#include "IAppCache.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TmhCkTreeList.h"
#include "mhMsgBox.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// The check image is drawn in column 0, so the caption is there and the id hidden after it.
constexpr int CaptionColumn = 0;
constexpr int IdColumn = 1;
constexpr int TypeColumn = 2;
constexpr int KeyColumn = 3;
constexpr int RemarkColumn = 4;
// Image indexes double as the tick state. Rows() takes exactly 2 as ticked, so another index
// counts as not ticked.
constexpr int Unticked = 1;
constexpr int Ticked = 2;

// Values other than 1 and 3, 0 included, read as the general relation. The text has to match an
// entry of the type box, because setCurrentText on a box that is not editable only selects an
// entry it finds.
QString typeText(quint8 type)
{
    switch (type) {
    case 1:
        return QStringLiteral("主键关联");
    case 3:
        return QStringLiteral("多重关联");
    default:
        return QStringLiteral("通用关联");
    }
}

} // namespace

// m_sheet is a reference, not a copy: the sheet has to outlive the dialog, since it is read again
// when boxes are made and when OK saves.
TfrmSetChildPg::TfrmSetChildPg(QWidget *owner, const TMdSheet &sheet) : TDllfrmDlgBase(owner), m_sheet(sheet)
{
    setWindowTitle(QStringLiteral("从属分页设置"));
    resize(593, 363);
    auto *layout = new QHBoxLayout(pnlCtrBase);
    cklstChildPg = new TmhCkTreeList(pnlCtrBase);
    cklstChildPg->SetAutoChecked(true);
    cklstChildPg->setColumnCount(5);
    cklstChildPg->setHeaderLabels({QStringLiteral("名称"), QString(), QStringLiteral("关联类型"),
                                   QStringLiteral("关联字段"), QStringLiteral("说明")});
    cklstChildPg->setColumnHidden(IdColumn, true);
    layout->addWidget(cklstChildPg);
    auto *buttons = new QVBoxLayout;
    btnUp = new QPushButton(QStringLiteral("向上移动"), pnlCtrBase);
    btnDown = new QPushButton(QStringLiteral("向下移动"), pnlCtrBase);
    buttons->addWidget(btnUp);
    buttons->addWidget(btnDown);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnUp, &QPushButton::clicked, this, [this] { move(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { move(1); });
    // The root is the one item without a parent, which is how move() tells it from the child rows.
    m_root = new QTreeWidgetItem(cklstChildPg);
    m_root->setText(CaptionColumn, sheet.GetCaption() + QStringLiteral("从属分页"));
    TmhCkTreeList::SetImageIndex(m_root, Unticked);
}

// Appends at the end, so the order of the calls is the order shown. Remark, relation and boxes are
// left to CreateForSheet.
QTreeWidgetItem *TfrmSetChildPg::addRow(const TChildPgRow &row)
{
    auto *item = new QTreeWidgetItem(m_root);
    item->setText(IdColumn, row.Id);
    item->setText(CaptionColumn, row.Caption);
    TmhCkTreeList::SetImageIndex(item, row.Ticked ? Ticked : Unticked);
    return item;
}

TfrmSetChildPg *TfrmSetChildPg::CreateForUser(QWidget *owner, const QDomDocument &setting,
                                              const TMdSheet &sheet)
{
    // m_userMode keeps its default of true and m_relations stays empty, so these rows never get
    // boxes.
    auto *dialog = new TfrmSetChildPg(owner, sheet);
    // Only the caption, as wide as the tree.
    for (int column : {TypeColumn, KeyColumn, RemarkColumn})
        dialog->cklstChildPg->setColumnHidden(column, true);
    for (const TChildPgRow &row : TChildPgChoice::UserRows(sheet, setting))
        dialog->addRow(row);
    // child(0) is null for an empty root, so the parent's tick is only brought up to date when
    // there is a row to start from.
    if (dialog->m_root->childCount() > 0)
        dialog->cklstChildPg->UpdateParents(dialog->m_root->child(0));
    dialog->m_root->setExpanded(true);
    return dialog;
}

TfrmSetChildPg *TfrmSetChildPg::CreateForSheet(QWidget *owner, const TMdSheet &sheet)
{
    auto *dialog = new TfrmSetChildPg(owner, sheet);
    dialog->m_userMode = false;
    for (const TChildPgRow &row : TChildPgChoice::SheetRows(sheet)) {
        QTreeWidgetItem *item = dialog->addRow(row);
        item->setText(RemarkColumn, row.Remark);
        // The relation has to be in the hash before the boxes are made: makeChoiceBoxes looks it
        // up with operator[], which would otherwise insert a default row and show that.
        dialog->m_relations.insert(item, row);
        dialog->makeChoiceBoxes(item);
    }
    if (dialog->m_root->childCount() > 0)
        dialog->cklstChildPg->UpdateParents(dialog->m_root->child(0));
    dialog->m_root->setExpanded(true);
    return dialog;
}

// Makes both boxes from the relation held in m_relations, so choices made earlier reappear when
// move() calls this again for the same item.
void TfrmSetChildPg::makeChoiceBoxes(QTreeWidgetItem *item)
{
    const TChildPgRow &row = m_relations[item];
    const TMdSheet *child = SessionServices()->AppCache()->GetMdSheet(row.Id, false);
    // A child sheet that the cache does not return leaves the key list empty, and the type choices
    // are then asked for with both flags false.
    const QList<TChildKeyField> keys =
        child ? TChildPgChoice::KeyFields(m_sheet.ID, *child) : QList<TChildKeyField>();
    auto *types = new QComboBox(cklstChildPg);
    types->addItems(TChildPgChoice::TypeChoices(!keys.isEmpty(), child && child->GetIsMultiRltObj()));
    auto *keyBox = new QComboBox(cklstChildPg);
    // This entry takes index 0, so the handler below subtracts 1: picking it passes -1, picking
    // the first real key field passes 0.
    keyBox->addItem(QStringLiteral("（无）"));
    for (const TChildKeyField &key : keys)
        keyBox->addItem(key.Caption);
    // Copies the relation into both boxes and into the cell texts behind them. It runs after
    // either choice, so a change that TChildPgChoice makes to the other column shows up as well.
    // It captures by value because the handlers keep it after this function has returned.
    const auto show = [this, item, types, keyBox] {
        const TChildPgRow &r = m_relations[item];
        const QSignalBlocker a(types), b(keyBox);
        types->setCurrentText(typeText(r.RltType));
        keyBox->setCurrentText(r.RltFieldCaption);
        item->setText(TypeColumn, typeText(r.RltType));
        item->setText(KeyColumn, r.RltFieldCaption);
    };
    show();
    connect(types, &QComboBox::activated, this, [this, item, types, keys, show] {
        TChildPgChoice::ChooseType(m_relations[item], types->currentText(), keys);
        show();
    });
    connect(keyBox, &QComboBox::activated, this, [this, item, keyBox, keys, show] {
        TChildPgChoice::ChooseKeyField(m_relations[item], keyBox->currentIndex() - 1, keys);
        show();
    });
    // The tree takes ownership of the boxes here and deletes them with the row's cell widgets.
    cklstChildPg->setItemWidget(item, TypeColumn, types);
    cklstChildPg->setItemWidget(item, KeyColumn, keyBox);
}

// Null in user mode, where no widget is set on the cell.
QComboBox *TfrmSetChildPg::TypeBox(QTreeWidgetItem *item) const
{
    return qobject_cast<QComboBox *>(cklstChildPg->itemWidget(item, TypeColumn));
}

QComboBox *TfrmSetChildPg::KeyBox(QTreeWidgetItem *item) const
{
    return qobject_cast<QComboBox *>(cklstChildPg->itemWidget(item, KeyColumn));
}

// Starts each row from its stored relation, or from a default row when there is none as in user
// mode, then overwrites id, caption and tick with what the tree shows. The list follows the tree
// order, which is how a move reaches the save.
QList<TChildPgRow> TfrmSetChildPg::Rows() const
{
    QList<TChildPgRow> rows;
    for (int i = 0; i < m_root->childCount(); ++i) {
        QTreeWidgetItem *item = m_root->child(i);
        TChildPgRow row = m_relations.value(item);
        row.Id = item->text(IdColumn);
        row.Caption = item->text(CaptionColumn);
        row.Ticked = TmhCkTreeList::ImageIndex(item) == Ticked;
        rows.append(row);
    }
    return rows;
}

// Shifts the current row by one place. With no current item, with the root selected, or at either
// end nothing happens: row 0 with step -1 gives to = -1 and returns.
void TfrmSetChildPg::move(int step)
{
    QTreeWidgetItem *item = cklstChildPg->currentItem();
    QTreeWidgetItem *parent = item ? item->parent() : nullptr;
    if (!parent)
        return;
    const int from = parent->indexOfChild(item);
    const int to = from + step;
    if (to < 0 || to >= parent->childCount())
        return;
    // takeChild detaches the item without deleting it, so its key in m_relations stays valid. As
    // the row is already out when it is inserted, to is its final index: moving row 0 down takes
    // it from 0 and inserts it at 1.
    parent->takeChild(from);
    parent->insertChild(to, item);
    // Taking a row out of the tree drops its boxes.
    if (!m_userMode)
        makeChoiceBoxes(item);
    // Selecting the row again lets repeated clicks carry the same row further.
    cklstChildPg->setCurrentItem(item);
}

// Closes the dialog only after a successful save; on failure it stays open with the choices
// intact. SaveUserChoice can also report failure by returning false, in which case the message has
// no reason line, while SaveRelations counts as done once it returns without throwing.
void TfrmSetChildPg::btnOkBaseClick()
{
    QString reason;
    bool saved = false;
    try {
        if (m_userMode) {
            saved = TChildPgChoice::SaveUserChoice(m_sheet.ID, Rows());
        } else {
            TChildPgChoice::SaveRelations(m_sheet, Rows());
            saved = true;
        }
    } catch (const TMhRegError &e) {
        reason = e.Message();
    } catch (const std::exception &e) {
        reason = QString::fromLocal8Bit(e.what());
    }
    if (!saved) {
        ShowMsgBox(this, QStringLiteral("从属分页设置失败") + (reason.isEmpty() ? QString() : "\n" + reason),
                   mkInfo);
        return;
    }
    ShowMsgBox(this, QStringLiteral("从属分页设置保存成功"), mkInfo);
    accept();
}
