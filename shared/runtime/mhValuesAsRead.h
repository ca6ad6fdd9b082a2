#pragma once

#include "mhCurrency.h"
#include "mhDataSet.h"

#include <QVariant>
#include <deque>
#include <optional>
#include <vector>

// What a read needs to give a column its values back as the query gave them, should a later value of the
// column not fit the column's type. A value its conversion changed is marked with how to tell it back (a
// byte) when that is exact: an integer of the column's integer kind, a double that money holds exactly, a
// date in the databases' own text. Any other changed value is kept aside as read. A null stays null
// whatever the column becomes, so nothing is kept for it.
class TValuesAsRead
{
public:
    explicit TValuesAsRead(int columns);

    // Value v of row `row` in column `column` was read as `read` and converted to `converted` for type.
    void Note(int column, qsizetype row, TFieldType type, QVariant &&read, const QVariant &converted);
    // The same for money converted from the double `read`.
    void NoteMoney(int column, qsizetype row, double read, TCurrency converted);
    // The same for an integer read of another integer kind than the column's.
    void NoteInteger(int column, qsizetype row, QVariant &&read);
    // Gives every value of the column noted so far back as read; cell(row) is the value held for the row.
    template <typename Cell> void Restore(int column, Cell &&cell)
    {
        TColumn &c = m_columns.at(size_t(column));
        for (size_t r = 0; r < c.Marks.size(); ++r) {
            if (c.Marks[r] != mNone) {
                QVariant &v = cell(qsizetype(r));
                v = toldBack(c, c.Marks[r], v);
            }
        }
        if (c.Kept) {
            for (auto &[row, value] : *c.Kept)
                cell(row) = std::move(value);
        }
        c = TColumn();
    }
    // Nothing more is restored: what is kept aside goes.
    void Clear();

private:
    enum TMark : quint8 { mNone, mInteger, mDouble, mDateText, mDateTimeText };
    struct TColumn {
        std::vector<quint8> Marks; // per row, TMark
        QMetaType IntegerKind;     // of every value marked mInteger
        // Made when a first value is kept: an empty deque allocates, and most columns keep none.
        std::optional<std::deque<std::pair<qsizetype, QVariant>>> Kept;
    };

    static TMark markFor(TColumn &c, TFieldType type, const QVariant &read, const QVariant &converted);
    static TMark integerMark(TColumn &c, const QVariant &read);
    static void mark(TColumn &c, qsizetype row, TMark mark);
    static void keep(TColumn &c, qsizetype row, QVariant &&read);
    static QVariant toldBack(const TColumn &c, quint8 mark, const QVariant &converted);

    std::vector<TColumn> m_columns;
};
