/*
 * Serves dataset rows to Qt views through a list of column objects that say which field to read
 * and how to show it. A change to how a column looks ends in a model reset, a header or layout
 * signal, or a footer refresh, and an open update holds back all but the last. Cell reads go from
 * the index to the column and then to the dataset row, with masking and formatting applied on the
 * way out. Footer totals are worked out on first request and cached until rows, fields or
 * summaries change.
 */
#include "TmhGridModel.h"

#include "TMhRegError.h"
#include "mhFormat.h"

#include <cmath>
#include <optional>

namespace
{

// A cell value as a number: exact money when it fits, else a double; nothing for what is no number.
struct TNumber {
    std::optional<TCurrency> Money;
    double Real = 0;
};

// Goes by the value's type: money as it is, integers as money and double, floating types as double
// only, the rest through their text. Money stays empty for floating types, and summary gives up
// exact addition when it meets one.
std::optional<TNumber> numberOf(const QVariant &v)
{
    if (!v.isValid())
        return std::nullopt;
    TNumber n;
    if (v.metaType() == QMetaType::fromType<TCurrency>()) {
        n.Money = v.value<TCurrency>();
        n.Real = n.Money->ToDouble();
        return n;
    }
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        n.Real = v.toDouble();
        try {
            n.Money = TCurrency(v.toLongLong());
        } catch (const TMhRegError &) {
            // beyond money's range: the double serves
        }
        return n;
    case QMetaType::Double:
    case QMetaType::Float:
        n.Real = v.toDouble();
        // Infinity and NaN count as no number; a NaN let through would spoil a sum and make the
        // comparisons for Min and Max false.
        if (!std::isfinite(n.Real))
            return std::nullopt;
        return n;
    default: {
        const QString text = v.toString();
        TCurrency money;
        if (TCurrency::TryParse(text, money)) {
            n.Money = money;
            n.Real = money.ToDouble();
            return n;
        }
        bool ok = false;
        n.Real = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(n.Real))
            return std::nullopt;
        return n;
    }
    }
}

QString formatNumber(const QString &mask, const TNumber &n)
{
    return n.Money ? FormatFloat(mask, *n.Money) : FormatFloat(mask, n.Real);
}

QVariant numberVariant(const TNumber &n)
{
    return n.Money ? QVariant::fromValue(*n.Money) : QVariant(n.Real);
}

// A bool decides for itself; otherwise only the number 1 ticks the box. So 1 and the text "1" are
// ticked, while 2, -1 and text that is no number are not.
bool isTicked(const QVariant &v)
{
    if (!v.isValid())
        return false;
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    const std::optional<TNumber> n = numberOf(v);
    return n && n->Real == 1;
}

} // namespace

// Six characters whatever the value, so the mask does not give away its length.
const QString TmhGridModel::MaskText = QStringLiteral("******");

// ---- TmhGridColumn

void TmhGridColumn::SetFieldName(const QString &fieldName)
{
    m_fieldName = fieldName;
    m_model->structureChanged();
}

void TmhGridColumn::SetCaption(const QString &caption)
{
    m_caption = caption;
    m_model->captionChanged(this);
}

void TmhGridColumn::SetWidth(int width)
{
    m_width = qMax(width, 0);
    m_model->layoutChanged_();
}

void TmhGridColumn::SetVisible(bool visible)
{
    m_visible = visible;
    m_model->layoutChanged_();
}

int TmhGridColumn::Index() const
{
    return m_model->IndexOf(this);
}

void TmhGridColumn::SetIndex(int index)
{
    m_model->MoveColumn(this, index);
}

void TmhGridColumn::SetKind(TGridColKind kind)
{
    m_kind = kind;
    m_model->structureChanged();
}

void TmhGridColumn::SetCurrencyProperties(const TCurrencyEditProperties &properties)
{
    m_currency = properties;
    m_kind = TGridColKind::Currency;
    m_model->structureChanged();
}

