/*
 * Lets the user build an ordered list of group fields by dragging. TGroupFieldList starts a drag
 * with a field's name and caption, TGroupItem one with its name alone, and the two mime types tell
 * TRcGroupBox whether to insert or to move. A change of m_items must be followed by relayout,
 * which places the items as a staircase, rebuilds m_edges and emits OnGroupsChange; InsertIndexAt
 * and paintEvent read those edges. dragOver keeps the insert index and the mark between drag
 * events.
 */
#include "TRcGroupBox.h"

#include <QApplication>
#include <QDrag>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPolygon>

namespace
{

const QString FieldMime = QStringLiteral("application/x-mh-groupfield");
const QString ItemMime = QStringLiteral("application/x-mh-groupitem");
constexpr int FarRight = 90000;

// autoFillBackground paints with the Window colour, so the colour of the wanted role is copied
// into that one.
void paintPanel(QWidget *w, QPalette::ColorRole role)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QApplication::palette().color(role));
    w->setPalette(p);
}

// Takes apart what TGroupFieldList::mimeData joined: name, line feed, caption. Callers read the
// parts with value(), which gives an empty string for an absent one.
QStringList fieldOf(const QMimeData *data)
{
    return QString::fromUtf8(data->data(FieldMime)).split(QLatin1Char('\n'));
}

} // namespace

// ---- TGroupItem

TGroupItem::TGroupItem(TRcGroupBox *box, const QString &fieldName, const QString &caption)
    : QFrame(box), m_box(box), m_fieldName(fieldName), m_label(new QLabel(caption, this))
{
    setObjectName(QStringLiteral("GroupItem_") + fieldName);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    m_label->setAlignment(Qt::AlignCenter);
    resize(m_label->fontMetrics().horizontalAdvance(caption) + 10, 20);
    m_label->setGeometry(0, 0, width(), height());
    paintPanel(this, QPalette::Button);
}

QString TGroupItem::Caption() const
{
    return m_label->text();
}

void TGroupItem::SetHighlighted(bool on)
{
    paintPanel(this, on ? QPalette::Light : QPalette::Button);
}

void TGroupItem::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    SetHighlighted(true);
}

void TGroupItem::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    // The active item keeps its highlight after the mouse has left it.
    SetHighlighted(m_box->indexOf(m_fieldName) == m_box->ActiveIndex());
}

void TGroupItem::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    m_pressAt = event->position().toPoint();
}

void TGroupItem::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || (event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // One press starts one drag at most.
    m_pressed = false;
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setData(ItemMime, m_fieldName.toUtf8());
    drag->setMimeData(data);
    drag->setPixmap(grab());
    // exec runs an event loop of its own, in which SetGroupFields may delete this item; with these
    // copies the code after it needs no member.
    const QString name = m_fieldName;
    TRcGroupBox *box = m_box;
    // Dropped where nothing takes it: the field leaves the bar.
    if (drag->exec(Qt::MoveAction) == Qt::IgnoreAction)
        box->RemoveItem(name);
}

// ---- TGroupFieldList

TGroupFieldList::TGroupFieldList(QWidget *owner) : QListWidget(owner)
{
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

void TGroupFieldList::SetFields(const QList<TGroupFieldInfo> &fields)
{
    clear();
    m_fields = fields;
    for (const TGroupFieldInfo &f : fields)
        addItem(f.Caption);
}

const TGroupFieldInfo *TGroupFieldList::FieldAt(int row) const
{
    return row >= 0 && row < m_fields.size() ? &m_fields.at(row) : nullptr;
}

// Carries the first item only. Without one the data stays empty and dragOver refuses it.
QMimeData *TGroupFieldList::mimeData(const QList<QListWidgetItem *> &items) const
{
    auto *data = new QMimeData;
    if (!items.isEmpty())
        if (const TGroupFieldInfo *f = FieldAt(row(items.first())))
            data->setData(FieldMime, (f->FieldName + QLatin1Char('\n') + f->Caption).toUtf8());
    return data;
}

// ---- TRcGroupBox

TRcGroupBox::TRcGroupBox(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("rcgrpbx1"));
    setAcceptDrops(true);
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
    paintPanel(this, QPalette::Dark);
    setFixedHeight(40);
    relayout();
}

TRcGroupBox::~TRcGroupBox() = default;

void TRcGroupBox::SetGroupFields(const QList<TGroupFieldInfo> &list)
{
    for (TGroupItem *item : m_items)
        delete item;
    m_items.clear();
    for (int i = 0; i < list.size(); ++i)
        addGroupItem(list.at(i).FieldName, list.at(i).Caption, i);
    relayout();
}

// An index past the end is cut to the last item, so 5 with three items gives 2; a negative one is
// kept and highlights nothing.
void TRcGroupBox::SetActiveIndex(int index)
{
    m_activeIndex = m_items.empty() ? index : qMin(index, Count() - 1);
    for (int i = 0; i < Count(); ++i)
        m_items.at(size_t(i))->SetHighlighted(i == m_activeIndex);
}

QStringList TRcGroupBox::FieldNames() const
{
    QStringList names;
    for (const TGroupItem *item : m_items)
        names << item->FieldName();
    return names;
}

int TRcGroupBox::indexOf(const QString &fieldName) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items.at(size_t(i))->FieldName() == fieldName)
            return i;
    return -1;
}

