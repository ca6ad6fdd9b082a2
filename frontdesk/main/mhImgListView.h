#pragma once

#include "uDesk.h"

#include <QListWidget>
#include <QPixmap>

// A list view that paints a background picture under its items: centred, tiled or stretched.
class TImgListView : public QListWidget
{
    Q_OBJECT
public:
    explicit TImgListView(QWidget *owner = nullptr);

    const QPixmap &BackPicture() const { return m_picture; }
    void SetBackPicture(const QPixmap &picture);
    EImgDrowType ImgDrowType() const { return m_drawType; }
    void SetImgDrowType(EImgDrowType type);
    // Places the item of the row at a point of the view's contents.
    void SetItemPos(int row, const QPoint &at);

    // Where a centred picture goes in a client area of that size: halves rounded to even.
    static QPoint CenteredAt(const QSize &client, const QSize &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    EImgDrowType m_drawType = idtNone;
};
