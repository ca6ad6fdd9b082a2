#pragma once

#include "mhDataSet.h"
#include "mhExport.h"

#include <QAbstractTableModel>
#include <QHash>

// Grid model over a dataset it does not own: one column per field, one row per record of the dataset's
// filtered, sorted view. Null shows as empty text; money edits as its exact digits. An edit goes through
// the dataset (Edit, set, Post), so type errors refuse the edit instead of storing a wrong value.
class MH_EXPORT TDataSetModel : public QAbstractTableModel, private IDataSetObserver
{
    Q_OBJECT
public:
    explicit TDataSetModel(TClientDataSet *dataSet = nullptr, QObject *parent = nullptr);
    ~TDataSetModel() override;

    TClientDataSet *DataSet() const { return m_ds; }
    void SetDataSet(TClientDataSet *dataSet);
    // Header text of a column, kept by field name across dataset changes; an empty caption shows the name.
    void SetColumnCaption(const QString &fieldName, const QString &caption);
    QString ColumnCaption(int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void DataSetReset() override;
    void RowInserted(int row) override;
    void RowRemoved(int row) override;
    void RowChanged(int row) override;
    void DataSetDestroyed() override;

    TClientDataSet *m_ds = nullptr;
    // Counts as the view last heard them, so begin/end pairs stay consistent with what views were told.
    int m_rows = 0;
    int m_cols = 0;
    QHash<QString, QString> m_captions;
};