void TmhGridColumn::SetPasswordEcho(bool on)
{
    m_passwordEcho = on;
    m_model->structureChanged();
}

void TmhGridColumn::SetImageItems(const QHash<QString, QIcon> &items)
{
    m_images = items;
    m_kind = TGridColKind::Image;
    m_model->structureChanged();
}

QIcon TmhGridColumn::ImageFor(const QVariant &value) const
{
    return value.isValid() ? m_images.value(TClientDataSet::ValueText(value)) : QIcon();
}

void TmhGridColumn::SetSummary(TGridSummaryKind kind, const QString &format)
{
    m_summaryKind = kind;
    m_summaryFormat = format;
    m_model->footerDirty();
}

void TmhGridColumn::SetSortOrder(TGridSortOrder order)
{
    m_sortOrder = order;
    m_model->layoutChanged_();
}

// ---- TmhGridModel

TmhGridModel::TmhGridModel(QObject *parent) : QAbstractTableModel(parent)
{
}

TmhGridModel::~TmhGridModel() = default;

// Swaps the source inside one reset: old connections are cut, new ones made, and the columns find
// their fields before views read again. Passing the same model does nothing, which also keeps its
// signals from being connected twice.
void TmhGridModel::SetDataModel(TDataSetModel *model)
{
    if (model == m_source)
        return;
    beginResetModel();
    for (const QMetaObject::Connection &c : m_sourceConnections)
        disconnect(c);
    m_sourceConnections.clear();
    m_source = model;
    if (model) {
        using M = QAbstractItemModel;
        // Each about-to signal opens an operation here and its partner closes it, so both halves
        // must be forwarded. Rows need no mapping: source rows 3 to 5 are grid rows 3 to 5.
        m_sourceConnections
            << connect(model, &M::modelAboutToBeReset, this, [this] { beginResetModel(); })
            << connect(model, &M::modelReset, this,
                       [this] {
                           findFields();
                           footerDirty();
                           endResetModel();
                       })
            << connect(model, &M::rowsAboutToBeInserted, this,
                       [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); })
            << connect(model, &M::rowsInserted, this,
                       [this] {
                           endInsertRows();
                           footerDirty();
                       })
            << connect(model, &M::rowsAboutToBeRemoved, this,
                       [this](const QModelIndex &, int first, int last) { beginRemoveRows({}, first, last); })
            << connect(model, &M::rowsRemoved, this,
                       [this] {
                           endRemoveRows();
                           footerDirty();
                       })
            << connect(model, &M::dataChanged, this,
                       [this](const QModelIndex &from, const QModelIndex &to) {
                           // Any grid column may show the changed field, so the full width is
                           // reported instead of the source's columns. Without columns the last
                           // index would be -1, hence the test.
                           if (!m_columns.empty())
                               emit dataChanged(index(from.row(), 0), index(to.row(), ColumnCount() - 1));
                           footerDirty();
                       })
            << connect(model, &QObject::destroyed, this, [this] { SetDataModel(nullptr); });
    }
    findFields();
    m_footerCacheValid = false;
    endResetModel();
    emit FooterChanged();
}

// The model owns the column. The returned pointer stays good when columns are added or moved,
// since only the unique_ptr changes place, and ends with DeleteColumn, ClearColumns or the model
// itself.
TmhGridColumn *TmhGridModel::CreateColumn(const QString &name)
{
    m_columns.push_back(std::unique_ptr<TmhGridColumn>(new TmhGridColumn(this, name)));
    structureChanged();
    return m_columns.back().get();
}

void TmhGridModel::DeleteColumn(TmhGridColumn *column)
{
    const int i = IndexOf(column);
    if (i < 0)
        return;
    // Both tables are keyed by address; an entry left behind could turn up under a later column
    // allocated at the same place.
    m_footerValues.remove(column);
    m_footerCache.remove(column);
    m_columns.erase(m_columns.begin() + i);
    structureChanged();
}

void TmhGridModel::ClearColumns()
{
    m_columns.clear();
    m_footerValues.clear();
    m_footerCache.clear();
    structureChanged();
}

