/*
 * Joins a table, a column model and a painted footer strip into one grid widget. Column objects
 * hold the widths, visibility and sort marks: a resize by the user is written to the column, and a
 * change to a column comes back through applyColumnLayout. The m_applying flag keeps sizes set by
 * code from being taken for the user's. A header click records the wanted order and emits
 * SortRequested; no rows are sorted here. Number cells are edited through a delegate that hands
 * exact text to the model.
 */
#include "TmhGridView.h"

#include "TMhRegError.h"
#include "TmhCurrencyEdit.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

const QString TmhGridView::IndicatorCaption = QStringLiteral("序号");

// The strip under the rows: each column's footer text in the column's place, following widths, hidden
// columns and horizontal scrolling; blank under the row numbers.
class TmhGridFooter : public QWidget
{
public:
    TmhGridFooter(QTableView *table, TmhGridModel *grid, QWidget *parent)
        : QWidget(parent), m_table(table), m_grid(grid)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // The width of 0 leaves the grid's width to the table; a font 16 pixels high gives a strip of
    // 24.
    QSize sizeHint() const override { return {0, fontMetrics().height() + 8}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QStyleOptionHeader base;
        base.initFrom(this);
        base.rect = rect();
        style()->drawControl(QStyle::CE_HeaderSection, &base, &p, this);
        const QHeaderView *header = m_table->horizontalHeader();
        // Cells start where the table's viewport does: after the frame and, when shown, the row
        // numbers. With a frame of 1 and row numbers 40 pixels wide, left is 41.
        const int left = m_table->frameWidth() +
                         (m_table->verticalHeader()->isVisible() ? m_table->verticalHeader()->width() : 0);
        const int right = left + m_table->viewport()->width();
        // Cuts off columns scrolled partly out of sight, which would otherwise run under the row
        // numbers. A QRect built from two points includes the second, hence the - 1.
        p.setClipRect(QRect(QPoint(left, 0), QPoint(right - 1, height() - 1)));
        for (int c = 0; c < m_grid->ColumnCount(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QString text = m_grid->FooterText(c);
            if (text.isEmpty())
                continue;
            const QRect cell(left + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
            const bool number = m_grid->Column(c)->Kind() == TGridColKind::Currency;
            p.drawText(cell.adjusted(3, 0, -3, 0),
                       int(number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
        }
    }

private:
    QTableView *m_table;
    TmhGridModel *m_grid;
};

namespace
{

// Number columns edit in a currency edit with the column's formats; the rest as Qt does.
class TmhGridDelegate : public QStyledItemDelegate
{
public:
    TmhGridDelegate(TmhGridModel *grid, QObject *parent) : QStyledItemDelegate(parent), m_grid(grid) {}

    // Only number columns get a currency edit. The two methods below recognise it by its class, so
    // other editors follow Qt's own path throughout.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        if (const TmhGridColumn *c = numberColumn(index)) {
            auto *edit = new TmhCurrencyEdit(parent);
            edit->SetProperties(c->CurrencyProperties());
            return edit;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *edit = qobject_cast<TmhCurrencyEdit *>(editor)) {
            try {
                // SetValue may throw on what it cannot read, and Qt does not support exceptions
                // passing through its event handling, so it is caught here.
                edit->SetValue(index.data(Qt::EditRole));
            } catch (const TMhRegError &) {
                edit->SetValue(QVariant()); // a stored text that is no number starts empty
            }
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *edit = qobject_cast<TmhCurrencyEdit *>(editor)) {
            const QVariant v = edit->Value();
            // As exact text, which every number field converts from.
            model->setData(index, v.isValid() ? QVariant(v.value<TCurrency>().ToString()) : QVariant());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    const TmhGridColumn *numberColumn(const QModelIndex &index) const
    {
        if (!index.isValid() || index.column() >= m_grid->ColumnCount())
            return nullptr;
        const TmhGridColumn *c = m_grid->Column(index.column());
        return c->Kind() == TGridColKind::Currency ? c : nullptr;
    }

    TmhGridModel *m_grid;
};

} // namespace

TmhGridView::TmhGridView(QWidget *parent)
    : QWidget(parent), m_grid(new TmhGridModel(this)), m_table(new QTableView(this)),
      m_footer(new TmhGridFooter(m_table, m_grid, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_table);
    layout->addWidget(m_footer);
    m_footer->setVisible(false);

    // The table has to be connected to the model before the modelReset slot further down. Slots
    // run in the order of connection, and applyColumnLayout needs the header to have its new
    // sections already.
    m_table->setModel(m_grid);
    m_table->setItemDelegate(new TmhGridDelegate(m_grid, m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own sorting would call the model's sort when the header is clicked; clicks go to
    // headerClicked instead.
    m_table->setSortingEnabled(false);
    m_table->setWordWrap(false);

    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setHighlightSections(false);
    // Rows of one height: the view never measures rows it does not show.
    QHeaderView *rows = m_table->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setHighlightSections(false);
    if (auto *corner = m_table->findChild<QAbstractButton *>())
        corner->installEventFilter(this);

    connect(header, &QHeaderView::sectionClicked, this, &TmhGridView::headerClicked);
    // Only a resize by the user may reach SetWidth. Hiding a section is also reported as a resize,
    // to 0, which without the flag would overwrite the stored width.
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!m_applying && section < ColumnCount())
            Column(section)->SetWidth(size);
        m_footer->update();
    });
    connect(header, &QHeaderView::geometriesChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer,
            qOverload<>(&QWidget::update));
    connect(m_grid, &TmhGridModel::ColumnLayoutChanged, this, &TmhGridView::applyColumnLayout);
    // New sections start at the header's default size; that is no user's resize.
    connect(m_grid, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_applying = true; });
    // This also lowers the flag raised above; left up, it would keep the user's resizes from being
    // stored.
    connect(m_grid, &QAbstractItemModel::modelReset, this, &TmhGridView::applyColumnLayout);
    connect(m_grid, &TmhGridModel::FooterChanged, this, [this] {
        m_footer->setVisible(m_grid->FooterVisible());
        m_footer->update();
    });
}

TmhGridView::~TmhGridView() = default;

QWidget *TmhGridView::Footer() const
{
    return m_footer;
}

bool TmhGridView::ShowRowNumbers() const
{
    // isHidden gives the setting itself; isVisible would also be false as long as the window is
    // not shown.
    return !m_table->verticalHeader()->isHidden();
}

void TmhGridView::SetShowRowNumbers(bool on)
{
    m_table->verticalHeader()->setVisible(on);
    m_footer->update();
}

bool TmhGridView::MultiSelect() const
{
    return m_table->selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TmhGridView::SetMultiSelect(bool on)
{
    m_table->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TmhGridView::ReadOnly() const
{
    return m_table->editTriggers() == QAbstractItemView::NoEditTriggers;
}

void TmhGridView::SetReadOnly(bool on)
{
    m_table->setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                                : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed);
}

// The set merges and sorts the ranges: 5 to 6 and 2 to 2 give 2, 5, 6. With nothing selected the
// current row stands in, so the list is empty only when there is neither.
QList<int> TmhGridView::SelectedRows() const
{
    std::set<int> rows;
    if (const QItemSelectionModel *s = m_table->selectionModel()) {
        for (const QItemSelectionRange &range : s->selection()) {
            for (int r = range.top(); r <= range.bottom(); ++r)
                rows.insert(r);
        }
        if (rows.empty() && s->currentIndex().isValid())
            rows.insert(s->currentIndex().row());
    }
    return QList<int>(rows.begin(), rows.end());
}

// The field is looked up in the dataset, so it needs no column. Without a dataset the list is
// empty, while an unknown field throws even when no row is selected.
QVariantList TmhGridView::SelectedValues(const QString &fieldName) const
{
    QVariantList out;
    const TClientDataSet *ds = DataSet();
    if (!ds)
        return out;
    const int field = ds->FieldIndex(fieldName);
    if (field < 0)
        throw TMhRegError(904, 2, QStringLiteral("字段[%1]不存在").arg(fieldName));
    for (int row : SelectedRows())
        out << ds->RowValue(row, field);
    return out;
}

bool TmhGridView::eventFilter(QObject *watched, QEvent *event)
{
    // The corner over the row numbers names them.
    if (event->type() == QEvent::Paint) {
        if (auto *corner = qobject_cast<QAbstractButton *>(watched)) {
            QPainter p(corner);
            QStyleOptionHeader opt;
            opt.initFrom(corner);
            opt.rect = corner->rect();
            opt.text = IndicatorCaption;
            opt.textAlignment = Qt::AlignCenter;
            opt.position = QStyleOptionHeader::OnlyOneSection;
            corner->style()->drawControl(QStyle::CE_Header, &opt, &p, corner);
            // Returning true stops the button's own painting, which would cover the caption. Other
            // events pass on, so clicks still reach the button.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TmhGridView::applyColumnLayout()
{
    m_applying = true;
    QHeaderView *header = m_table->horizontalHeader();
    int sorted = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    // The header may know fewer sections than there are columns, for instance when the source
    // resets during an open update.
    for (int i = 0; i < ColumnCount() && i < header->count(); ++i) {
        const TmhGridColumn *c = Column(i);
        // A hidden section remembers the width it is given and takes it when shown again, so
        // hidden columns are sized too.
        header->resizeSection(i, c->Width());
        m_table->setColumnHidden(i, !c->Visible());
        // The header has one arrow, so the first marked column wins; with none marked, sorted
        // stays -1 and the arrow disappears.
        if (c->SortOrder() != TGridSortOrder::None && sorted < 0) {
            sorted = i;
            order = c->SortOrder() == TGridSortOrder::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
        }
    }
    header->setSortIndicator(sorted, order);
    m_applying = false;
    m_footer->setVisible(m_grid->FooterVisible());
    m_footer->update();
}

void TmhGridView::headerClicked(int section)
{
    if (section < 0 || section >= ColumnCount())
        return;
    TmhGridColumn *clicked = Column(section);
    // A masked column orders nothing: the order of the rows would show its values.
    if (clicked->FieldName().isEmpty() || clicked->PasswordEcho()) {
        applyColumnLayout(); // the header flipped its indicator; show the order actually asked for
        return;
    }
    // Ascending at the time of the click asks for descending, anything else for ascending.
    const EOrderType order = clicked->SortOrder() == TGridSortOrder::Ascending ? otDesc : otAsc;
    // The order had to be worked out before this, because the loop clears the clicked column's
    // mark too. Inside the update the SetSortOrder calls end in one layout signal instead of one
    // per column.
    BeginUpdate();
    for (int i = 0; i < ColumnCount(); ++i)
        Column(i)->SetSortOrder(TGridSortOrder::None);
    clicked->SetSortOrder(order == otDesc ? TGridSortOrder::Descending : TGridSortOrder::Ascending);
    EndUpdate();
    // Sent last, when the columns already carry the new order. Repeated clicks on an unmarked
    // column ask for otAsc, then otDesc, then otAsc again.
    emit SortRequested(clicked, order);
}
