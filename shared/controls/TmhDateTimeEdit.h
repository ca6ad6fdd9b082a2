#pragma once

#include "mhExport.h"

#include <QDateTime>
#include <QLineEdit>
#include <QVariant>
#include <optional>

class QCalendarWidget;

// What a date/time box holds: a date with its time, a date alone (at 00:00:00), or a time of day.
enum TDateTimeEditKind { dekDateTime, dekDate, dekTime };

// A date and time box that can be empty: an empty box is null, so a cleared date is posted as NULL.
// Dates are typed as "2026-03-05" (also "2026-3-5", "2026/3/5", "20260305"), times as "9:30" or "09:30:15";
// the text is taken when Enter is pressed or the box is left, and text that is no date brings back the last
// good value. Date kinds offer a calendar through the button at the right.
class MH_EXPORT TmhDateTimeEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TmhDateTimeEdit(QWidget *parent = nullptr);

    TDateTimeEditKind Kind() const { return m_kind; }
    void SetKind(TDateTimeEditKind kind);

    // A QDateTime, or an invalid QVariant for null. A time of day keeps the date of the value it replaced
    // (1899-12-30 when there was none), a date alone is at 00:00:00. Text being typed counts already.
    QVariant Value() const;
    // Accepts QDateTime, QDate, QTime and "yyyy-MM-dd hh:mm:ss" text; null or blank empties the box. Text
    // that is no date raises TMhRegError 904.
    void SetValue(const QVariant &value);

    // The display and edit format of the kind ("yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd", "hh:mm:ss").
    QString DisplayFormat() const;
    // Typed text as a value: an invalid QVariant for an empty text, nothing for text that is no date.
    std::optional<QVariant> ParseText(const QString &text) const;

    // Opens the calendar under the box (date kinds only); the chosen day becomes the value.
    void ShowCalendar();
    QCalendarWidget *Calendar() const { return m_calendar; }

signals:
    void ValueChanged(TmhDateTimeEdit *sender);
    // The user chose a day in the calendar (after ValueChanged).
    void CalendarPicked(TmhDateTimeEdit *sender);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void commitText();
    void showValue();
    QDateTime normalised(const QDateTime &value) const;

    TDateTimeEditKind m_kind = dekDateTime;
    QDateTime m_value;
    QAction *m_calendarAction = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};
