#pragma once

#include "TmhCurrencyEdit.h"
#include "mhDataSetModel.h"
#include "mhExport.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QVariant>
#include <memory>
#include <vector>

class TmhGridModel;

// How a column shows its value: plain text, a number in its display format, a check box (1 ticked, 0 and
// null not), or an image per value.
enum class TGridColKind { Text, Currency, CheckBox, Image };
enum class TGridSummaryKind { None, Sum, Min, Max, Count, Average };
enum class TGridSortOrder { None, Ascending, Descending };

// One column of a grid: the dataset field it shows, its header caption, width and visibility, a Tag the
// forms use to mark columns (1: its caption names a sheet field) or to keep an element, how the value is
// shown, and the footer summary under it.
class MH_EXPORT TmhGridColumn
{
public:
    QString Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &fieldName);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    int Width() const { return m_width; }
    void SetWidth(int width);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    QVariant Tag() const { return m_tag; }
    void SetTag(const QVariant &tag) { m_tag = tag; }

    // Place among the grid's columns; setting it moves the column there (clamped to the list).
    int Index() const;
    void SetIndex(int index);

    TGridColKind Kind() const { return m_kind; }
    void SetKind(TGridColKind kind);
    const TCurrencyEditProperties &CurrencyProperties() const { return m_currency; }
    // Also makes the column a number column.
    void SetCurrencyProperties(const TCurrencyEditProperties &properties);
    // The value never leaves the grid: cells, edits, copies and the footer show MaskText instead.
    bool PasswordEcho() const { return m_passwordEcho; }
    void SetPasswordEcho(bool on);
    // Image columns: the icon shown for a value's text; other values show nothing.
    void SetImageItems(const QHash<QString, QIcon> &items);
    QIcon ImageFor(const QVariant &value) const;

    TGridSummaryKind SummaryKind() const { return m_summaryKind; }
    // A FormatFloat mask for the footer value; empty shows the plain number.
    QString SummaryFormat() const { return m_summaryFormat; }
    void SetSummary(TGridSummaryKind kind, const QString &format);

    // The order the data was last asked for by this column's header; the grid does not sort itself.
    TGridSortOrder SortOrder() const { return m_sortOrder; }
    void SetSortOrder(TGridSortOrder order);

private:
    friend class TmhGridModel;
    TmhGridColumn(TmhGridModel *model, const QString &name) : m_model(model), m_name(name) {}

    TmhGridModel *m_model;
    QString m_name;
    QString m_fieldName;
    QString m_caption;
    int m_width = 80;
    bool m_visible = true;
    QVariant m_tag;
    TGridColKind m_kind = TGridColKind::Text;
    TCurrencyEditProperties m_currency;
    bool m_passwordEcho = false;
    QHash<QString, QIcon> m_images;
    TGridSummaryKind m_summaryKind = TGridSummaryKind::None;
    QString m_summaryFormat;
    TGridSortOrder m_sortOrder = TGridSortOrder::None;
    int m_field = -1; // the dataset field, found again whenever the fields or the column change
};

// The grid's columns over a dataset model: model column i is grid column i, rows are the dataset's rows
// in its filtered, sorted view. Values are read from the dataset when a cell is shown, so a large dataset
// costs nothing for the rows nobody looks at. Formatting and masking happen here, so everything that reads
// the model (views, copies, exports) sees what the user sees. The footer values are worked out over the
// rows on demand; a page may put totals over all its records in their place.
class MH_EXPORT TmhGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static const QString MaskText;

    explicit TmhGridModel(QObject *parent = nullptr);
    ~TmhGridModel() override;

    void SetDataModel(TDataSetModel *model);
    TDataSetModel *DataModel() const { return m_source; }
    TClientDataSet *DataSet() const { return m_source ? m_source->DataSet() : nullptr; }

    TmhGridColumn *CreateColumn(const QString &name = QString());
    void DeleteColumn(TmhGridColumn *column);
    void ClearColumns();
    int ColumnCount() const { return int(m_columns.size()); }
    TmhGridColumn *Column(int index) const { return m_columns.at(size_t(index)).get(); }
    int IndexOf(const TmhGridColumn *column) const;
    void MoveColumn(TmhGridColumn *column, int index);
    // Case-insensitive; the first column showing that field, nullptr when none does.
    TmhGridColumn *FindColumnByFieldName(const QString &fieldName) const;

    // Column changes between the two reach the views once, at EndUpdate.
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();

    bool FooterVisible() const { return m_footerVisible; }
    void SetFooterVisible(bool visible);
    // The column's footer value: the one a page put there, else the summary over the rows (null when the
    // column has no summary or no value to sum).
    QVariant FooterValue(int column) const;
    QString FooterText(int column) const;
    void SetFooterValue(int column, const QVariant &value);
    void ClearFooterValues();

    // The shown text of a cell (masked, formatted), as the views show it.
    QString DisplayText(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // Widths or visibility changed (views lay the sections out again).
    void ColumnLayoutChanged();
    void FooterChanged();

private:
    friend class TmhGridColumn;
    void structureChanged();
    void layoutChanged_();
    void captionChanged(const TmhGridColumn *column);
    void findFields();
    void footerDirty();
    QVariant rawValue(int row, const TmhGridColumn &column) const;
    QVariant summary(const TmhGridColumn &column) const;

    QPointer<TDataSetModel> m_source;
    QList<QMetaObject::Connection> m_sourceConnections;
    std::vector<std::unique_ptr<TmhGridColumn>> m_columns;
    int m_updating = 0;
    int m_shownColumns = 0; // the column count as views last heard it
    bool m_structurePending = false;
    bool m_layoutPending = false;
    bool m_footerVisible = false;
    QHash<const TmhGridColumn *, QVariant> m_footerValues;
    mutable QHash<const TmhGridColumn *, QVariant> m_footerCache;
    mutable bool m_footerCacheValid = false;
};
