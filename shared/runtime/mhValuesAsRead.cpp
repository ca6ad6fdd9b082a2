/*
 * Records, while a column is being converted, how each changed value can be turned back into what
 * the query gave. Note tries a one-byte mark and accepts it only when the way back is exact;
 * otherwise the value itself goes aside with its row number. Restore relies on the cells still
 * holding the converted values, because a mark says only how to convert them. Marks, integer kind
 * and kept values are separate for each column.
 */
#include "mhValuesAsRead.h"

#include <QDateTime>
#include <cstring>

namespace
{

constexpr qsizetype DateLength = 10;     // yyyy-MM-dd
constexpr qsizetype DateTimeLength = 19; // yyyy-MM-dd HH:mm:ss

void writeDigits(char16_t *out, int value, int count)
{
    // Fills from the last digit backwards, so short values get leading zeros: 7 in two places is
    // "07".
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}

// A date (and time) as the databases write them: the first `length` characters of "yyyy-MM-dd HH:mm:ss".
// False for a year that text cannot hold.
bool sqlText(QDate date, QTime time, qsizetype length, char16_t *out)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || year < 0 || year > 9999)
        return false;
    writeDigits(out, year, 4);
    out[4] = u'-';
    writeDigits(out + 5, month, 2);
    out[7] = u'-';
    writeDigits(out + 8, day, 2);
    if (length == DateTimeLength) {
        // Milliseconds are dropped. 3661 seconds become 01:01:01.
        const int seconds = time.msecsSinceStartOfDay() / 1000;
        out[10] = u' ';
        writeDigits(out + 11, seconds / 3600, 2);
        out[13] = u':';
        writeDigits(out + 14, seconds / 60 % 60, 2);
        out[16] = u':';
        writeDigits(out + 17, seconds % 60, 2);
    }
    return true;
}

// The value must hold a QDate or a QDateTime: anything that is not a QDate is read as a QDateTime
// without a check.
void dateAndTime(const QVariant &v, QDate &date, QTime &time)
{
    if (v.typeId() == QMetaType::QDate) {
        date = *static_cast<const QDate *>(v.constData());
        time = QTime(0, 0);
    } else {
        const QDateTime &dt = *static_cast<const QDateTime *>(v.constData());
        date = dt.date();
        time = dt.time();
    }
}

// Stricter than ==: 0.0 and -0.0 compare equal but differ in bits, and a restored value has to be
// the one read.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The integer a value of an integer kind holds, read as stored; false for any other kind.
bool integerOf(const QVariant &v, quint64 &bits)
{
    switch (v.typeId()) {
    case QMetaType::Int:
        // Widened with its sign, so -1 becomes a very large unsigned number and fails the 0-or-1
        // test for Booleans.
        bits = quint64(qint64(*static_cast<const int *>(v.constData())));
        return true;
    case QMetaType::UInt:
        bits = *static_cast<const uint *>(v.constData());
        return true;
    case QMetaType::LongLong:
        bits = quint64(*static_cast<const qlonglong *>(v.constData()));
        return true;
    case QMetaType::ULongLong:
        bits = *static_cast<const qulonglong *>(v.constData());
        return true;
    default:
        return false;
    }
}

} // namespace

TValuesAsRead::TValuesAsRead(int columns) : m_columns(size_t(columns))
{
}

// Chooses the mark whose reverse conversion yields exactly the value read, or mNone when there is
// none and the value has to be kept.
TValuesAsRead::TMark TValuesAsRead::markFor(TColumn &c, TFieldType type, const QVariant &read,
                                            const QVariant &converted)
{
    switch (type) {
    case ftBoolean: {
        // Only 0 and 1 are told back from a Boolean.
        quint64 bits = 0;
        // A 2 would come back from a Boolean as 1, so it is kept aside instead.
        if (!integerOf(read, bits) || bits > 1)
            return mNone;
        return integerMark(c, read);
    }
    case ftInteger:
    case ftLargeint:
        return integerMark(c, read);
    case ftCurrency:
        return read.typeId() == QMetaType::Double &&
                       sameBits(converted.value<TCurrency>().ToDouble(),
                                *static_cast<const double *>(read.constData()))
                   ? mDouble
                   : mNone;
    case ftDate:
    case ftDateTime: {
        if (read.typeId() != QMetaType::QString)
            return mNone;
        const QString &text = *static_cast<const QString *>(read.constData());
        // The length tells which of the two forms was read. A text with fractional seconds is
        // longer than both and is kept aside.
        if (text.size() != DateLength && text.size() != DateTimeLength)
            return mNone;
        QDate date;
        QTime time;
        dateAndTime(converted, date, time);
        char16_t written[DateTimeLength];
        // The converted value is written out again and compared with the text.
        // "2024-02-03T10:00:00" has the right length but a "T" where a space is written, so it
        // gets no mark.
        if (!sqlText(date, time, text.size(), written) || QStringView(written, text.size()) != text)
            return mNone;
        return text.size() == DateLength ? mDateText : mDateTimeText;
    }
    default:
        return mNone;
    }
}

