/*
 * Draws an icon list with a picture behind its items: centred, tiled, stretched or not at all. The
 * constructor turns off the viewport's own background, so paintEvent has to fill the whole
 * viewport before the base class draws the items on top.
 */
#include "mhImgListView.h"

#include <QPainter>
#include <QPaintEvent>
#include <cmath>

TImgListView::TImgListView(QWidget *owner) : QListWidget(owner)
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setMovement(QListView::Free);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setIconSize(QSize(32, 32));
    setGridSize(QSize(80, 72));
    setWordWrap(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The picture shows through the items' and the view's own background.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    viewport()->setAutoFillBackground(false);
}

void TImgListView::SetBackPicture(const QPixmap &picture)
{
    m_picture = picture;
    viewport()->update();
}

void TImgListView::SetImgDrowType(EImgDrowType type)
{
    if (type == m_drawType)
        return;
    m_drawType = type;
    viewport()->update();
}

void TImgListView::SetItemPos(int row, const QPoint &at)
{
    setPositionForIndex(at, model()->index(row, 0));
}

// In its default mode nearbyint rounds halves to the even number: 3 spare pixels give 1.5 and so
// 2, 1 gives 0.5 and so 0. A picture larger than the client area gets a negative start and is
// cropped on both sides.
QPoint TImgListView::CenteredAt(const QSize &client, const QSize &picture)
{
    return QPoint(int(std::nearbyint((client.width() - picture.width()) / 2.0)),
                  int(std::nearbyint((client.height() - picture.height()) / 2.0)));
}

void TImgListView::paintEvent(QPaintEvent *event)
{
    {
        // Only one painter may be active on the viewport, so this one ends with its block before
        // the base class paints.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), QColor(Qt::white));
        if (!m_picture.isNull()) {
            const QSize client = viewport()->size();
            switch (m_drawType) {
            case idtCenter:
                painter.drawPixmap(CenteredAt(client, m_picture.size()), m_picture);
                break;
            case idtTile:
                // A non-null pixmap has a width and height above zero, so both loops advance.
                for (int y = 0; y <= client.height(); y += m_picture.height())
                    for (int x = 0; x <= client.width(); x += m_picture.width())
                        painter.drawPixmap(x, y, m_picture);
                break;
            case idtExpand:
                painter.drawPixmap(viewport()->rect(), m_picture);
                break;
            case idtNone:
                break;
            }
        }
    }
    QListWidget::paintEvent(event);
}
