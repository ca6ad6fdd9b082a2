/*
 * Holds a date and time in m_value, where an invalid QDateTime stands for null, and shows it in
 * the format of the current kind. Typed text passes through ParseText and commitText to SetValue,
 * and a day clicked in the calendar reaches SetValue as well. Stored values go through normalised,
 * which drops milliseconds and, for dekDate, the time of day. The modified flag tells typed text
 * from text the box wrote itself, so it has to be cleared after each commit.
 */
#include "TmhDateTimeEdit.h"

#include "TMhRegError.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QStyle>

namespace
{

// The day Delphi counts from: a time of day on its own carries it.
const QDate ZeroDate(1899, 12, 30);

// The formats are tried in turn and the whole text must match one: "2026-3-5" fits the first,
// "20260305" only the third.
std::optional<QDate> parseDate(const QString &text)
{
    for (const char *format : {"yyyy-M-d", "yyyy/M/d", "yyyyMMdd", "yyyy.M.d"}) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

// "9:30" fails the first format for lack of seconds and is taken by "H:m".
std::optional<QTime> parseTime(const QString &text)
{
    for (const char *format : {"H:m:s", "H:m", "H:m:s.z"}) {
        const QTime t = QTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

} // namespace

TmhDateTimeEdit::TmhDateTimeEdit(QWidget *parent) : QLineEdit(parent)
{
    m_calendarAction = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    m_calendarAction->setToolTip(QStringLiteral("选择日期"));
    connect(m_calendarAction, &QAction::triggered, this, &TmhDateTimeEdit::ShowCalendar);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        commitText();
        showValue();
    });
    showValue();
}

void TmhDateTimeEdit::SetKind(TDateTimeEditKind kind)
{
    m_kind = kind;
    m_calendarAction->setVisible(kind != dekTime);
    // The stored value itself is cut to the new kind: switching to dekDate turns 09:30:15 into
    // 00:00:00, and switching back does not restore the time.
    if (m_value.isValid())
        m_value = normalised(m_value);
    showValue();
}

QString TmhDateTimeEdit::DisplayFormat() const
{
    switch (m_kind) {
    case dekDate:
        return QStringLiteral("yyyy-MM-dd");
    case dekTime:
        return QStringLiteral("hh:mm:ss");
    default:
        return QStringLiteral("yyyy-MM-dd hh:mm:ss");
    }
}

std::optional<QVariant> TmhDateTimeEdit::ParseText(const QString &raw) const
{
    const QString text = raw.simplified();
    if (text.isEmpty())
        return QVariant();
    if (m_kind == dekTime) {
        const std::optional<QTime> t = parseTime(text);
        if (!t)
            return std::nullopt;
        // Typing a time must not move the value to another day, so the present date is kept;
        // ZeroDate serves only when the box was null.
        const QDate day = m_value.isValid() ? m_value.date() : ZeroDate;
        return QDateTime(day, t->addMSecs(-t->msec()));
    }
    // simplified() has reduced each run of blanks to one, so the first blank parts date from time.
    // In "2026-3-5 9:30" it is at index 8, leaving "2026-3-5" and "9:30"; without a blank the time
    // is midnight. Even for dekDate a time that follows must be readable, though normalised then
    // drops it.
    const int blank = text.indexOf(QLatin1Char(' '));
    const std::optional<QDate> d = parseDate(blank < 0 ? text : text.left(blank));
    if (!d)
        return std::nullopt;
    QTime time(0, 0);
    if (blank >= 0) {
        const std::optional<QTime> t = parseTime(text.mid(blank + 1));
        if (!t)
            return std::nullopt;
        time = *t;
    }
    return normalised(QDateTime(*d, time));
}

QVariant TmhDateTimeEdit::Value() const
{
    // While the user is typing, readable text wins over the stored value, and an emptied box gives
    // null. Unreadable text falls through to the last stored value.
    if (hasFocus() && isModified() && !isReadOnly()) {
        if (const std::optional<QVariant> typed = ParseText(text()))
            return *typed;
    }
    return m_value.isValid() ? QVariant(m_value) : QVariant();
}

void TmhDateTimeEdit::SetValue(const QVariant &value)
{
    QDateTime v;
    if (value.isValid() && !value.isNull()) {
        switch (value.typeId()) {
        case QMetaType::QDateTime:
            v = value.toDateTime();
            break;
        case QMetaType::QDate:
            v = QDateTime(value.toDate(), QTime(0, 0));
            break;
        case QMetaType::QTime:
            v = QDateTime(ZeroDate, value.toTime());
            break;
        default: {
            const QString text = value.toString().trimmed();
            // Blank text leaves v invalid, which empties the box instead of raising an error.
            if (text.isEmpty())
                break;
            v = QDateTime::fromString(text, Qt::ISODate);
            if (!v.isValid()) {
                const QDate d = QDate::fromString(text, Qt::ISODate);
                v = d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
            }
            // The throw comes before m_value is touched, so a rejected text leaves the old value
            // in place.
            if (!v.isValid())
                throw TMhRegError(904, 2, QStringLiteral("[%1]不是有效的日期时间").arg(text));
        }
        }
        v = normalised(v);
    }
    // The comparison uses the normalised value, so a difference in milliseconds alone, or in the
    // time of day for dekDate, emits no ValueChanged.
    const bool changed = v != m_value;
    m_value = v;
    // showValue skips setText when the text already matches, which would leave the modified flag
    // set. Clearing it here also means that a ValueChanged handler calling Value gets the stored
    // value.
    setModified(false);
    showValue();
    if (changed)
        emit ValueChanged(this);
}

QDateTime TmhDateTimeEdit::normalised(const QDateTime &value) const
{
    if (!value.isValid())
        return value;
    QDateTime v(value.date(), value.time().addMSecs(-value.time().msec()));
    if (m_kind == dekDate)
        v.setTime(QTime(0, 0));
    return v;
}

void TmhDateTimeEdit::commitText()
{
    // Text the user has not edited is not parsed again. After Enter the flag is clear, so leaving
    // the box does not commit a second time.
    if (isReadOnly() || !isModified())
        return;
    if (const std::optional<QVariant> typed = ParseText(text())) {
        SetValue(*typed);
    } else {
        QApplication::beep();
        showValue();
    }
    setModified(false);
}

void TmhDateTimeEdit::focusOutEvent(QFocusEvent *event)
{
    commitText();
    QLineEdit::focusOutEvent(event);
    showValue();
}

void TmhDateTimeEdit::showValue()
{
    const QString shown = m_value.isValid() ? m_value.toString(DisplayFormat()) : QString();
    if (shown != text())
        setText(shown);
}

void TmhDateTimeEdit::ShowCalendar()
{
    if (m_kind == dekTime || isReadOnly())
        return;
    // The popup is created on first use and then reused; as a child of the box it is deleted with
    // it.
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setWindowFlags(Qt::Popup);
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate day) {
            m_calendar->hide();
            // Picking a day replaces only the date: a value at 09:30:15 keeps that time on the new
            // day. Clicking the day already set emits CalendarPicked but no ValueChanged.
            const QTime time = m_value.isValid() ? m_value.time() : QTime(0, 0);
            SetValue(QDateTime(day, time));
            emit CalendarPicked(this);
        });
    }
    const QDate shown = m_value.isValid() ? m_value.date() : QDate::currentDate();
    m_calendar->setSelectedDate(shown);
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
}