// An integer is told back by converting it to the kind it was read as, one kind for the column.
TValuesAsRead::TMark TValuesAsRead::integerMark(TColumn &c, const QVariant &read)
{
    quint64 bits = 0;
    if (!integerOf(read, bits))
        return mNone;
    // The first integer to get here settles the kind for the column. If that was a LongLong, a
    // later Int is kept aside, since one stored kind could not restore both.
    if (!c.IntegerKind.isValid())
        c.IntegerKind = read.metaType();
    return read.metaType() == c.IntegerKind ? mInteger : mNone;
}

QVariant TValuesAsRead::toldBack(const TColumn &c, quint8 mark, const QVariant &converted)
{
    switch (mark) {
    case mInteger: {
        QVariant v = converted;
        v.convert(c.IntegerKind);
        return v;
    }
    case mDouble:
        return QVariant(converted.value<TCurrency>().ToDouble());
    case mDateText:
    case mDateTimeText: {
        const qsizetype length = mark == mDateText ? DateLength : DateTimeLength;
        QDate date;
        QTime time;
        dateAndTime(converted, date, time);
        char16_t written[DateTimeLength];
        // The result needs no check: a date mark is set only after the same value was written
        // successfully.
        sqlText(date, time, length, written);
        return QVariant(QString(reinterpret_cast<const QChar *>(written), length));
    }
    default:
        return converted;
    }
}

void TValuesAsRead::Note(int column, qsizetype row, TFieldType type, QVariant &&read, const QVariant &converted)
{
    // Null, an invalid date among them, is null for every type; empty text is not (it stays "" in text).
    if (!read.isValid() || read.isNull())
        return;
    switch (read.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        if (!converted.isValid())
            return;
        break;
    default:
        break;
    }
    // The column count is fixed at construction; at() throws for a column outside it.
    TColumn &c = m_columns.at(size_t(column));
    // A value that failed to convert has nothing to be restored from, so it is kept aside as read.
    const TMark m = converted.isValid() ? markFor(c, type, read, converted) : mNone;
    if (m == mNone)
        keep(c, row, std::move(read));
    else
        mark(c, row, m);
}

void TValuesAsRead::NoteMoney(int column, qsizetype row, double read, TCurrency converted)
{
    TColumn &c = m_columns.at(size_t(column));
    if (sameBits(converted.ToDouble(), read))
        mark(c, row, mDouble);
    else
        keep(c, row, QVariant(read));
}

void TValuesAsRead::NoteInteger(int column, qsizetype row, QVariant &&read)
{
    TColumn &c = m_columns.at(size_t(column));
    const TMark m = integerMark(c, read);
    if (m == mNone)
        keep(c, row, std::move(read));
    else
        mark(c, row, m);
}

// Rows that were skipped are filled with mNone. With two marks held, row 5 first grows the list to
// five entries and then appends its own as the sixth, keeping index and row number equal.
void TValuesAsRead::mark(TColumn &c, qsizetype row, TMark mark)
{
    // Rows come in order, so the mark mostly goes at the end.
    if (c.Marks.size() < size_t(row))
        c.Marks.resize(size_t(row), mNone);
    if (c.Marks.size() == size_t(row))
        c.Marks.push_back(mark);
    else
        c.Marks[size_t(row)] = mark;
}

// Entries are appended with their row number, so a column with few exceptions stores only those.
void TValuesAsRead::keep(TColumn &c, qsizetype row, QVariant &&read)
{
    if (!c.Kept)
        c.Kept.emplace();
    c.Kept->emplace_back(row, std::move(read));
}

void TValuesAsRead::Clear()
{
    // Removes the columns themselves, so a later Note or Restore on this object throws from at().
    m_columns.clear();
}
