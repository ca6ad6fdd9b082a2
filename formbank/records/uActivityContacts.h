#pragma once

#include "mhExport.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class TNUDInfoList;

// The record an activity concerns: the sheet it belongs to and its id.
struct TContactTarget {
    QString SheetID;
    QString RecordID;
    bool operator==(const TContactTarget &other) const
    {
        return SheetID.compare(other.SheetID, Qt::CaseInsensitive) == 0 &&
               RecordID.compare(other.RecordID, Qt::CaseInsensitive) == 0;
    }
};

// The contact figures of the record an activity concerns (ContactCount, FirstContactDate, LastContactDate and,
// for customers, potential customers and suppliers, NextTouchTime), written after the activity's own write in
// its transaction, so the count sees the activity and a failed save changes neither. Only sheets that are
// contact objects (IsTouchObj) have them. The count is taken by the database from the activities stored, the
// last contact date only moves forward and the first is set once.
class MH_EXPORT TActivityContacts
{
public:
    // ActivityTable: the table of the activity sheet.
    explicit TActivityContacts(const QString &activityTable);

    // Whether the sheet keeps contact figures / a next contact time.
    static bool IsTouchSheet(const QString &sheetId);
    static bool HasNextTouchTime(const QString &sheetId);

    // After a new activity of the target starting at Start: its count, first and last contact date, and the
    // next contact time when one is given (null leaves it).
    void QueueNew(TNUDInfoList &posts, const TContactTarget &target, const QDateTime &start,
                  const QVariant &nextTouch) const;
    // After a stored activity was changed. Moved to another record, both records are recounted and the new
    // one gets what a new activity gives it; on the same record the last contact date may move forward and
    // the next contact time is written as shown (null clears it).
    void QueueEdit(TNUDInfoList &posts, const TContactTarget &before, const TContactTarget &after,
                   const QDateTime &start, const QVariant &nextTouch) const;

private:
    void queueCount(TNUDInfoList &posts, const QString &table, const QString &id) const;
    static void queueLastDate(TNUDInfoList &posts, const QString &table, const QString &id, const QString &start);
    static void queueFirstDate(TNUDInfoList &posts, const QString &table, const QString &id, const QString &start);
    static void queueNextTouch(TNUDInfoList &posts, const QString &table, const QString &id, const QVariant &next);

    QString m_activityTable;
};

// The description after the phrase list closed: each ticked phrase it does not hold yet is appended with a
// line feed, every occurrence of an unticked one is removed (ignoring case).
MH_EXPORT QString ApplyPhrases(const QString &description, const QList<QPair<QString, bool>> &phrases);
