#pragma once

#include "mhExport.h"

#include <QString>

// A user's photo in the file store's folder "SysDoc\", under a stored name of its own (s_user.ImgFileGuid),
// with the file name it was chosen under (ImgFileName).
namespace userphoto
{

MH_EXPORT extern const QString Folder;

// Why the picture cannot be the photo, empty when it can: larger than 15000 KB, or not a picture.
MH_EXPORT QString Refusal(const QString &localPath);
// Stores the picture under StoredName; false when the store refuses.
MH_EXPORT bool Store(const QString &localPath, const QString &storedName);
// Removes a stored photo that is no longer used; a failure leaves it in the folder, unreferenced.
MH_EXPORT void Remove(const QString &storedName);
// Fetches the photo into TempDoc under the plain part of FileName; the local path, empty when it is not
// in the store.
MH_EXPORT QString Fetch(const QString &storedName, const QString &fileName);

} // namespace userphoto
