/*
 * Shows the desk shortcuts as icons over the desk picture and turns menu choices, activations and
 * drags into calls on the desk functions. LoadDeskItems fills m_items and gives each list item its
 * index there; ItemOf and SavePositions go back through that index, so list and items must be
 * replaced together. Picture commands change Image and then call showPicture to bring the list
 * view into line. User actions wired in the constructor run inside RunShowingErrors, so the
 * methods themselves let exceptions pass.
 */
#include "uDeskView.h"

#include "mhImgListView.h"
#include "mhMsgBox.h"
#include "ufrmRegMainPage.h"

#include <QAction>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

// Holds the item's index in m_items, which ties a list entry to its shortcut.
constexpr int IndexRole = Qt::UserRole + 1;

// The built-in background: a light tiled pattern.
QPixmap builtInBackground()
{
    // The lines run along the bottom and right edges only, so repeated tiles join into a grid of
    // 64-pixel squares without doubled lines.
    QPixmap tile(64, 64);
    tile.fill(QColor(0xEE, 0xF3, 0xFA));
    QPainter p(&tile);
    p.setPen(QColor(0xDD, 0xE6, 0xF2));
    p.drawLine(0, 63, 63, 63);
    p.drawLine(63, 0, 63, 63);
    return tile;
}

} // namespace

TDeskView::TDeskView(QWidget *owner, THost host) : QWidget(owner), lvDesk(new TImgListView(this)), pmDesk(new QMenu(this)),
      m_host(std::move(host))
{
    setObjectName(QStringLiteral("DeskView"));
    lvDesk->setObjectName(QStringLiteral("lvDesk"));
    pmDesk->setObjectName(QStringLiteral("pmDesk"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvDesk);

    // Work is captured by value because the parameter is gone by the time the action fires. The
    // object name lets the action be found by name.
    const auto add = [this](QMenu *menu, const char *name, const QString &caption, const std::function<void()> &work) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, work] { RunShowingErrors(this, work); });
        return a;
    };
    actRefashDesk = add(pmDesk, "actRefashDesk", QStringLiteral("刷新"), [this] {
        LoadDeskItems();
        LoadDeskImage();
    });
    actArrange = add(pmDesk, "actArrange", QStringLiteral("排列图标"), [this] { ArrangeIcons(); });
    actDeskImage = add(pmDesk, "actDeskImage", QStringLiteral("更新桌面图片"), [this] { ReplacePicture(); });
    QMenu *draw = pmDesk->addMenu(QStringLiteral("图片显示方式"));
    actCenter = add(draw, "actCenter", QStringLiteral("居中"), [this] { SetDrawType(idtCenter); });
    actTile = add(draw, "actTile", QStringLiteral("平铺"), [this] { SetDrawType(idtTile); });
    actStretch = add(draw, "actStretch", QStringLiteral("拉伸"), [this] { SetDrawType(idtExpand); });
    actDefault = add(draw, "actDefault", QStringLiteral("默认背景"), [this] { SetDrawType(idtNone); });
    pmDesk->addSeparator();
    actDelDeskItem = add(pmDesk, "actDelDeskItem", QStringLiteral("删除快捷方式"), [this] { DeleteSelected(); });
    actClearDest = add(pmDesk, "actClearDest", QStringLiteral("清空桌面"), [this] { ClearAll(); });
    // Enabled states are worked out each time the menu opens, since the picture and the selection
    // change in between. The default-background entry stays available even with no stored picture.
    connect(pmDesk, &QMenu::aboutToShow, this, [this] {
        const bool picture = !Image.DeskImgId.isEmpty();
        for (QAction *a : {actCenter, actTile, actStretch})
            a->setEnabled(picture);
        // An item can stay current after it has been deselected, so both are checked before
        // deletion is offered.
        actDelDeskItem->setEnabled(lvDesk->currentItem() && lvDesk->currentItem()->isSelected());
    });
    lvDesk->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested point is relative to the viewport of a scroll area, not to the list widget, so
    // it is mapped from the viewport.
    connect(lvDesk, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmDesk->popup(lvDesk->viewport()->mapToGlobal(at)); });
    connect(lvDesk, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { RunShowingErrors(this, [&] { OpenItem(item); }); });
    // A drag can move several icons at once; the model indexes are turned into items because
    // SavePositions also serves ArrangeIcons, which works with items.
    connect(lvDesk, &QListView::indexesMoved, this, [this](const QModelIndexList &moved) {
        QList<QListWidgetItem *> items;
        for (const QModelIndex &index : moved)
            items << lvDesk->item(index.row());
        RunShowingErrors(this, [&] { SavePositions(items); });
    });
}