int TmhGridModel::IndexOf(const TmhGridColumn *column) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].get() == column)
            return int(i);
    }
    return -1;
}

// The index is the final place, counted after the column has been taken out. Moving A in A B C D
// to 2 leaves B C D and inserts at 2, giving B C A D; an index of 9 becomes 3 and puts it last.
void TmhGridModel::MoveColumn(TmhGridColumn *column, int index)
{
    const int from = IndexOf(column);
    if (from < 0)
        return;
    const int to = qBound(0, index, ColumnCount() - 1);
    if (from == to)
        return;
    std::unique_ptr<TmhGridColumn> moved = std::move(m_columns[size_t(from)]);
    m_columns.erase(m_columns.begin() + from);
    m_columns.insert(m_columns.begin() + to, std::move(moved));
    structureChanged();
}

TmhGridColumn *TmhGridModel::FindColumnByFieldName(const QString &fieldName) const
{
    for (const auto &c : m_columns) {
        if (!c->m_fieldName.isEmpty() && c->m_fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    }
    return nullptr;
}

// Calls nest: only the EndUpdate that brings the counter to 0 passes changes on, and one without a
// BeginUpdate is ignored. A structure change covers a pending layout change, because
// structureChanged sends the layout signal too.
void TmhGridModel::EndUpdate()
{
    if (m_updating == 0 || --m_updating > 0)
        return;
    if (m_structurePending) {
        m_structurePending = false;
        m_layoutPending = false;
        structureChanged();
    } else if (m_layoutPending) {
        m_layoutPending = false;
        layoutChanged_();
    }
}

// Resets the model so that views rebuild their sections from the current list. In an open update
// only a flag is set, so a new column has field -1 and reads as empty until the fields are looked
// up.
void TmhGridModel::structureChanged()
{
    if (m_updating > 0) {
        m_structurePending = true;
        return;
    }
    beginResetModel();
    findFields();
    // The published count changes only inside the reset; otherwise views would hold a different
    // number of sections than the model reports.
    m_shownColumns = ColumnCount();
    m_footerCacheValid = false;
    endResetModel();
    emit ColumnLayoutChanged();
    emit FooterChanged();
}

void TmhGridModel::layoutChanged_()
{
    if (m_updating > 0) {
        m_layoutPending = true;
        return;
    }
    emit ColumnLayoutChanged();
}

void TmhGridModel::captionChanged(const TmhGridColumn *column)
{
    if (m_updating > 0) {
        m_layoutPending = true;
        return;
    }
    const int i = IndexOf(column);
    if (i >= 0)
        emit headerDataChanged(Qt::Horizontal, i, i);
}

// A column without a field name, or a grid without a dataset, gets -1, which rawValue, summary,
// setData and flags take as nothing to read or write.
void TmhGridModel::findFields()
{
    const TClientDataSet *ds = DataSet();
    for (const auto &c : m_columns)
        c->m_field = ds && !c->m_fieldName.isEmpty() ? ds->FieldIndex(c->m_fieldName) : -1;
}

// The cache is marked stale even while the footer is hidden, so that showing it later does not
// bring up old totals; only the signal is left out.
void TmhGridModel::footerDirty()
{
    m_footerCacheValid = false;
    if (m_footerVisible)
        emit FooterChanged();
}

void TmhGridModel::SetFooterVisible(bool visible)
{
    if (visible == m_footerVisible)
        return;
    m_footerVisible = visible;
    emit FooterChanged();
}

// Looks in three places in turn: the value set by SetFooterValue, the cache, then a scan of the
// rows. A column whose summary kind is None returns nothing, even if a value was set for it.
QVariant TmhGridModel::FooterValue(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return QVariant();
    const TmhGridColumn *c = Column(column);
    if (c->m_summaryKind == TGridSummaryKind::None)
        return QVariant();
    const auto given = m_footerValues.constFind(c);
    if (given != m_footerValues.constEnd())
        return *given;
    if (!m_footerCacheValid) {
        m_footerCache.clear();
        m_footerCacheValid = true;
    }
    auto cached = m_footerCache.find(c);
    if (cached == m_footerCache.end())
        cached = m_footerCache.insert(c, summary(*c));
    return *cached;
}

QString TmhGridModel::FooterText(int column) const
{
    const QVariant value = FooterValue(column);
    if (!value.isValid())
        return QString();
    const TmhGridColumn *c = Column(column);
    if (c->m_passwordEcho)
        return MaskText;
    const std::optional<TNumber> n = numberOf(value);
    if (!n)
        return TClientDataSet::ValueText(value);
    // Fifteen digits hide the rounding tail of doubles: 0.1 + 0.2 is shown as 0.3.
    if (c->m_summaryFormat.isEmpty())
        return n->Money ? n->Money->ToString() : QString::number(n->Real, 'g', 15);
    return formatNumber(c->m_summaryFormat, *n);
}

// The value stays until ClearFooterValues or the column's removal, whatever happens to the rows.
// An invalid variant counts as set too and leaves the footer cell blank.
void TmhGridModel::SetFooterValue(int column, const QVariant &value)
{
    if (column < 0 || column >= ColumnCount())
        return;
    m_footerValues.insert(Column(column), value);
    emit FooterChanged();
}

void TmhGridModel::ClearFooterValues()
{
    if (m_footerValues.isEmpty())
        return;
    m_footerValues.clear();
    emit FooterChanged();
}

// Walks the rows once, adding exact money and a double side by side. Nulls are skipped; Count
// takes every other value, while the remaining kinds take only numbers. For 4, null, "abc" and 8,
// Count is 3 and Average is 12 / 2 = 6.
QVariant TmhGridModel::summary(const TmhGridColumn &column) const
{
    const TClientDataSet *ds = DataSet();
    if (!ds || column.m_field < 0)
        return QVariant();
    const int rows = ds->RecordCount();
    int count = 0;
    double real = 0;
    std::optional<TCurrency> money = TCurrency();
    std::optional<TNumber> best;
    const TGridSummaryKind kind = column.m_summaryKind;
    for (int r = 0; r < rows; ++r) {
        const QVariant v = ds->RowValue(r, column.m_field);
        if (!v.isValid())
            continue;
        if (kind == TGridSummaryKind::Count) {
            ++count;
            continue;
        }
        const std::optional<TNumber> n = numberOf(v);
        if (!n)
            continue;
        ++count;
        if (kind == TGridSummaryKind::Min || kind == TGridSummaryKind::Max) {
            // The doubles are compared, but the whole number is kept, so money comes back as
            // money. On a tie the earlier row stays.
            const bool better =
                !best || (kind == TGridSummaryKind::Min ? n->Real < best->Real : n->Real > best->Real);
            if (better)
                best = n;
            continue;
        }
        real += n->Real;
        if (money) {
            try {
                // One value without exact money ends the exact sum for good. The double has been
                // adding all along, so 1, then 2.5 as a double, then 3 still give 6.5.
                if (n->Money)
                    *money += *n->Money;
                else
                    money.reset();
            } catch (const TMhRegError &) {
                money.reset(); // beyond money's range: the double sum serves
            }
        }
    }
    switch (kind) {
    case TGridSummaryKind::Count:
        return count;
    case TGridSummaryKind::Min:
    case TGridSummaryKind::Max:
        return best ? numberVariant(*best) : QVariant();
    case TGridSummaryKind::Sum:
        // A sum over no rows is 0, as a footer shows it.
        return money ? QVariant::fromValue(*money) : QVariant(real);
    case TGridSummaryKind::Average:
        if (count == 0)
            return QVariant();
        if (money)
            return QVariant::fromValue(*money / qint64(count));
        return real / count;
    case TGridSummaryKind::None:
        break;
    }
    return QVariant();
}

QVariant TmhGridModel::rawValue(int row, const TmhGridColumn &column) const
{
    const TClientDataSet *ds = DataSet();
    if (!ds || column.m_field < 0)
        return QVariant();
    return ds->RowValue(row, column.m_field);
}

// Null is checked before the mask, so a masked column still shows which cells are empty. Check
// boxes and images give no text because data hands them out under their own roles.
QString TmhGridModel::DisplayText(int row, int column) const
{
    if (column < 0 || column >= ColumnCount())
        return QString();
    const TmhGridColumn &c = *Column(column);
    const QVariant v = rawValue(row, c);
    if (!v.isValid())
        return QString();
    if (c.m_passwordEcho)
        return MaskText;
    switch (c.m_kind) {
    case TGridColKind::CheckBox:
    case TGridColKind::Image:
        return QString();
    case TGridColKind::Currency:
        if (const std::optional<TNumber> n = numberOf(v))
            return formatNumber(c.m_currency.DisplayFormat, *n);
        break;
    case TGridColKind::Text:
        break;
    }
    return TClientDataSet::ValueText(v);
}

int TmhGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

// Not the list's size: with 3 columns shown and a fourth created in an open update, views go on
// hearing 3 until the reset.
int TmhGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shownColumns;
}

