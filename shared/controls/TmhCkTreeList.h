#pragma once

#include "mhExport.h"

#include <QIcon>
#include <QList>
#include <QTreeWidget>

class TCkImageDelegate;

// A tree whose node images act as three-state check boxes. A node's image index is its check state:
// 0 no check box, 1 and 2 the two plain states (unticked, ticked), 3 grey (some children ticked); 1 | 2 == 3.
// A click on the 16-pixel image in front of the text toggles 1 <-> 2 (grey becomes 2).
class MH_EXPORT TmhCkTreeList : public QTreeWidget
{
    Q_OBJECT
public:
    // Column 0 of each node keeps its image index under this role.
    static constexpr int ImageIndexRole = Qt::UserRole + 0x7c00;

    explicit TmhCkTreeList(QWidget *parent = nullptr);

    bool AutoChecked() const { return m_autoChecked; }
    void SetAutoChecked(bool on) { m_autoChecked = on; }
    bool ShowCheck() const { return m_showCheck; }
    void SetShowCheck(bool on) { m_showCheck = on; }

    // The images drawn for each image index; index 0 usually holds a null icon. Defaults to check boxes.
    void SetImages(const QList<QIcon> &images);
    QList<QIcon> Images() const { return m_images; }

    // The image index is also the selected-image index.
    static int ImageIndex(const QTreeWidgetItem *node);
    static void SetImageIndex(QTreeWidgetItem *node, int index);

    // Gives every child below Node that has a check box Node's state.
    void CheckChildren(QTreeWidgetItem *node);
    // Carries Node's state up to its ancestors that have a check box.
    void UpdateParents(QTreeWidgetItem *node);

    // Where a click toggles the node: its image, in viewport coordinates; empty without an image.
    QRect CheckRect(QTreeWidgetItem *node) const;

signals:
    void OnCheckedChange(QTreeWidgetItem *node);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void checkChildren(QTreeWidgetItem *node, int state);
    void setState(QTreeWidgetItem *node, int state);

    bool m_autoChecked = false;
    bool m_showCheck = true;
    QList<QIcon> m_images;
    TCkImageDelegate *m_delegate = nullptr;
};