// Returns null for a null item or an index outside m_items. The pointer leads into m_items, so it
// must not be used after LoadDeskItems or ClearAll.
const TDeskItem *TDeskView::ItemOf(const QListWidgetItem *item) const
{
    const int index = item ? item->data(IndexRole).toInt() : -1;
    return index >= 0 && index < m_items.size() ? &m_items.at(index) : nullptr;
}

// Rebuilds the list from the database. Updates stay off throughout, so the icons are not seen
// jumping from their default places to the stored ones.
void TDeskView::LoadDeskItems()
{
    lvDesk->setUpdatesEnabled(false);
    lvDesk->clear();
    m_items = ReadDeskItems();
    const QFileIconProvider icons;
    for (int i = 0; i < m_items.size(); ++i) {
        const TDeskItem &d = m_items.at(i);
        auto *item = new QListWidgetItem(d.Caption, lvDesk);
        item->setData(IndexRole, i);
        switch (d.ItemType) {
        case DeskItemType::Module:
            item->setIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
            break;
        case DeskItemType::Document:
            item->setIcon(icons.icon(QFileInfo(d.Caption)));
            break;
        case DeskItemType::Folder:
            item->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
            break;
        default:
            item->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
            break;
        }
    }
    // Forces the layout now; without it the item rectangles read below would not yet hold the
    // view's own positions.
    lvDesk->doItemsLayout();
    // A stored coordinate replaces the view's own one; 0 keeps it.
    for (int i = 0; i < lvDesk->count(); ++i) {
        const TDeskItem &d = m_items.at(i);
        // Each coordinate is judged separately. With Px 0, Py 120 and a default place of (10, 20),
        // the item goes to (10, 120).
        if (d.Px == 0 && d.Py == 0)
            continue;
        QPoint at = lvDesk->visualItemRect(lvDesk->item(i)).topLeft();
        if (d.Px != 0)
            at.setX(d.Px);
        if (d.Py != 0)
            at.setY(d.Py);
        lvDesk->SetItemPos(i, at);
    }
    lvDesk->setUpdatesEnabled(true);
}

void TDeskView::LoadDeskImage()
{
    Image.Load();
    showPicture();
}

// Shows the built-in tile when there is no local copy or when the file does not load as an image.
// The fallback sets only the view's draw type, so Image.DrawType keeps the user's choice.
void TDeskView::showPicture()
{
    QPixmap picture;
    const QString local = Image.LocalFile();
    if (!local.isEmpty())
        picture.load(local);
    if (picture.isNull()) {
        lvDesk->SetImgDrowType(idtTile);
        lvDesk->SetBackPicture(builtInBackground());
        return;
    }
    lvDesk->SetImgDrowType(Image.DrawType);
    lvDesk->SetBackPicture(picture);
}

