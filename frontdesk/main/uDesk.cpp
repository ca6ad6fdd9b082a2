/*
 * Keeps the current user's desk shortcuts and desk picture in the database and the file store,
 * with no widget involved. The two selects go through OpenDataSet; the writing statements go
 * through exec, which passes ExecSql's result back to callers that need it. A shortcut travels
 * from ReadDeskItems to DeskItemAction, or to OpenDeskDocument when it is a stored document. For
 * the picture, Load has to run first: it fills the fields that LocalFile turns into a path.
 * Replace and SetDrawType write the user's row before they change DeskImgId and DrawType.
 */
#include "uDesk.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TUserInfo.h"
#include "mhOpenDataSet.h"
#include "uSavedSearches.h"
#include "umhDocFiles.h"
#include "umhDocRoutines.h"
#include "umhGlobalRoutines.h"
#include "umhScramble.h"

#include <QFileInfo>
#include <QUuid>

namespace
{

const QString PictureFolder = QStringLiteral("CusDoc\\");
const QString DocumentFolder = QStringLiteral("SysDoc\\");

// Asked of the session at each call and never cached, so a statement is bound to whoever is logged
// in at that moment.
QString currentUserId()
{
    return SessionServices()->CurrUser().ID;
}

// The names in params carry their leading colon, exactly as the placeholders appear in the text.
// The callers here read -1 as a failed statement and a value above 0 as rows changed.
int exec(const QString &text, const QList<QPair<QString, QVariant>> &params)
{
    TSqlInfo sql(text);
    for (const auto &[name, value] : params)
        sql.GetParams()->Add(name, value);
    return SessionServices()->DbExec()->ExecSql(sql);
}

// Throws instead of returning null, so callers can use the result unchecked. Where the store is
// optional (LocalFile, the cleanup in SetDrawType) the caller catches TMhRegError; Replace lets it
// out.
std::shared_ptr<IFileHandle> fileStore()
{
    std::shared_ptr<IFileHandle> store;
    GetFileHandler(false, store);
    if (!store)
        throw TMhRegError(1, 2, QStringLiteral("无法连接文件服务器"));
    return store;
}

} // namespace

void InsertDeskItem(TDeskItem *item)
{
    if (!item)
        return;
    // The new ID goes back into the caller's item, so the same object can later be passed to
    // SaveDeskItemPosition or have its ID given to DeleteDeskItem.
    if (item->ID.isEmpty())
        item->ID = QUuid::createUuid().toString().toUpper();
    // A null TagValue is bound as an invalid QVariant, so the column gets NULL and not an empty
    // text; other values are stored as text. DeskItemAction later parses that text for folders.
    exec(QStringLiteral("Insert into s_deskitem (ID,MDID,MdSheetID,Caption,ItemType,ObjID,UserID,ImgIndex,"
                        "TagValue) values (:ID,:MDID,:MdSheetID,:Caption,:ItemType,:ObjID,:UserID,:ImgIndex,"
                        ":TagValue)"),
         {{QStringLiteral(":ID"), item->ID},
          {QStringLiteral(":MDID"), item->MDID},
          {QStringLiteral(":MdSheetID"), item->MdSheetID},
          {QStringLiteral(":Caption"), item->Caption},
          {QStringLiteral(":ItemType"), int(item->ItemType)},
          {QStringLiteral(":ObjID"), item->ObjID},
          {QStringLiteral(":UserID"), currentUserId()},
          {QStringLiteral(":ImgIndex"), item->ImgIndex},
          {QStringLiteral(":TagValue"), item->TagValue.isNull() ? QVariant() : item->TagValue.toString()}});
}

QList<TDeskItem> ReadDeskItems()
{
    TClientDataSet rows = OpenDataSet(
        *SessionServices()->DbExec(),
        QStringLiteral("Select ID,MDID,MdSheetID,Caption,ItemType,ObjID,UserID,ImgIndex,TagValue,Px,Py from "
                       "s_deskitem where UserID = :UserID order by Serial"),
        {{QStringLiteral(":UserID"), currentUserId()}});
    QList<TDeskItem> items;
    // Columns are found by name, so the order of the select list can change without touching the
    // assignments below.
    const auto value = [&](int row, const char *field) {
        return rows.RowValue(row, rows.FieldIndex(QString::fromLatin1(field)));
    };
    for (int i = 0; i < rows.RecordCount(); ++i) {
        TDeskItem item;
        item.ID = value(i, "ID").toString();
        item.MDID = value(i, "MDID").toInt();
        item.MdSheetID = value(i, "MdSheetID").toString();
        item.Caption = value(i, "Caption").toString();
        item.ItemType = quint8(value(i, "ItemType").toInt());
        item.ObjID = value(i, "ObjID").toString();
        item.UserID = value(i, "UserID").toString();
        item.ImgIndex = value(i, "ImgIndex").toInt();
        item.TagValue = value(i, "TagValue");
        item.Px = value(i, "Px").toInt();
        item.Py = value(i, "Py").toInt();
        items << item;
    }
    return items;
}

