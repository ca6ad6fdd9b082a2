#pragma once

#include "umhFilter.h"

#include <QDomDocument>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// The desk: the current user's shortcuts (s_deskitem) to modules, saved searches, stored documents and
// document folders, and the desk picture (s_user_config.DeskImg). Free of widgets; the main window's desk
// view binds it. Every id is bound, and a user reads and changes only his own shortcuts.

// Item types of a shortcut.
namespace DeskItemType
{
inline constexpr quint8 Module = 0, SavedSearch = 1, Document = 4, Folder = 5;
} // namespace DeskItemType

// One shortcut, one per item of the desk.
class TDeskItem
{
public:
    QString ID;
    qint32 MDID = 0;
    qint32 ImgIndex = 0;
    quint8 ItemType = 0;
    QString Caption;
    QString MdSheetID;
    QString ObjID;
    QString UserID;
    QVariant TagValue;
    // Position on the desk; 0 is "not placed".
    qint32 Px = 0;
    qint32 Py = 0;
};

// Inserts the shortcut for the current user (whatever its UserID says); an empty ID becomes a new GUID
// text, stored into the item. Px and Py are not written. Nothing for nullptr; errors reach the caller.
void InsertDeskItem(TDeskItem *item);
// The current user's shortcuts in the order they were made.
QList<TDeskItem> ReadDeskItems();
// Stores the item's Caption, Px and Py.
void SaveDeskItemPosition(const TDeskItem &item);
// Removes one shortcut of the current user; false when the statement failed (-1).
bool DeleteDeskItem(const QString &id);
// Removes every shortcut of the current user; false when the statement failed (-1).
bool ClearDesk();

// What a double click on a shortcut asks of the main window: the module to open (its MDID, -1 for none)
// and the filter its page then applies (null for none); a document is opened instead (Document true).
struct TDeskAction {
    int OpenMdID = -1;
    std::unique_ptr<TRcFilter> Filter;
    bool Document = false;
};
// InNavigation tells whether a module is in the user's navigation; a saved search or folder whose module
// is not gets no action at all. A saved search the user may no longer use raises.
TDeskAction DeskItemAction(const TDeskItem &item, const std::function<bool(int mdId)> &inNavigation);
// Fetches a document shortcut's stored file ("SysDoc\" + ObjID) into TempDoc under its caption's file
// name and opens it with the desktop's viewer (never runs it); false when any step fails.
bool OpenDeskDocument(const TDeskItem &item);

// How the desk picture is drawn.
enum EImgDrowType : quint8 { idtNone = 0, idtCenter = 1, idtTile = 2, idtExpand = 3 };

// The desk picture of the current user: a picked file kept in the store ("CusDoc\") and the DeskImg
// document naming it. Without one, the desk is tiled with the built-in background.
class TDeskImage
{
public:
    // Reads DeskImg of the user's s_user_config row.
    void Load();
    // DeskImgXml: the document, null for none; DeskImgId: its ImgGuid (empty: no stored picture).
    QDomDocument DeskImgXml;
    QString DeskImgId;
    QString ImgName;
    EImgDrowType DrawType = idtTile;

    // The picture's local copy, TempDoc + its file name, fetched from the store when it is missing;
    // empty when there is no stored picture or it cannot be fetched.
    QString LocalFile() const;
    // Makes Picked the desk picture: stored first, then named in the user's row; only then is the
    // picture it replaces removed from the store. A failing step raises and leaves the old picture.
    void Replace(const QString &picked);
    // "图片显示方式": 0 the built-in background (the stored picture is given up and removed), 1 centre,
    // 2 tile, 3 stretch. Without a document only the draw type changes.
    void SetDrawType(int value);

private:
    void store(const QDomDocument &doc);
};

// The DeskImg document for a picture.
QDomDocument DeskImgDocument(const QString &imgName, const QString &imgGuid, int drawType);
