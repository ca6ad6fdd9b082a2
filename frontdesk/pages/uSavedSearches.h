#pragma once

#include "uSavedQueries.h"

#include <QString>

class TRcGroupItem;

// What the record page adds to the saved searches and classifications (uSavedQueries): desk shortcuts
// and the texts of the classification tree.

// A desk shortcut (item type 1) that opens the module MdID and runs the saved search there.
void AddSavedSearchToDesk(int mdId, const QString &mdSheetId, const QString &caption, const QString &searchId);

// The text of a classification node: the group's value + "【" + its count + "】".
QString SortNodeText(const TRcGroupItem &item);
