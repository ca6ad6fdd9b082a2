/*
 * Edits the columns of a record list as rows under one root: the tick decides whether a field is
 * shown, the row order its position, and two editable cells its width and total. Rows are built
 * from the sheet's field definitions, ticks and widths come from the columns of the current view,
 * and ApplySavedOrder then takes order and totals from the stored XML. OK turns the ticked rows
 * back into XML and stores it for the sheet or for the current user. Image index 2 stands for a
 * ticked row, 1 for an unticked one.
 */
#include "ufrmSetGridCol.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCkTreeList.h"
#include "TmhGridView.h"
#include "mhGbk.h"
#include "mhMsgBox.h"
#include "umhGlobalRoutines.h"
#include "umhInfo.h"
#include "umhScramble.h"
#include "umhUserMdConfig.h"
#include "umhUtils.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

// Doubles as a marker: BuildLayout compares the total cell with this text to leave ColAgg out.
const QString TfrmSetGridCol::NoTotalText = QStringLiteral("此字段类型不能进行统计");

namespace
{

constexpr int FieldRole = Qt::UserRole + 1;    // the field element of a row
constexpr int DataTypeRole = Qt::UserRole + 2; // its DBDataType

// Width as a number, the total from its fixed list; the other columns are read only.
class TGridColDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        if (index.column() == TfrmSetGridCol::LstColWidth) {
            auto *spin = new QSpinBox(parent);
            // A stored width above 2000 is cut to 2000 by the spin box, and that value is written
            // back when the edit is committed.
            spin->setRange(0, 2000);
            return spin;
        }
        if (index.column() == TfrmSetGridCol::LstColAggregate) {
            // The data type is stored on column 0 only, so it is read from there and not from the
            // edited cell.
            const QStringList choices =
                TfrmSetGridCol::TotalChoices(index.siblingAtColumn(0).data(DataTypeRole).toInt());
            // A single entry is the "cannot" text; without an editor the cell stays read only even
            // though the row carries the editable flag.
            if (choices.size() < 2)
                return nullptr;
            auto *box = new QComboBox(parent);
            box->addItems(choices);
            return box;
        }
        return nullptr;
    }
    // An empty total matches no entry, so findText gives -1 and the box starts at 0, "无".
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *spin = qobject_cast<QSpinBox *>(editor))
            spin->setValue(index.data().toInt());
        else if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentIndex(qMax(0, box->findText(index.data().toString())));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
            // Takes over digits still being typed, which value() might not reflect yet.
            spin->interpretText();
            model->setData(index, QString::number(spin->value()));
        } else if (auto *box = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, box->currentText());
        }
    }
};

bool isNumberType(int dbDataType)
{
    return dbDataType == 3 || dbDataType == 6 || dbDataType == 7 || dbDataType == 8;
}

} // namespace

// Callers tell the two cases apart by the size: type 3 gives five entries, type 1 gives one, and
// more than one means that totals are possible.
QStringList TfrmSetGridCol::TotalChoices(int dbDataType)
{
    if (!isNumberType(dbDataType))
        return {NoTotalText};
    return {QStringLiteral("无"), QStringLiteral("合计"), QStringLiteral("最大值"), QStringLiteral("最小值"),
            QStringLiteral("平均值")};
}

TfrmSetGridCol::TfrmSetGridCol(QWidget *owner, const QDomDocument &sheetLayout, TMdSheet &sheet,
                               TmhGridView *view)
    : TfrmSetGridCol(owner, QDomDocument(), false, sheetLayout, sheet, view)
{
}

std::unique_ptr<TfrmSetGridCol> TfrmSetGridCol::CreateForUser(QWidget *owner, const QDomDocument &userFormat,
                                                              const QDomDocument &sheetLayout,
                                                              TMdSheet &sheet, TmhGridView *view)
{
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<TfrmSetGridCol>(
        new TfrmSetGridCol(owner, userFormat, true, sheetLayout, sheet, view));
}

TfrmSetGridCol::TfrmSetGridCol(QWidget *owner, const QDomDocument &userFormat, bool userMode,
                               const QDomDocument &sheetLayout, TMdSheet &sheet, TmhGridView *view)
    : TfrmSetGridCol(owner, sheet, view)
{
    // A delegating constructor cannot initialise members itself, so these are assigned here.
    // AddFieldRows and ApplySavedOrder read them and must come after.
    m_sheetLayout = sheetLayout;
    m_userFormat = userFormat;
    m_userMode = userMode;
    // The number is the node type of the rows: 3 makes AddFieldRow look up the view column by the
    // mapped field name instead of the tag.
    AddFieldRows(sheet.MstTbNode, 4);
    AddFieldRows(sheet.RltTbsNode, 3);
    ApplySavedOrder();
    if (RootRow->childCount() > 0)
        cklstGridCol->UpdateParents(RootRow->child(0));
    RootRow->setExpanded(true);
}

