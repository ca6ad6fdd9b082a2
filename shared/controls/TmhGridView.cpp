#include "TmhGridView.h"

#include <QHeaderView>

void TmhGridColumn::SetFieldName(const QString &fieldName)
{
    m_fieldName = fieldName;
    m_view->columnsChanged();
}

void TmhGridColumn::SetCaption(const QString &caption)
{
    m_caption = caption;
    m_view->columnsChanged();
}

void TmhGridColumn::SetWidth(int width)
{
    m_width = width;
    m_view->columnsChanged();
}

void TmhGridColumn::SetVisible(bool visible)
{
    m_visible = visible;
    m_view->columnsChanged();
}

TmhGridView::TmhGridView(QWidget *parent) : QTableView(parent)
{
    horizontalHeader()->setSectionsMovable(false);
}

TmhGridView::~TmhGridView() = default;

void TmhGridView::SetDataModel(TDataSetModel *model)
{
    // Only our own connections go: the view's connections to the model are the view's business.
    for (const QMetaObject::Connection &c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    setModel(model);
    if (model) {
        // A new field list means new sections, which start out shown and in field order.
        m_modelConnections << connect(model, &QAbstractItemModel::modelReset, this,
                                      &TmhGridView::columnsChanged);
        m_modelConnections << connect(model, &QAbstractItemModel::columnsInserted, this,
                                      &TmhGridView::columnsChanged);
        m_modelConnections << connect(model, &QAbstractItemModel::columnsRemoved, this,
                                      &TmhGridView::columnsChanged);
    }
    columnsChanged();
}

TmhGridColumn *TmhGridView::CreateColumn(const QString &name)
{
    m_columns.push_back(std::unique_ptr<TmhGridColumn>(new TmhGridColumn(this, name)));
    columnsChanged();
    return m_columns.back().get();
}

void TmhGridView::ClearColumns()
{
    m_columns.clear();
    columnsChanged();
}

TmhGridColumn *TmhGridView::FindColumnByFieldName(const QString &fieldName) const
{
    for (const auto &c : m_columns) {
        if (c->m_fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    }
    return nullptr;
}

void TmhGridView::EndUpdate()
{
    if (m_updating > 0 && --m_updating == 0)
        layoutColumns();
}

void TmhGridView::columnsChanged()
{
    if (m_updating == 0)
        layoutColumns();
}

void TmhGridView::layoutColumns()
{
    if (!m_model || !m_model->DataSet())
        return;
    const TClientDataSet *ds = m_model->DataSet();
    QHeaderView *header = horizontalHeader();
    const int sections = m_model->columnCount();
    std::vector<bool> shown(size_t(sections), false);
    int visual = 0;
    for (const auto &c : m_columns) {
        const int logical = c->m_fieldName.isEmpty() ? -1 : ds->FieldIndex(c->m_fieldName);
        if (logical < 0 || logical >= sections || shown[size_t(logical)])
            continue;
        shown[size_t(logical)] = true;
        m_model->SetColumnCaption(ds->FieldDef(logical).Name, c->m_caption);
        header->moveSection(header->visualIndex(logical), visual++);
        header->resizeSection(logical, c->m_width);
        header->setSectionHidden(logical, !c->m_visible);
    }
    for (int logical = 0; logical < sections; ++logical) {
        if (!shown[size_t(logical)])
            header->setSectionHidden(logical, true);
    }
}
