/*
 * Queues UPDATE statements that keep a record's contact figures in step with its activities;
 * nothing is executed here. QueueNew and QueueEdit resolve the target's sheet to a table and queue
 * nothing for a sheet without contact figures. They then add one update per figure to the caller's
 * list, which has to run after the activity's own write. Conditions sit in the WHERE clauses, so
 * the stored values decide and nothing is read beforehand.
 */
#include "uActivityContacts.h"

#include "IAppCache.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "mhSqlNames.h"
#include "umhNudInfo.h"

namespace
{

const QString CustomerSheet = QStringLiteral("{7D7ED0F7-4059-457E-A45C-5172EC78803A}");
const QString ProviderSheet = QStringLiteral("{A0D36C9D-21A8-4A5E-9B8B-5B9FD993D52E}");
const QString PotentialCustomerSheet = QStringLiteral("{FAD55BC9-49FB-4B4C-9201-073474CE496E}");

QString timeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The table of a contact object's sheet; empty for any other sheet.
QString touchTable(const QString &sheetId)
{
    if (sheetId.trimmed().isEmpty())
        return QString();
    // An unknown sheet gives an empty name, just like one that isn't a contact object. The name
    // passes RequireSqlName because queueCount puts it into SQL text.
    const TMdSheet *sheet = SessionServices()->AppCache()->GetMdSheet(sheetId, false);
    return sheet && sheet->GetIsTouchObj() ? RequireSqlName(sheet->GetDtName()) : QString();
}

TUpdateInfoBase *updateOf(const QString &table, const QString &id)
{
    // Allocated here and handed over by each caller through posts.Add.
    auto *update = new TUpdateInfoBase(table);
    update->Where().Filters().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual, id, FilterRel::And);
    return update;
}

} // namespace

TActivityContacts::TActivityContacts(const QString &activityTable) : m_activityTable(RequireSqlName(activityTable))
{
}

bool TActivityContacts::IsTouchSheet(const QString &sheetId)
{
    return !touchTable(sheetId).isEmpty();
}

bool TActivityContacts::HasNextTouchTime(const QString &sheetId)
{
    for (const QString &s : {CustomerSheet, ProviderSheet, PotentialCustomerSheet})
        if (sheetId.compare(s, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TActivityContacts::queueCount(TNUDInfoList &posts, const QString &table, const QString &id) const
{
    // Counted by the database inside the transaction, after the activity's own write.
    TUpdateInfoBase *update = updateOf(table, id);
    // The final 1 marks the value as an SQL expression. For tables act and cust it reads (select
    // count(*) from act where act.MstRCID = cust.ID). Recounting, unlike adding 1, also suits a
    // record that has lost an activity.
    update->UpdateValues().Add(QStringLiteral("ContactCount"),
                               QStringLiteral("(select count(*) from %1 where %1.MstRCID = %2.ID)")
                                   .arg(m_activityTable, table),
                               1);
    posts.Add(update);
}

void TActivityContacts::queueLastDate(TNUDInfoList &posts, const QString &table, const QString &id,
                                      const QString &start)
{
    TUpdateInfoBase *update = updateOf(table, id);
    update->UpdateValues().Add(QStringLiteral("LastContactDate"), start);
    // The group yields ID = id and (LastContactDate is null or LastContactDate < start). Without
    // it, the Or would reach past the ID test to other records.
    TFilters &later = update->Where().Filters().AddGroupItem(FilterRel::And)->SubFilters();
    later.AddDateTimeItem(QStringLiteral("LastContactDate"), FilterOp::DateTimeNull, QVariant(), FilterRel::And);
    later.AddDateTimeItem(QStringLiteral("LastContactDate"), FilterOp::DateTimeBefore, start, FilterRel::Or);
    posts.Add(update);
}

void TActivityContacts::queueFirstDate(TNUDInfoList &posts, const QString &table, const QString &id,
                                       const QString &start)
{
    TUpdateInfoBase *update = updateOf(table, id);
    update->UpdateValues().Add(QStringLiteral("FirstContactDate"), start);
    // Once a first date is stored, this update matches no row.
    update->Where().Filters().AddDateTimeItem(QStringLiteral("FirstContactDate"), FilterOp::DateTimeNull, QVariant(),
                                              FilterRel::And);
    posts.Add(update);
}

void TActivityContacts::queueNextTouch(TNUDInfoList &posts, const QString &table, const QString &id,
                                       const QVariant &next)
{
    TUpdateInfoBase *update = updateOf(table, id);
    // An invalid value becomes SQL NULL; the 1 keeps it from being written as the text "NULL".
    if (next.isValid())
        update->UpdateValues().Add(QStringLiteral("NextTouchTime"), timeText(next.toDateTime()));
    else
        update->UpdateValues().Add(QStringLiteral("NextTouchTime"), QStringLiteral("NULL"), 1);
    posts.Add(update);
}

void TActivityContacts::QueueNew(TNUDInfoList &posts, const TContactTarget &target, const QDateTime &start,
                                 const QVariant &nextTouch) const
{
    const QString table = touchTable(target.SheetID);
    if (table.isEmpty() || target.RecordID.trimmed().isEmpty())
        return;
    const QString startText = timeText(start);
    queueCount(posts, table, target.RecordID);
    // Without a valid start the activity still counts but leaves both dates alone.
    if (start.isValid()) {
        queueLastDate(posts, table, target.RecordID, startText);
        queueFirstDate(posts, table, target.RecordID, startText);
    }
    if (HasNextTouchTime(target.SheetID) && nextTouch.isValid())
        queueNextTouch(posts, table, target.RecordID, nextTouch);
}

void TActivityContacts::QueueEdit(TNUDInfoList &posts, const TContactTarget &before, const TContactTarget &after,
                                  const QDateTime &start, const QVariant &nextTouch) const
{
    if (!(before == after)) {
        const QString old = touchTable(before.SheetID);
        // The former record gets a recount and nothing else; its dates stay.
        if (!old.isEmpty() && !before.RecordID.trimmed().isEmpty())
            queueCount(posts, old, before.RecordID);
        QueueNew(posts, after, start, nextTouch);
        return;
    }
    const QString table = touchTable(after.SheetID);
    if (table.isEmpty() || after.RecordID.trimmed().isEmpty())
        return;
    // No recount here, as the number of activities is unchanged. Unlike in QueueNew, an invalid
    // next time is passed on and clears the column.
    if (HasNextTouchTime(after.SheetID))
        queueNextTouch(posts, table, after.RecordID, nextTouch);
    if (start.isValid())
        queueLastDate(posts, table, after.RecordID, timeText(start));
}

QString ApplyPhrases(const QString &description, const QList<QPair<QString, bool>> &phrases)
{
    QString text = description;
    for (const auto &[phrase, ticked] : phrases) {
        if (phrase.isEmpty())
            continue;
        // Removal ignores case but the presence test doesn't: with "call" in the text, ticking
        // "Call" still appends it, while unticking removes both spellings. An empty text with
        // "Call" and "Visit" ticked becomes "Call\nVisit\n".
        if (!ticked)
            text.remove(phrase, Qt::CaseInsensitive);
        else if (!text.contains(phrase))
            text += phrase + QLatin1Char('\n');
    }
    return text;
}