TfrmSetGridCol::TfrmSetGridCol(QWidget *owner, TMdSheet &sheet, TmhGridView *view)
    : TDllfrmDlgBase(owner), m_view(view), m_sheet(sheet), m_userMode(false)
{
    setWindowTitle(QStringLiteral("列表字段设置"));
    resize(581, 375);
    auto *layout = new QHBoxLayout(pnlCtrBase);
    auto *left = new QVBoxLayout;
    cklstGridCol = new TmhCkTreeList(pnlCtrBase);
    cklstGridCol->setObjectName(QStringLiteral("cklstGridCol"));
    cklstGridCol->SetAutoChecked(true);
    cklstGridCol->setColumnCount(9);
    cklstGridCol->setHeaderLabels({QStringLiteral("字段名称"), QStringLiteral("字段类型"),
                                   QStringLiteral("显示宽度"), QStringLiteral("统计类型"), "LstColFtName",
                                   "LstColNodeType", "LstColRltFtName", "lstColDTName",
                                   "lstColRltMapFtName"});
    // BuildLayout reads the tag name and the node type back from these hidden columns.
    for (int c = LstColFtName; c <= lstColRltMapFtName; ++c)
        cklstGridCol->setColumnHidden(c, true);
    cklstGridCol->setItemDelegate(new TGridColDelegate(cklstGridCol));
    cklstGridCol->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::SelectedClicked);
    cklstGridCol->header()->resizeSection(LstColCaption, 200);
    left->addWidget(cklstGridCol, 1);
    lblHint = new QLabel(QStringLiteral("仅能对字段类型为整数、小数类型的字段设定统计类型。"), pnlCtrBase);
    left->addWidget(lblHint);
    layout->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    btnUp = new QPushButton(QStringLiteral("向上移动"), pnlCtrBase);
    btnUp->setObjectName(QStringLiteral("btnUp"));
    btnDown = new QPushButton(QStringLiteral("向下移动"), pnlCtrBase);
    btnDown->setObjectName(QStringLiteral("btnDown"));
    right->addWidget(btnUp);
    right->addWidget(btnDown);
    right->addStretch(1);
    layout->addLayout(right);
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveFocused(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveFocused(1); });

    RootRow = new QTreeWidgetItem(cklstGridCol, {sheet.GetCaption()});
    TmhCkTreeList::SetImageIndex(RootRow, 1);
}

TfrmSetGridCol::~TfrmSetGridCol() = default;

void TfrmSetGridCol::AddFieldRows(const QDomElement &parent, int nodeType)
{
    const QDomElement offered = m_sheetLayout.documentElement();
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("FtVisible")) != QLatin1String("1"))
            continue;
        // A user may only choose among the fields in the sheet's layout; a layout without a root
        // element sets no limit.
        if (m_userMode && !offered.isNull() && offered.firstChildElement(e.tagName()).isNull())
            continue;
        AddFieldRow(e, nodeType);
    }
}

void TfrmSetGridCol::AddFieldRow(const QDomElement &field, int nodeType)
{
    const int dataType = field.attribute(QStringLiteral("DBDataType")).toInt();
    auto *row = new QTreeWidgetItem(RootRow);
    row->setText(LstColCaption, field.attribute(QStringLiteral("Caption")));
    row->setText(LstColDataType, FieldTypeName(dataType));
    row->setText(LstColFtName, field.tagName());
    row->setText(LstColNodeType, field.attribute(QStringLiteral("NodeType"), QString::number(nodeType)));
    row->setData(0, FieldRole, QVariant::fromValue(field));
    row->setData(0, DataTypeRole, dataType);
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    const QStringList totals = TotalChoices(dataType);
    row->setText(LstColAggregate, totals.size() > 1 ? QString() : NoTotalText);
    const QString columnName =
        nodeType == 3 ? field.attribute(QStringLiteral("RltDtMappingValuesFtName")) : field.tagName();
    // A field counts as shown when the view has a column of that name, whose width is taken over.
    // Without a view or a match the row starts unticked with width 120.
    const TmhGridColumn *column = nullptr;
    for (int i = 0; m_view && i < m_view->ColumnCount() && !column; ++i) {
        if (m_view->Column(i)->Name() == columnName)
            column = m_view->Column(i);
    }
    TmhCkTreeList::SetImageIndex(row, column ? 2 : 1);
    row->setText(LstColWidth, QString::number(column ? column->Width() : 120));
}

