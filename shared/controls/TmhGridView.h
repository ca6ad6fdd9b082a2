#pragma once

#include "mhDataSetModel.h"
#include "mhExport.h"

#include <QPointer>
#include <QTableView>
#include <QVariant>
#include <memory>
#include <vector>

class TmhGridView;

// One designed column of a grid: the dataset field it shows, its header caption, width and visibility, and a
// Tag the forms use to mark columns (1: its caption names a sheet field) or to keep the field's element.
class MH_EXPORT TmhGridColumn
{
public:
    QString Name() const { return m_name; }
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

private:
    friend class TmhGridView;
    TmhGridColumn(TmhGridView *view, const QString &name) : m_view(view), m_name(name) {}

    TmhGridView *m_view;
    QString m_name;
    QString m_fieldName;
    QString m_caption;
    int m_width = 80;
    bool m_visible = true;
    QVariant m_tag;
};

// A table view over a dataset model that shows its designed columns, in their order, and only those; a column
// whose field the dataset lacks shows nothing. Captions, widths and visibility follow the columns.
class MH_EXPORT TmhGridView : public QTableView
{
    Q_OBJECT
public:
    explicit TmhGridView(QWidget *parent = nullptr);
    ~TmhGridView() override;

    void SetDataModel(TDataSetModel *model);
    TDataSetModel *DataModel() const { return m_model; }

    TmhGridColumn *CreateColumn(const QString &name = QString());
    void ClearColumns();
    int ColumnCount() const { return int(m_columns.size()); }
    TmhGridColumn *Column(int index) const { return m_columns.at(size_t(index)).get(); }
    // Case-insensitive; nullptr when no column shows that field.
    TmhGridColumn *FindColumnByFieldName(const QString &fieldName) const;

    // Changes between the two are laid out once, at EndUpdate.
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();

private:
    friend class TmhGridColumn;
    void columnsChanged();
    void layoutColumns();

    QPointer<TDataSetModel> m_model;
    QList<QMetaObject::Connection> m_modelConnections;
    std::vector<std::unique_ptr<TmhGridColumn>> m_columns;
    int m_updating = 0;
};
