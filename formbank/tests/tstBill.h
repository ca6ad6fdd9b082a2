#pragma once

// The places and goods the bill tests share, and saving a bill as its form does.

#include "TMdSheet.h"
#include "mhCurrency.h"
#include "uBillObject.h"
#include "uEdRecordPost.h"
#include "umhUtils.h"

#include <QString>
#include <functional>

namespace tstbill
{

const QString OtherStore = QStringLiteral("{0B1D5A00-0000-4000-8000-00000000B1D5}");
const QString Pen = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000A1}");

// The text of an audit state, as the forms show it.
inline QString state(int s)
{
    QString text;
    AuditStateText(s, text);
    return text;
}

inline TCurrency cur(const char *text)
{
    return TCurrency::FromString(QString::fromLatin1(text));
}

// Saves a bill as its form does: the master row with the bill's values and what AddValues adds (the form's
// other pages), then what the bill queues and Extra (taken over) last, in one transaction.
inline void saveBill(TBillObject &bill, const TMdSheet &sheet, const QString &id, bool isNew,
                     const std::function<void(TParameList &)> &addValues = {}, TNudInfoBase *extra = nullptr)
{
    TEdRecordPost post(sheet);
    TParameList values(sheet.GetDtName());
    bill.CollectMasterValues(values);
    if (addValues)
        addValues(values);
    TNUDInfoList posts;
    if (isNew)
        posts.Add(post.NewRecord(id, values).release());
    else
        posts.Add(post.UpdateRecord(id, values).release());
    bill.QueuePosts(posts, id, isNew);
    if (extra)
        posts.Add(extra);
    TEdRecordPost::Post(posts);
}

} // namespace tstbill