QVariant TmhGridModel::data(const QModelIndex &index, int role) const
{
    // Views may still ask for a column already deleted in an open update, and Column would throw
    // from at() for it.
    if (!index.isValid() || index.column() >= ColumnCount())
        return QVariant();
    const TmhGridColumn &c = *Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return DisplayText(index.row(), index.column());
    case Qt::EditRole: {
        const QVariant v = rawValue(index.row(), c);
        if (c.m_passwordEcho)
            return v.isValid() ? QVariant(MaskText) : QVariant();
        // Standard editors know no TCurrency; its text converts back without loss.
        if (v.metaType() == QMetaType::fromType<TCurrency>())
            return TClientDataSet::ValueText(v);
        return v;
    }
    case Qt::CheckStateRole:
        if (c.m_kind != TGridColKind::CheckBox || c.m_passwordEcho)
            return QVariant();
        return isTicked(rawValue(index.row(), c)) ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        if (c.m_kind != TGridColKind::Image || c.m_passwordEcho)
            return QVariant();
        return c.ImageFor(rawValue(index.row(), c));
    case Qt::TextAlignmentRole:
        if (c.m_kind == TGridColKind::Currency)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (c.m_kind == TGridColKind::CheckBox || c.m_kind == TGridColKind::Image)
            return QVariant(Qt::AlignCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

// Translates the cell to the source model's row and field and writes there. Nothing is emitted
// here; views hear of a change through the source's dataChanged, which SetDataModel forwards.
bool TmhGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_source || index.column() >= ColumnCount())
        return false;
    const TmhGridColumn &c = *Column(index.column());
    if (c.m_field < 0 || c.m_passwordEcho)
        return false;
    const QModelIndex source = m_source->index(index.row(), c.m_field);
    if (role == Qt::CheckStateRole && c.m_kind == TGridColKind::CheckBox)
        return m_source->setData(source, value.toInt() == Qt::Checked ? 1 : 0, Qt::EditRole);
    if (role != Qt::EditRole)
        return false;
    return m_source->setData(source, value, Qt::EditRole);
}

QVariant TmhGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1; // the row's number in what is shown
    if (section < 0 || section >= ColumnCount())
        return QVariant();
    const TmhGridColumn &c = *Column(section);
    return c.m_caption.isEmpty() ? c.m_fieldName : c.m_caption;
}

// Check box cells can be toggled but not edited, so no text editor opens over them. Masked, image
// and fieldless columns can only be selected.
Qt::ItemFlags TmhGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() >= ColumnCount())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TmhGridColumn &c = *Column(index.column());
    if (c.m_field < 0 || c.m_passwordEcho || c.m_kind == TGridColKind::Image)
        return f;
    if (c.m_kind == TGridColKind::CheckBox)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}
