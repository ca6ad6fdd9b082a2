/*
 * Shows a tree whose column 0 icon is chosen by a number in the node's data, and lets clicks on
 * that icon change the number. The delegate turns the number into an icon while painting, and
 * CheckRect asks the same delegate for the geometry, so the clickable area follows what is drawn.
 * A press goes through setState, which stores the state and emits OnCheckedChange; with
 * auto-checking on, the new state then spreads down to the descendants and up to the ancestors.
 */
#include "TmhCkTreeList.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

// Draws column 0 with the image of the node's image index.
class TCkImageDelegate : public QStyledItemDelegate
{
public:
    explicit TCkImageDelegate(TmhCkTreeList *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    // Public way into the protected initStyleOption, so that CheckRect can measure the option
    // exactly as it is painted.
    void InitOption(QStyleOptionViewItem *option, const QModelIndex &index) const
    {
        initStyleOption(option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != 0)
            return;
        const QList<QIcon> images = m_tree->Images();
        const int n = index.data(TmhCkTreeList::ImageIndexRole).toInt();
        // An index outside the image list, or one with a null icon, leaves the option without the
        // decoration feature, and CheckRect then returns an empty rectangle.
        if (n < 0 || n >= images.size() || images.at(n).isNull())
            return;
        option->icon = images.at(n);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = m_tree->iconSize();
    }

private:
    TmhCkTreeList *m_tree;
};

namespace
{

// Paints the style's own check box indicator, centred in a transparent 16 x 16 pixmap. An
// indicator 12 pixels wide starts at (16 - 12) / 2 = 2; a larger one than 16 is cut down to 16.
QIcon checkImage(const QWidget *w, QStyle::State state)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QStyleOptionButton opt;
    opt.initFrom(w);
    const int side = qMin(16, w->style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, w));
    opt.rect = QRect((16 - side) / 2, (16 - side) / 2, side, side);
    opt.state = QStyle::State_Enabled | state;
    w->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, w);
    return QIcon(pm);
}

} // namespace

TmhCkTreeList::TmhCkTreeList(QWidget *parent) : QTreeWidget(parent), m_delegate(new TCkImageDelegate(this))
{
    setIconSize(QSize(16, 16));
    setItemDelegate(m_delegate);
    // The position in this list is the state: none, unticked, ticked, grey.
    m_images = {QIcon(), checkImage(this, QStyle::State_Off), checkImage(this, QStyle::State_On),
                checkImage(this, QStyle::State_NoChange)};
}

void TmhCkTreeList::SetImages(const QList<QIcon> &images)
{
    m_images = images;
    viewport()->update();
}

int TmhCkTreeList::ImageIndex(const QTreeWidgetItem *node)
{
    return node ? node->data(0, ImageIndexRole).toInt() : 0;
}

void TmhCkTreeList::SetImageIndex(QTreeWidgetItem *node, int index)
{
    if (node)
        node->setData(0, ImageIndexRole, index);
}

void TmhCkTreeList::setState(QTreeWidgetItem *node, int state)
{
    SetImageIndex(node, state);
    emit OnCheckedChange(node);
}

QRect TmhCkTreeList::CheckRect(QTreeWidgetItem *node) const
{
    if (!node)
        return {};
    const QModelIndex index = indexFromItem(node, 0);
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    opt.rect = visualRect(index);
    m_delegate->InitOption(&opt, index);
    if (!(opt.features & QStyleOptionViewItem::HasDecoration))
        return {};
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, this);
}

void TmhCkTreeList::mousePressEvent(QMouseEvent *event)
{
    QTreeWidget::mousePressEvent(event);
    if (!m_showCheck)
        return;
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem *node = itemAt(pos);
    const int state = ImageIndex(node);
    if (!node || state == 0)
        return;
    const QRect image = CheckRect(node);
    // Only x is tested, since itemAt has already settled the row. For an image with left 20 and
    // width 16, presses at x 21 to 35 count.
    if (image.isEmpty() || pos.x() <= image.left() || pos.x() > image.right())
        return;
    // XOR with 3 swaps the plain states: 1 ^ 3 = 2 and 2 ^ 3 = 1. Grey needs its own case because
    // 3 ^ 3 = 0 would take the check box away.
    setState(node, state == 3 ? 2 : state ^ 3);
    if (m_autoChecked) {
        CheckChildren(node);
        UpdateParents(node);
    }
}

void TmhCkTreeList::CheckChildren(QTreeWidgetItem *node)
{
    // A node without a check box has no state to hand down.
    if (!m_showCheck || !node || ImageIndex(node) <= 0)
        return;
    checkChildren(node, ImageIndex(node));
}

void TmhCkTreeList::checkChildren(QTreeWidgetItem *node, int state)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem *child = node->child(i);
        if (ImageIndex(child) > 0)
            setState(child, state);
        // A child without a check box passes the state on rather than clearing its children's boxes.
        checkChildren(child, state);
    }
}

void TmhCkTreeList::UpdateParents(QTreeWidgetItem *node)
{
    if (!m_showCheck || !node)
        return;
    const int own = ImageIndex(node);
    for (QTreeWidgetItem *parent = node->parent(); parent; parent = parent->parent()) {
        if (ImageIndex(parent) <= 0)
            continue;
        // A grey node makes each ancestor with a check box grey, whatever its siblings hold.
        if (own == 3) {
            setState(parent, 3);
            continue;
        }
        // Bits are OR-ed over the direct children: 2 and 2 stay 2, while 1 and 2 give 3, grey.
        // Children without a check box add 0, and if none has one the parent keeps its state.
        // Going upwards lets each parent see the state just given to the level below.
        int any = 0;
        for (int i = 0; i < parent->childCount(); ++i)
            any |= ImageIndex(parent->child(i));
        if (any > 0)
            setState(parent, any);
    }
}
