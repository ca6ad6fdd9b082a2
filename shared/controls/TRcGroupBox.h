#pragma once

#include "mhExport.h"
#include "uGroupFields.h"

#include <QFrame>
#include <QListWidget>
#include <QStringList>
#include <memory>
#include <vector>

class QLabel;
class TRcGroupBox;

// One group field on the bar: a small captioned panel that can be dragged along the bar or off it.
class MH_EXPORT TGroupItem : public QFrame
{
    Q_OBJECT
public:
    TGroupItem(TRcGroupBox *box, const QString &fieldName, const QString &caption);

    const QString &FieldName() const { return m_fieldName; }
    QString Caption() const;
    void SetHighlighted(bool on);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    TRcGroupBox *m_box;
    QString m_fieldName;
    QLabel *m_label;
    QPoint m_pressAt;
    bool m_pressed = false;
};

// The list that feeds the bar: one line per field (text = caption), dragged onto the bar.
class MH_EXPORT TGroupFieldList : public QListWidget
{
    Q_OBJECT
public:
    explicit TGroupFieldList(QWidget *owner = nullptr);

    void SetFields(const QList<TGroupFieldInfo> &fields);
    const QList<TGroupFieldInfo> &Fields() const { return m_fields; }
    // The field of a line; null for none.
    const TGroupFieldInfo *FieldAt(int row) const;

protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;

private:
    QList<TGroupFieldInfo> m_fields;
};

// The "group by" bar of a record list: an ordered list of group fields, laid out as a staircase; fields
// are dropped on it from a TGroupFieldList, reordered by dragging and removed by dragging them off it.
// OnGroupsChange follows every change of the list, OnRemoveField a removal by dragging.
class MH_EXPORT TRcGroupBox : public QFrame
{
    Q_OBJECT
public:
    explicit TRcGroupBox(QWidget *owner = nullptr);
    ~TRcGroupBox() override;

    // Replaces the items by the fields, in order.
    void SetGroupFields(const QList<TGroupFieldInfo> &list);
    // The highlighted level, clamped to the last item.
    void SetActiveIndex(int index);
    int ActiveIndex() const { return m_activeIndex; }
    // The group fields' names, in group order.
    QStringList FieldNames() const;
    int Count() const { return int(m_items.size()); }
    TGroupItem *Item(int index) const { return m_items.at(size_t(index)); }

    // Where a drop at X (the bar's coordinates) inserts: after the last item whose middle (+ 5 px) X has
    // passed, else at 0.
    int InsertIndexAt(int x) const;
    // A drop of a field from the list at X; nothing for a field already on the bar.
    bool DropField(const QString &fieldName, const QString &caption, int x);
    // A drop of the item at From at X; an item dropped on its own place or right after itself stays.
    bool MoveItem(int from, int x);
    // An item dragged off the bar.
    void RemoveItem(const QString &fieldName);

signals:
    void OnGroupsChange();
    void OnRemoveField(const QString &deleteFieldName);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TGroupItem;
    void addGroupItem(const QString &fieldName, const QString &caption, int at);
    void relayout();
    int indexOf(const QString &fieldName) const;
    // Whether a drag is accepted and where its mark goes (none for a move that changes nothing).
    bool dragOver(const QMimeData *data, int x);

    std::vector<TGroupItem *> m_items;
    std::vector<int> m_edges;
    int m_insertIndex = 0;
    int m_activeIndex = 0;
    bool m_markShown = false;
};