void TDeskView::OpenItem(const QListWidgetItem *item)
{
    const TDeskItem *d = ItemOf(item);
    if (!d)
        return;
    if (d->ItemType == DeskItemType::Document) {
        if (!OpenDeskDocument(*d))
            ShowMsgBox(this, QStringLiteral("文档打开失败"), mkInfo);
        return;
    }
    // Documents are handled above, so this action either names a module or keeps OpenMdID at -1,
    // which ends the method silently.
    const TDeskAction action = DeskItemAction(*d, m_host.InNavigation);
    if (action.OpenMdID < 0)
        return;
    TfrmRegMainPage *page = m_host.OpenModule(action.OpenMdID);
    // The filter is applied after the page has opened, and not at all when OpenModule returns
    // null. The action keeps ownership, so the filter is destroyed when this method returns.
    if (page && action.Filter)
        page->ApplyFilter(action.Filter.get());
}

void TDeskView::SavePositions(const QList<QListWidgetItem *> &items)
{
    for (QListWidgetItem *item : items) {
        const int index = item ? item->data(IndexRole).toInt() : -1;
        if (index < 0 || index >= m_items.size())
            continue;
        TDeskItem &d = m_items[index];
        // The visual rectangle is relative to the visible part, so the scroll offsets are added to
        // get a position in the contents. An icon seen at (10, 40) with the view scrolled down by
        // 200 is stored as (10, 240).
        const QPoint at = lvDesk->visualItemRect(item).topLeft() +
                          QPoint(lvDesk->horizontalScrollBar()->value(), lvDesk->verticalScrollBar()->value());
        d.Px = at.x();
        d.Py = at.y();
        // One statement per item: an exception here leaves the earlier items saved and the later
        // ones untouched.
        SaveDeskItemPosition(d);
    }
}

// Lays the icons out in caption order, filling a column from top to bottom before starting the
// next, and stores the result at once.
void TDeskView::ArrangeIcons()
{
    QList<QListWidgetItem *> items;
    for (int i = 0; i < lvDesk->count(); ++i)
        items << lvDesk->item(i);
    std::sort(items.begin(), items.end(),
              [](const QListWidgetItem *a, const QListWidgetItem *b) { return a->text() < b->text(); });
    const QSize cell = lvDesk->gridSize();
    // At least one row is kept even in a very low window. With a height of 410 and cells 80 high
    // there are 5 rows, so the item at index 7 lands in column 1, row 2, at y = 10 + 2 * 80 = 170.
    const int rows = qMax(1, (lvDesk->viewport()->height() - 10) / cell.height());
    // The sorted list's order differs from the view's, so the row is looked up for each item and
    // not taken from i.
    for (int i = 0; i < items.size(); ++i)
        lvDesk->SetItemPos(lvDesk->row(items.at(i)),
                           QPoint(10 + (i / rows) * cell.width(), 10 + (i % rows) * cell.height()));
    SavePositions(items);
}

void TDeskView::ReplacePicture()
{
    // An unset picker is treated like a cancelled choice: both give an empty name and change
    // nothing.
    const QString picked = m_host.PickPicture ? m_host.PickPicture() : QString();
    if (picked.isEmpty())
        return;
    Image.Replace(picked);
    showPicture();
}

void TDeskView::SetDrawType(int value)
{
    Image.SetDrawType(value);
    showPicture();
}

void TDeskView::DeleteSelected()
{
    const TDeskItem *d = ItemOf(lvDesk->currentItem());
    if (!d)
        return;
    if (!DeleteDeskItem(d->ID)) {
        ShowMsgBox(this, QStringLiteral("删除失败"), mkInfo);
        return;
    }
    // Reloading renumbers the indexes stored in the items, which would no longer match m_items
    // after a removal.
    LoadDeskItems();
}

void TDeskView::ClearAll()
{
    if (ShowMsgBox(this, QStringLiteral("您确定要清空桌面图标吗"), mkInfo, QMessageBox::Ok | QMessageBox::Cancel) !=
        QMessageBox::Ok)
        return;
    // The items and the list are emptied only when the statement succeeded; on failure the desk
    // stays as shown.
    if (ClearDesk()) {
        lvDesk->clear();
        m_items.clear();
    }
}