void TRcGroupBox::addGroupItem(const QString &fieldName, const QString &caption, int at)
{
    auto *item = new TGroupItem(this, fieldName, caption);
    // A child added to a parent that is already shown stays hidden until it is shown itself.
    item->show();
    m_items.insert(m_items.begin() + qBound(0, at, Count()), item);
}

void TRcGroupBox::relayout()
{
    // Holds 0, the right edge of each item, and FarRight: two items 60 wide give 0, 70, 140,
    // 90000.
    m_edges.assign(size_t(Count() + 2), 0);
    m_edges.back() = FarRight;
    int left = 10;
    for (int i = 0; i < Count(); ++i) {
        TGroupItem *item = m_items.at(size_t(i));
        item->move(left, 10 + 10 * i);
        m_edges[size_t(i + 1)] = left + item->width();
        left += item->width() + 10;
    }
    // Each item sits 10 lower than the one before, so three items need 40 + 20 = 60.
    setFixedHeight(40 + 10 * qMax(0, Count() - 1));
    emit OnGroupsChange();
}

// Counts the items whose middle is at or left of x. With the edges 0, 70, 140, 90000 the limits
// are 40 and 110, the 5 being half the gap between items: x = 30 gives 0, 100 gives 1 and 150
// gives 2. FarRight moves the limit for Count() + 1 to about 45000, beyond ordinary positions.
int TRcGroupBox::InsertIndexAt(int x) const
{
    for (int k = Count() + 1; k >= 1; --k) {
        const int d = m_edges.at(size_t(k - 1));
        if (x >= (m_edges.at(size_t(k)) - d) / 2 + d + 5)
            return k;
    }
    return 0;
}

bool TRcGroupBox::DropField(const QString &fieldName, const QString &caption, int x)
{
    if (fieldName.isEmpty() || indexOf(fieldName) >= 0)
        return false;
    addGroupItem(fieldName, caption, InsertIndexAt(x));
    relayout();
    return true;
}

bool TRcGroupBox::MoveItem(int from, int x)
{
    const int to = InsertIndexAt(x);
    // Both to == from and to == from + 1 mean the place the item already has.
    if (from < 0 || from >= Count() || to == from || to == from + 1)
        return false;
    TGroupItem *item = m_items.at(size_t(from));
    m_items.erase(m_items.begin() + from);
    // Taking the item out shifts the later ones down by one: item 0 dropped at 2 goes in at 1.
    m_items.insert(m_items.begin() + (to > from ? to - 1 : to), item);
    relayout();
    return true;
}

void TRcGroupBox::RemoveItem(const QString &fieldName)
{
    const int at = indexOf(fieldName);
    if (at < 0)
        return;
    TGroupItem *item = m_items.at(size_t(at));
    m_items.erase(m_items.begin() + at);
    // It may be the item whose drag just ended.
    item->hide();
    item->deleteLater();
    // Listeners hear OnGroupsChange from here before OnRemoveField, with the field already gone
    // from FieldNames.
    relayout();
    emit OnRemoveField(fieldName);
}

bool TRcGroupBox::dragOver(const QMimeData *data, int x)
{
    m_markShown = false;
    int moving = -1;
    if (data->hasFormat(FieldMime)) {
        if (indexOf(fieldOf(data).value(0)) >= 0)
            return false;
    } else if (data->hasFormat(ItemMime)) {
        moving = indexOf(QString::fromUtf8(data->data(ItemMime)));
        if (moving < 0)
            return false;
    } else {
        return false;
    }
    m_insertIndex = InsertIndexAt(x);
    // Over its own place an item shows no mark, yet the drag is accepted: if refused, a drop there
    // would end as IgnoreAction and mouseMoveEvent would remove the item.
    m_markShown = moving < 0 || (m_insertIndex != moving && m_insertIndex != moving + 1);
    return true;
}

void TRcGroupBox::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void TRcGroupBox::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (dragOver(event->mimeData(), at.x()))
        event->acceptProposedAction();
    else
        event->ignore();
    update();
}

void TRcGroupBox::dragLeaveEvent(QDragLeaveEvent *event)
{
    QFrame::dragLeaveEvent(event);
    m_markShown = false;
    update();
}

void TRcGroupBox::dropEvent(QDropEvent *event)
{
    const int x = event->position().toPoint().x();
    const QMimeData *data = event->mimeData();
    if (data->hasFormat(FieldMime)) {
        const QStringList field = fieldOf(data);
        DropField(field.value(0), field.value(1), x);
    } else if (data->hasFormat(ItemMime)) {
        MoveItem(indexOf(QString::fromUtf8(data->data(ItemMime))), x);
    }
    event->acceptProposedAction();
    m_markShown = false;
    update();
}

void TRcGroupBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!m_markShown)
        return;
    // The insert mark: a small arrow where the field would go.
    const int x = m_insertIndex == 0 ? 0 : m_edges.at(size_t(m_insertIndex));
    // 10 above the top of the item before the gap: for index 2 that item starts at y = 20 and the
    // mark at 10.
    const int y = m_insertIndex == 0 ? 0 : 10 * m_insertIndex - 10;
    QPainter p(this);
    p.setBrush(palette().color(QPalette::Highlight));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(x, y), QPoint(x + 8, y), QPoint(x + 4, y + 6)}));
}
