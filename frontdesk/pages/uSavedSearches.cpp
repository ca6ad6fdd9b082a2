/*
 * Builds a desk shortcut for a saved search in a local item handed to InsertDeskItem, and formats
 * classification nodes, so value A counted 5 times reads A【5】.
 */
#include "uSavedSearches.h"

#include "uDesk.h"
#include "umhFilter.h"

void AddSavedSearchToDesk(int mdId, const QString &mdSheetId, const QString &caption, const QString &searchId)
{
    TDeskItem item;
    item.MDID = mdId;
    item.MdSheetID = mdSheetId;
    item.Caption = caption;
    item.ItemType = DeskItemType::SavedSearch;
    item.ObjID = searchId;
    item.ImgIndex = 1;
    InsertDeskItem(&item);
}

QString SortNodeText(const TRcGroupItem &item)
{
    return item.DisplayText() + QStringLiteral("【") + QString::number(item.Count()) + QStringLiteral("】");
}
