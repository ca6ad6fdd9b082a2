#pragma once

#include "mhCurrency.h"
#include "mhExport.h"

#include <QLineEdit>
#include <QVariant>
#include <optional>

// How a money or decimal value is shown and edited: FormatFloat masks for display (focus elsewhere) and for
// editing, and the decimals a typed value is rounded to. Grid columns and the currency edit share it.
struct TCurrencyEditProperties {
    QString DisplayFormat = QStringLiteral(",0.00;-,0.00");
    QString EditFormat = QStringLiteral(",0.00;-,0.00");
    int DecimalPlaces = 2;
};

// A number box for money: the value is TCurrency or null. Unfocused it shows the value in DisplayFormat (null
// shows NullString); focused it shows EditFormat, so a prefix such as "¥" is not in the way while typing.
// Only a sign, digits, thousands separators and one decimal point can be typed; the value is taken when the
// box is left or Enter is pressed, rounded to DecimalPlaces, and an empty box gives null.
class MH_EXPORT TmhCurrencyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TmhCurrencyEdit(QWidget *parent = nullptr);

    const TCurrencyEditProperties &Properties() const { return m_props; }
    // Applies the new formats to what is shown.
    void SetProperties(const TCurrencyEditProperties &props);
    QString NullString() const { return m_nullString; }
    void SetNullString(const QString &text);

    // Values beyond the bounds are brought to the nearer bound. Equal bounds (the default) mean none.
    void SetRange(const TCurrency &minValue, const TCurrency &maxValue);

    // TCurrency, or an invalid QVariant for null. An amount being typed counts already: a form may save
    // while the focus is still in the box.
    QVariant Value() const;
    // Accepts TCurrency, numbers and money text; anything that is no money value raises TMhRegError 904.
    void SetValue(const QVariant &value);

signals:
    void ValueChanged(TmhCurrencyEdit *sender);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void commitText();
    // The typed text as a value: nothing when it is no money value.
    std::optional<QVariant> typedValue() const;
    void showValue();
    TCurrency rounded(const TCurrency &value) const;

    TCurrencyEditProperties m_props;
    QString m_nullString;
    QVariant m_value;
    TCurrency m_minValue;
    TCurrency m_maxValue;
};
