#pragma once

#include "mhExport.h"

#include <QLineEdit>
#include <QVariant>
#include <optional>

enum sValueType { svtInt, sVtFloat };

// A plain edit box for whole or decimal numbers with optional bounds. Keys that cannot be part of a number
// are swallowed with a beep; an out-of-range number is corrected when the box is left. Bounds of 0 and 0
// mean no bounds. Decimal values are TCurrency.
class MH_EXPORT TmhSpinEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TmhSpinEdit(QWidget *parent = nullptr);

    sValueType ValueType() const { return m_valueType; }
    void SetValueType(sValueType type) { m_valueType = type; }
    bool EditorEnabled() const { return m_editorEnabled; }
    void SetEditorEnabled(bool enabled) { m_editorEnabled = enabled; }
    int Increment() const { return m_increment; }
    void SetIncrement(int increment) { m_increment = increment; }
    QVariant MaxValue() const { return m_maxValue; }
    void SetMaxValue(const QVariant &value) { m_maxValue = value; }
    QVariant MinValue() const { return m_minValue; }
    void SetMinValue(const QVariant &value) { m_minValue = value; }
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool on) { m_autoSelect = on; }

    // The text as a number (int, or TCurrency for sVtFloat); MinValue when the text is not a number.
    QVariant Value() const;
    // The text as a number; nothing when it is not one ("-", "1.2.3", too large).
    std::optional<QVariant> TextNumber() const;
    // Clamps to the bounds and writes the number as text.
    void SetValue(const QVariant &value);
    QVariant CheckValue(const QVariant &value) const;
    virtual bool IsValidChar(QChar key) const;

signals:
    // Every key before it reaches the box; a handler that sets key to 0 eats it. Connect directly.
    void OnKeyDown(TmhSpinEdit *sender, int &key, Qt::KeyboardModifiers shift);
    void OnExit(TmhSpinEdit *sender);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool canCutPaste() const { return m_editorEnabled && !isReadOnly(); }
    bool sameNumber(const QVariant &a, const QVariant &b) const;

    sValueType m_valueType = svtInt;
    bool m_editorEnabled = true;
    int m_increment = 1;
    QVariant m_maxValue = 0;
    QVariant m_minValue = 0;
    bool m_autoSelect = true;
};
