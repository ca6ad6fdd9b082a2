#pragma once

#include "uDesk.h"

#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QListWidgetItem;
class TImgListView;
class TfrmRegMainPage;

// The desk tab of the main window: the user's shortcuts over the desk picture, the desk popup, and what a
// double click (or Enter) on a shortcut opens. The main window hands in how a module is opened.
class TDeskView : public QWidget
{
    Q_OBJECT
public:
    struct THost {
        // Opens the module's page (selecting its navigation node); nullptr when it did not open.
        std::function<TfrmRegMainPage *(int mdId)> OpenModule;
        std::function<bool(int mdId)> InNavigation;
        // The picked picture file for "更新桌面图片"; empty for none.
        std::function<QString()> PickPicture;
    };

    TDeskView(QWidget *owner, THost host);

    TImgListView *lvDesk;
    QMenu *pmDesk;
    QAction *actRefashDesk, *actArrange, *actDeskImage, *actCenter, *actTile, *actStretch, *actDefault;
    QAction *actDelDeskItem, *actClearDest;
    TDeskImage Image;

    void LoadDeskItems();
    void LoadDeskImage();
    const TDeskItem *ItemOf(const QListWidgetItem *item) const;
    // Runs what the shortcut's type asks for.
    void OpenItem(const QListWidgetItem *item);
    // Stores where the items stand now.
    void SavePositions(const QList<QListWidgetItem *> &items);
    void ArrangeIcons();
    void ReplacePicture();
    void SetDrawType(int value);
    void DeleteSelected();
    void ClearAll();

private:
    void showPicture();

    THost m_host;
    QList<TDeskItem> m_items;
};