// The UserID condition means an ID belonging to another user matches no row. The statement's
// result is dropped here, so an item deleted in the meantime is passed over silently.
void SaveDeskItemPosition(const TDeskItem &item)
{
    exec(QStringLiteral("update s_deskitem set Caption = :Caption, Px = :Px, Py = :Py where ID = :ID and "
                        "UserID = :UserID"),
         {{QStringLiteral(":Caption"), item.Caption},
          {QStringLiteral(":Px"), item.Px},
          {QStringLiteral(":Py"), item.Py},
          {QStringLiteral(":ID"), item.ID},
          {QStringLiteral(":UserID"), currentUserId()}});
}

bool DeleteDeskItem(const QString &id)
{
    // Only -1 counts as failure: deleting an ID that no longer exists changes 0 rows and still
    // returns true.
    return exec(QStringLiteral("Delete from s_deskitem where ID = :ID and UserID = :UserID"),
                {{QStringLiteral(":ID"), id}, {QStringLiteral(":UserID"), currentUserId()}}) != -1;
}

bool ClearDesk()
{
    return exec(QStringLiteral("Delete from s_deskitem where UserID = :UserID"),
                {{QStringLiteral(":UserID"), currentUserId()}}) != -1;
}

// Starts from an action that opens nothing (OpenMdID -1, no filter) and fills it in by type.
// OpenMdID is set last in the filtered cases, so a module outside the navigation leaves the
// starting state, which the desk view takes as nothing to do. Unknown item types end the same way.
TDeskAction DeskItemAction(const TDeskItem &item, const std::function<bool(int mdId)> &inNavigation)
{
    TDeskAction action;
    switch (item.ItemType) {
    case DeskItemType::Module:
        action.OpenMdID = item.MDID;
        break;
    case DeskItemType::SavedSearch: {
        if (!inNavigation(item.MDID))
            break;
        const TMdSheet &sheet = RequireMdSheet(item.MdSheetID);
        action.Filter =
            SavedSearchFilter(item.ObjID, sheet.ID, sheet.GetRcIdentifier(), sheet.GetDtName());
        action.OpenMdID = item.MDID;
        break;
    }
    case DeskItemType::Document:
        action.Document = true;
        break;
    case DeskItemType::Folder: {
        if (!inNavigation(item.MDID))
            break;
        // A folder shortcut packs its data into general filter fields: ObjID travels as the
        // filter's name and TagValue as its page index, with the fixed filter name marking the
        // kind of filter.
        action.Filter = std::make_unique<TRcFilter>();
        action.Filter->SetFilterName(QStringLiteral("DirDeskItem"));
        action.Filter->SetName(item.ObjID);
        bool ok = false;
        // TagValue is free text, so it is trimmed and checked: " 2 " gives 2, while an empty or
        // non-numeric value gives 0.
        const int kind = item.TagValue.toString().trimmed().toInt(&ok);
        action.Filter->SetPageIndex(ok ? kind : 0);
        action.OpenMdID = item.MDID;
        break;
    }
    default:
        break;
    }
    return action;
}

// A caption such as "D:\docs\a.txt" becomes "D:/docs/a.txt" and then "a.txt". The backslashes have
// to be replaced first because QFileInfo does not split on them on Unix.
bool OpenDeskDocument(const TDeskItem &item)
{
    // The caption names the local copy; only its file name counts.
    const QString name = QFileInfo(QString(item.Caption).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    return ViewStoredFile(DocumentFolder, item.ObjID, name);
}

// Load takes the first child of the root whatever its name, but SetDrawType looks it up as
// "ImgInfo", so the element and attribute names here must stay in step with both.
QDomDocument DeskImgDocument(const QString &imgName, const QString &imgGuid, int drawType)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"gbk\"")));
    QDomElement root = doc.createElement(QStringLiteral("DeskImg"));
    doc.appendChild(root);
    QDomElement info = doc.createElement(QStringLiteral("ImgInfo"));
    info.setAttribute(QStringLiteral("ImgName"), imgName);
    info.setAttribute(QStringLiteral("ImgGuid"), imgGuid);
    info.setAttribute(QStringLiteral("ImgDrowType"), drawType);
    root.appendChild(info);
    return doc;
}

// The fields are reset before the query, so a user without a row, or with text that cannot be
// unscrambled, ends up with no picture and the tiled background, not the values of an earlier
// load.
void TDeskImage::Load()
{
    DeskImgXml = QDomDocument();
    DeskImgId.clear();
    ImgName.clear();
    DrawType = idtTile;
    TClientDataSet row =
        OpenDataSet(*SessionServices()->DbExec(),
                    QStringLiteral("Select DeskImg from s_user_config where UserID = :UserID order by Serial"),
                    {{QStringLiteral(":UserID"), currentUserId()}});
    if (row.RecordCount() == 0 || !LoadXmlFromScrambled(row.RowValue(0, 0).toString(), DeskImgXml))
        return;
    const QDomElement info = DeskImgXml.documentElement().firstChildElement();
    DeskImgId = info.attribute(QStringLiteral("ImgGuid"));
    // A stored name is a file name only.
    ImgName = QFileInfo(info.attribute(QStringLiteral("ImgName"))).fileName();
    const int type = info.attribute(QStringLiteral("ImgDrowType")).toInt();
    // A missing or non-numeric attribute reads as 0. Types 1 to 3 are kept when there is an
    // ImgGuid; 0, 4 or a negative number falls back to tiling, which also keeps the cast to the
    // enum in range.
    if (DeskImgId.isEmpty() || type <= idtNone || type > idtExpand)
        DrawType = idtTile;
    else
        DrawType = EImgDrowType(type);
}

