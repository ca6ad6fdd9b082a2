#pragma once

#include "mhExport.h"

#include <QString>
#include <QVariant>
#include <compare>
#include <concepts>
#include <limits>
#include <utility>

// Money: a signed 64-bit count of 1/10000 units, like Delphi's Currency. Arithmetic never goes through
// binary floating point; every result is rounded half away from zero to 4 decimals, and a result outside
// the range raises TMhRegError 904.
class MH_EXPORT TCurrency
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr TCurrency() = default;
    // Whole units; implicit so that "c == 0" and "c * 3" read naturally. Doubles must go through FromDouble.
    template <std::integral T>
    requires(!std::same_as<T, bool>) TCurrency(T whole) : m_units(fromWhole(whole)) {}

    static constexpr TCurrency FromUnits(qint64 units) { return TCurrency(units, RawTag{}); }
    // "12.3456", " -0.5 ", "1,234.50": blanks around, an optional sign, thousands separators in groups of
    // three, any number of decimals (rounded to 4). False for anything else or a value out of range.
    static bool TryParse(const QString &text, TCurrency &result);
    // As TryParse; raises TMhRegError 904 naming the text when it is not a money value.
    static TCurrency FromString(const QString &text);
    // Rounds the shortest text that reads back as the double, so 5.00005 gives 5.0001.
    static TCurrency FromDouble(double value);
    // A database value: null gives 0, integers are exact, doubles go through FromDouble, text through
    // FromString.
    static TCurrency FromVariant(const QVariant &value);

    qint64 Units() const { return m_units; }
    // Decimals -1: at most 4 decimals, trailing zeros dropped ("12.5", "-3"); 0 to 4: exactly that many,
    // rounded half away from zero. No thousands separators; "." is the decimal point.
    QString ToString(int decimals = -1) const;
    // The parameter form of money: exact text, never a double.
    QVariant ToVariant() const { return ToString(); }
    // For display and charts only.
    double ToDouble() const { return double(m_units) / Scale; }

    // Half away from zero to 0..4 decimals; more than 4 leaves the value unchanged, fewer than 0 raises 904.
    TCurrency Round(int decimals) const;

    TCurrency operator-() const;
    TCurrency &operator+=(const TCurrency &other);
    TCurrency &operator-=(const TCurrency &other);
    TCurrency &operator*=(qint64 factor);
    TCurrency &operator*=(const TCurrency &factor);
    TCurrency &operator/=(qint64 divisor);
    TCurrency &operator/=(const TCurrency &divisor);

    friend TCurrency operator+(TCurrency a, const TCurrency &b) { return a += b; }
    friend TCurrency operator-(TCurrency a, const TCurrency &b) { return a -= b; }
    friend TCurrency operator*(TCurrency a, qint64 b) { return a *= b; }
    friend TCurrency operator*(qint64 a, TCurrency b) { return b *= a; }
    friend TCurrency operator*(TCurrency a, const TCurrency &b) { return a *= b; }
    friend TCurrency operator/(TCurrency a, qint64 b) { return a /= b; }
    friend TCurrency operator/(TCurrency a, const TCurrency &b) { return a /= b; }

    // A double would be cut to a whole number on the way in ("amount * 0.17" gave 0): convert it with
    // FromDouble first.
    template <std::floating_point F> TCurrency &operator*=(F) = delete;
    template <std::floating_point F> TCurrency &operator/=(F) = delete;
    template <std::floating_point F> friend TCurrency operator*(TCurrency, F) = delete;
    template <std::floating_point F> friend TCurrency operator*(F, TCurrency) = delete;
    template <std::floating_point F> friend TCurrency operator/(TCurrency, F) = delete;

    friend bool operator==(const TCurrency &, const TCurrency &) = default;
    friend auto operator<=>(const TCurrency &, const TCurrency &) = default;

private:
    struct RawTag {
    };
    constexpr TCurrency(qint64 units, RawTag) : m_units(units) {}

    template <std::integral T> static qint64 fromWhole(T whole)
    {
        if (std::cmp_greater(whole, MaxWhole) || std::cmp_less(whole, -MaxWhole))
            overflow();
        return qint64(whole) * Scale;
    }
    [[noreturn]] static void overflow();

    static constexpr qint64 MaxWhole = std::numeric_limits<qint64>::max() / Scale;
    qint64 m_units = 0;
};
