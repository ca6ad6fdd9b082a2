/*
 * Turns a filled record into one list of writes posted together: the row goes in front of the
 * writes the record brings, the history row behind them.
 */
#include "uRecordWrites.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "uEdRecordPost.h"

void PostRecordWrites(const QString &mdSheetId, bool isNew, TRecordWrites &writes)
{
    const TMdSheet *sheet = SessionServices()->AppCache()->GetMdSheet(mdSheetId, false);
    if (!sheet)
        throw TMhRegError(1, 2, QStringLiteral("模块[%1]不存在").arg(mdSheetId));
    const TEdRecordPost post(*sheet);
    if (isNew) {
        writes.Posts.Insert(0, post.NewRecord(writes.ID, writes.Values).release());
        writes.Posts.Add(post.NewLog(writes.ID, writes.Display).release());
    } else {
        // The stored row is read before anything is posted, because the history text compares its
        // old values with the new ones.
        const TClientDataSet oldRow = post.ReadRow(writes.ID);
        writes.Posts.Insert(0, post.UpdateRecord(writes.ID, writes.Values).release());
        writes.Posts.Add(post.EditLog(writes.ID, post.DisplayValue(oldRow), post.ChangeText(oldRow, writes.Values))
                             .release());
    }
    TEdRecordPost::Post(writes.Posts);
}