// Moves each saved field in turn to the next place from the top; rows missing from the saved XML
// end up behind them in their old order. With rows A, B, C and a saved order C, A, the first pass
// gives C, A, B and the second leaves A at index 1. Saved fields without a row are passed over. In
// user mode the sheet's layout serves as long as the user has no format.
void TfrmSetGridCol::ApplySavedOrder()
{
    const QDomDocument &saved =
        m_userMode && !m_userFormat.documentElement().isNull() ? m_userFormat : m_sheetLayout;
    int position = 0;
    for (QDomElement e = saved.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        for (int i = 0; i < RootRow->childCount(); ++i) {
            QTreeWidgetItem *row = RootRow->child(i);
            if (row->text(LstColFtName) != e.tagName())
                continue;
            // A saved total is taken only where the type allows one, so other rows keep their
            // "cannot" text.
            if (TotalChoices(row->data(0, DataTypeRole).toInt()).size() > 1)
                row->setText(LstColAggregate, e.attribute(QStringLiteral("ColAgg")));
            RootRow->insertChild(position++, RootRow->takeChild(i));
            break;
        }
    }
}

void TfrmSetGridCol::MoveFocused(int step)
{
    QTreeWidgetItem *row = cklstGridCol->currentItem();
    // RootRow is a top-level item, so its parent() would be null.
    if (!row || row == RootRow)
        return;
    QTreeWidgetItem *parent = row->parent();
    const int from = parent->indexOfChild(row);
    const int to = from + step;
    if (to < 0 || to >= parent->childCount())
        return;
    // The target is the final index, counted after the row was taken out: from 2 with step 1 gives
    // 3. Taking the row out can shift the current item, so it is set again and repeated clicks
    // keep moving the same row.
    parent->insertChild(to, parent->takeChild(from));
    cklstGridCol->setCurrentItem(row);
}

QDomDocument TfrmSetGridCol::BuildLayout() const
{
    QDomDocument doc = mhgbk::newXml(QStringLiteral("GdCol"));
    QDomElement root = doc.documentElement();
    for (int i = 0; i < RootRow->childCount(); ++i) {
        const QTreeWidgetItem *row = RootRow->child(i);
        if (TmhCkTreeList::ImageIndex(row) != 2)
            continue;
        QDomElement e = doc.createElement(row->text(LstColFtName));
        e.setAttribute(QStringLiteral("ColWidth"), row->text(LstColWidth).toInt());
        const QString total = row->text(LstColAggregate);
        if (!total.isEmpty() && total != NoTotalText)
            e.setAttribute(QStringLiteral("ColAgg"), total);
        e.setAttribute(QStringLiteral("NodeType"), row->text(LstColNodeType));
        root.appendChild(e);
    }
    return doc;
}

void TfrmSetGridCol::btnOkBaseClick()
{
    cklstGridCol->setCurrentItem(nullptr); // an open editor hands its value in first
    const QDomDocument doc = BuildLayout();
    if (doc.documentElement().firstChildElement().isNull()) {
        ShowMsgBox(this, QStringLiteral("至少要有一个字段显示在列表中"), mkInfo);
        return;
    }
    // A thrown TMhRegError and a plain false end in the same message, the first with its reason
    // added; the dialog then stays open with its rows as they are. Other exceptions pass through.
    bool saved = false;
    QString reason;
    try {
        saved = m_userMode ? SaveUserFormat(doc) : UpdateMdSheetGridColXml(m_sheet.ID, doc);
    } catch (const TMhRegError &e) {
        reason = e.Message();
    }
    if (!saved) {
        ShowMsgBox(this,
                   QStringLiteral("列表字段设置保存失败") + (reason.isEmpty() ? QString() : "：" + reason),
                   mkError);
        return;
    }
    accept();
}

bool TfrmSetGridCol::SaveUserFormat(const QDomDocument &doc)
{
    return SaveUserMdConfig(QStringLiteral("GridColFmt"), SessionServices()->CurrUser().ID, m_sheet.ID,
                            SaveXmlToScrambled(doc));
}