// TempDocFilePath must accept the name before anything is fetched. A file already at that path is
// returned without contacting the store, so repeated drawing costs no transfer. A refused fetch
// and an unreachable store both end in the empty path.
QString TDeskImage::LocalFile() const
{
    QString path;
    if (DeskImgId.isEmpty() || DrawType == idtNone || !TempDocFilePath(ImgName, path))
        return QString();
    if (QFileInfo::exists(path))
        return path;
    try {
        if (fileStore()->GetFile(DeskImgId, path, PictureFolder))
            return path;
    } catch (const TMhRegError &) {
        // No store: the built-in background.
    }
    return QString();
}

// Tries the update first and inserts a row only when no changed row is reported, so a user's first
// picture creates the configuration row. The insert reuses both bound values and adds a fresh ID.
void TDeskImage::store(const QDomDocument &doc)
{
    const QString text = SaveXmlToScrambled(doc);
    const QList<QPair<QString, QVariant>> params = {{QStringLiteral(":DeskImg"), text},
                                                    {QStringLiteral(":UserID"), currentUserId()}};
    if (exec(QStringLiteral("update s_user_config set DeskImg = :DeskImg where UserID = :UserID"), params) > 0)
        return;
    QList<QPair<QString, QVariant>> insert = params;
    insert << qMakePair(QStringLiteral(":ID"), QVariant(QUuid::createUuid().toString().toUpper()));
    exec(QStringLiteral("insert into s_user_config (ID,UserID,DeskImg) values (:ID,:UserID,:DeskImg)"), insert);
}

void TDeskImage::Replace(const QString &picked)
{
    const std::shared_ptr<IFileHandle> files = fileStore();
    // A new picture has to be visible, so a type of idtNone becomes centred; any other type
    // carries over to the new picture.
    const EImgDrowType type = DrawType == idtNone ? idtCenter : DrawType;
    QString newId;
    int size = 0;
    // PutFile reports the new file's id through newId. An empty id counts as failure even when the
    // call returns true, because the document could not name the file.
    if (!files->PutFile(picked, newId, PictureFolder, size) || newId.isEmpty())
        throw TMhRegError(1, 2, QStringLiteral("桌面图片保存失败"));
    const QDomDocument doc = DeskImgDocument(QFileInfo(picked).fileName(), newId, type);
    // If the row cannot be written, the file just uploaded would be left with nothing naming it,
    // so it is removed before the exception goes on. The fields still describe the old picture at
    // this point.
    try {
        store(doc);
    } catch (...) {
        files->Delete(newId, PictureFolder);
        throw;
    }
    // Copied before DeskImgId is overwritten; the old file is deleted only after the row names the
    // new one.
    const QString old = DeskImgId;
    DeskImgXml = doc;
    DeskImgId = newId;
    ImgName = QFileInfo(picked).fileName();
    DrawType = type;
    // The old picture is no longer named anywhere.
    if (!old.isEmpty() && old != newId)
        files->Delete(old, PictureFolder);
}

void TDeskImage::SetDrawType(int value)
{
    if (value < idtNone || value > idtExpand)
        return;
    // QDom elements are handles into their document, so setting attributes on info changes
    // DeskImgXml itself, and that is what store writes below.
    QDomElement info = DeskImgXml.documentElement().firstChildElement(QStringLiteral("ImgInfo"));
    if (info.isNull()) {
        // With no document there is nothing to save: the choice lasts until the next Load, and
        // "none" becomes tiling because the built-in background is drawn tiled.
        DrawType = value == idtNone ? idtTile : EImgDrowType(value);
        return;
    }
    // Remembered because DeskImgId is cleared before the stored file is deleted. The deletion
    // comes after the row has stopped naming the file, and an unreachable store does not undo the
    // change.
    const QString old = DeskImgId;
    info.setAttribute(QStringLiteral("ImgDrowType"), value);
    if (value == idtNone)
        info.setAttribute(QStringLiteral("ImgGuid"), QString());
    store(DeskImgXml);
    if (value == idtNone) {
        DrawType = idtTile;
        DeskImgId.clear();
        // The built-in background replaces the picture for good.
        if (!old.isEmpty()) {
            try {
                fileStore()->Delete(old, PictureFolder);
            } catch (const TMhRegError &) {
                // It stays in the store unused.
            }
        }
    } else {
        DrawType = EImgDrowType(value);
    }
}
