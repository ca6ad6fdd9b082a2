#pragma once

// The sheets, places and goods the bill tests share.

#include "TMdSheet.h"
#include "mhCurrency.h"
#include "uBillObject.h"
#include "uEdRecordPost.h"
#include "umhUtils.h"

#include <QString>
#include <functional>

namespace tstbill
{

const QString SalesOrder = QStringLiteral("{66F9EE7D-2296-48A4-A0D9-8733DF742D8B}");
const QString SalesOrderLines = QStringLiteral("{BADE40B5-4855-4460-A7FA-6B12331CE59B}");
// The stock bills and their lines.
const QString PurchaseLines = QStringLiteral("{CC54FD4F-888F-478C-A993-634D24D6AB1F}");
const QString InStorage = QStringLiteral("{F1E0E472-2B2B-4AD9-A74A-5B6DB75DF9DB}");
const QString InStorageLines = QStringLiteral("{D750303D-DB79-4DED-AA54-E7BF072FDE32}");
const QString OutStorage = QStringLiteral("{932C3B02-2202-464B-8713-3988DE6940D4}");
const QString OutStorageLines = QStringLiteral("{0707C145-C494-4848-846A-DF0CED7B70EB}");
const QString Transfer = QStringLiteral("{FB11C9BA-564B-4186-A7D7-354DCBA3048C}");
const QString OtherIn = QStringLiteral("{3A6FCF1A-D37B-4B14-B538-E1F2FF7F039E}");
const QString OtherOut = QStringLiteral("{6B62291B-BD5F-4982-B6AB-A2B0C469398C}");
const QString MainStore = QStringLiteral("{35AD2E17-6976-4882-9768-FD580881DF00}");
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
// other pages), then what the bill queues, in one transaction.
inline void saveBill(TBillObject &bill, const TMdSheet &sheet, const QString &id, bool isNew,
                     const std::function<void(TParameList &)> &addValues = {})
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
    TEdRecordPost::Post(posts);
}

} // namespace tstbill
