/*
 * Presents a TClientDataSet to Qt item views as an editable table. The model registers as the
 * dataset's observer and turns its notifications into Qt model signals. Cell values are read from
 * the dataset on demand, while the row and column counts are cached and change only between begin
 * and end calls, as Qt requires. Edits are posted through the dataset, and the view hears of them
 * by the same notifications.
 */
#include "mhDataSetModel.h"

#include "TMhRegError.h"

TDataSetModel::TDataSetModel(TClientDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent)
{
    SetDataSet(dataSet);
}

TDataSetModel::~TDataSetModel()
{
    // m_ds is already null if the dataset died first; otherwise it would keep a pointer to a dead
    // observer.
    if (m_ds)
        m_ds->RemoveObserver(this);
}

void TDataSetModel::SetDataSet(TClientDataSet *dataSet)
{
    if (m_ds == dataSet)
        return;
    if (m_ds)
        m_ds->RemoveObserver(this);
    m_ds = dataSet;
    if (m_ds)
        m_ds->AddObserver(this);
    DataSetReset();
}

void TDataSetModel::SetColumnCaption(const QString &fieldName, const QString &caption)
{
    // Lower-cased keys match the dataset's case-insensitive names; an empty caption brings the
    // field name back.
    m_captions.insert(fieldName.toLower(), caption);
    if (m_cols > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
}

QString TDataSetModel::ColumnCaption(int column) const
{
    if (!m_ds || column < 0 || column >= m_ds->FieldCount())
        return QString();
    const QString name = m_ds->FieldDef(column).Name;
    const QString caption = m_captions.value(name.toLower());
    return caption.isEmpty() ? name : caption;
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_ds || !index.isValid() || index.column() >= m_ds->FieldCount())
        return QVariant();
    const QVariant value = m_ds->RowValue(index.row(), index.column());
    const TFieldType type = m_ds->FieldDef(index.column()).DataType;
    switch (role) {
    case Qt::DisplayRole:
        return TClientDataSet::ValueText(value);
    case Qt::EditRole:
        // Standard editors know no TCurrency; its text converts back without loss.
        return type == ftCurrency ? QVariant(TClientDataSet::ValueText(value)) : value;
    case Qt::TextAlignmentRole:
        if (type == ftInteger || type == ftLargeint || type == ftFloat || type == ftCurrency)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The row is checked here because SetRecNo ignores a number out of range, and the edit would
    // then land on the current record.
    if (!m_ds || !index.isValid() || role != Qt::EditRole || index.row() >= m_ds->RecordCount())
        return false;
    // Moving to the row would post the program's own pending change first, which may move the rows under
    // this index, and a refused edit would then cancel that change too.
    if (m_ds->State() != dsBrowse)
        return false;
    try {
        // View rows count from 0 and records from 1, so row 4 is record 5.
        m_ds->SetRecNo(index.row() + 1);
        m_ds->Edit();
        m_ds->SetFieldValue(index.column(), value);
        m_ds->Post();
    } catch (const TMhRegError &) {
        // Leaves edit state after a refused value; otherwise the dsBrowse check above would turn
        // down the next edit.
        m_ds->Cancel();
        return false;
    }
    return true;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return ColumnCaption(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

void TDataSetModel::DataSetReset()
{
    beginResetModel();
    m_rows = m_ds ? m_ds->RecordCount() : 0;
    m_cols = m_ds ? m_ds->FieldCount() : 0;
    endResetModel();
}

void TDataSetModel::RowInserted(int row)
{
    beginInsertRows(QModelIndex(), row, row);
    ++m_rows;
    endInsertRows();
}

void TDataSetModel::RowRemoved(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    --m_rows;
    endRemoveRows();
}

void TDataSetModel::RowChanged(int row)
{
    // The notification names no field, so the whole row is reported.
    if (m_cols > 0)
        emit dataChanged(index(row, 0), index(row, m_cols - 1));
}

void TDataSetModel::DataSetDestroyed()
{
    // Cleared before the reset, which then sets both counts to 0 without asking the dying dataset.
    m_ds = nullptr;
    DataSetReset();
}
