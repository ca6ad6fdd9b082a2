#pragma once

#include "TmhSpinEdit.h"
#include "mhExport.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVariant>
#include <functional>
#include <utility>

class QLabel;

// The value editors of the quick search panel. The panel creates, fills, reads, enables and frees all of them
// through ISearchValueCtr; a missing value is Null (an invalid QVariant).

// The clock of the editors' and the panel's "now" presets; an empty function restores the local time.
using TSearchClock = std::function<QDateTime()>;
MH_EXPORT void SetSearchClock(TSearchClock clock);
MH_EXPORT QDateTime SearchNow();

class MH_EXPORT ISearchValueCtr
{
public:
    using TNotifyEvent = std::function<void(QObject *sender)>;
    // A handler that sets Key to 0 eats the key. Keys are Qt key codes.
    using TKeyEvent = std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)>;

    virtual void SetOnValueChanged(TNotifyEvent handler) = 0;
    virtual QVariant GetValue1() const = 0;
    virtual void SetValue1(const QVariant &value) = 0;
    // The upper bound of a range.
    virtual QVariant GetValue2() const = 0;
    virtual void SetValue2(const QVariant &value) = 0;
    virtual void SetParent(QWidget *parent) = 0;
    // Takes the control off its parent at once; it is deleted once control is back in the event loop, so a
    // handler running inside it may free it.
    virtual void Free() = 0;
    virtual int GetCtrWidth() const = 0;
    virtual void SetCtrEnabled(bool enabled) = 0;
    virtual void SetOnKeyDown(TKeyEvent handler) = 0;

protected:
    virtual ~ISearchValueCtr() = default;
};

// A number box whose empty text means no value.
class MH_EXPORT TSearchSpinEdit : public TmhSpinEdit
{
    Q_OBJECT
public:
    explicit TSearchSpinEdit(sValueType type = svtInt, QWidget *parent = nullptr);

    // Null for an empty box or text that is no number, else the number.
    QVariant EditValue() const;
    // Null empties the box.
    void SetEditValue(const QVariant &value);

signals:
    void OnEditValueChanged(TSearchSpinEdit *sender);
};

// A date or time-of-day box that can also hold no value, shown empty.
class MH_EXPORT TSearchDateEdit : public QDateTimeEdit
{
    Q_OBJECT
public:
    enum TKind { DateOnly, TimeOfDay };
    explicit TSearchDateEdit(TKind kind, QWidget *parent = nullptr);

    // Null, the day at 00:00 (a QDateTime) or the time of day (a QTime).
    QVariant EditValue() const;
    // A date-time gives its date or its time; Null or anything unreadable empties the box.
    void SetEditValue(const QVariant &value);

signals:
    void OnEditValueChanged(TSearchDateEdit *sender);

private:
    void setNull();

    TKind m_kind;
    bool m_null = false;
    bool m_setting = false;
};

namespace searchctr
{
// Takes the control off its parent and deletes it later.
MH_EXPORT void Release(QWidget *control);
// Runs Handler for Event; true when the handler ate the key.
MH_EXPORT bool KeyDown(const ISearchValueCtr::TKeyEvent &handler, QObject *sender, QKeyEvent *event);
} // namespace searchctr

// What the single editors share: no second value, the control itself is the editor.
template <class Editor> class MH_EXPORT TSearchSingleCtr : public Editor, public ISearchValueCtr
{
public:
    static constexpr int DefaultWidth = 121;

    template <class... Args>
    explicit TSearchSingleCtr(QWidget *owner, Args &&...args) : Editor(std::forward<Args>(args)..., owner)
    {
        this->setFixedSize(DefaultWidth, 21);
    }

    void SetOnValueChanged(TNotifyEvent handler) override { m_onValueChanged = std::move(handler); }
    QVariant GetValue2() const override { return QVariant(); }
    void SetValue2(const QVariant &) override {}
    void SetParent(QWidget *parent) override
    {
        this->setParent(parent);
        this->show();
    }
    void Free() override { searchctr::Release(this); }
    int GetCtrWidth() const override { return this->width(); }
    void SetCtrEnabled(bool enabled) override { this->setEnabled(enabled); }
    void SetOnKeyDown(TKeyEvent handler) override { m_onKeyDown = std::move(handler); }

protected:
    void valueChanged()
    {
        if (m_onValueChanged)
            m_onValueChanged(this);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (!searchctr::KeyDown(m_onKeyDown, this, event))
            Editor::keyPressEvent(event);
    }

private:
    TNotifyEvent m_onValueChanged;
    TKeyEvent m_onKeyDown;
};

// Text; SetValue1 sets the hint only.
class MH_EXPORT TTxtEdtCtr : public TSearchSingleCtr<QLineEdit>
{
    Q_OBJECT
public:
    explicit TTxtEdtCtr(QWidget *owner);
    QVariant GetValue1() const override;
    void SetValue1(const QVariant &value) override;
};

// Text typed or chosen; SetValue1 appends the line-feed separated choices of its text.
class MH_EXPORT TComboBoxCtr : public TSearchSingleCtr<QComboBox>
{
    Q_OBJECT
public:
    explicit TComboBoxCtr(QWidget *owner);
    QVariant GetValue1() const override;
    void SetValue1(const QVariant &value) override;
};

// A whole number.
class MH_EXPORT TSpinEdtCtr : public TSearchSingleCtr<TSearchSpinEdit>
{
    Q_OBJECT
public:
    explicit TSpinEdtCtr(QWidget *owner);
    QVariant GetValue1() const override;
    void SetValue1(const QVariant &value) override;
};

// Money (TCurrency, 4 decimals).
class MH_EXPORT TCurrencyEdtCtr : public TSearchSingleCtr<TSearchSpinEdit>
{
    Q_OBJECT
public:
    explicit TCurrencyEdtCtr(QWidget *owner);
    QVariant GetValue1() const override;
    void SetValue1(const QVariant &value) override;
};

// A time of day; SetValue1 does not run the value-changed handler.
class MH_EXPORT TTimeEdtCtr : public TSearchSingleCtr<TSearchDateEdit>
{
    Q_OBJECT
public:
    explicit TTimeEdtCtr(QWidget *owner);
    QVariant GetValue1() const override;
    void SetValue1(const QVariant &value) override;
};

// A date without time; SetValue1 does not run the value-changed handler.
class MH_EXPORT TDateEdtCtr : public TSearchSingleCtr<TSearchDateEdit>
{
    Q_OBJECT
public:
    explicit TDateEdtCtr(QWidget *owner);
    QVariant GetValue1() const override;
    void SetValue1(const QVariant &value) override;
};

// A range: two or three editors and labels that read "value 于 value 之间". Its key event is the one of the
// composite itself; keys typed into an inner editor do not raise it.
class MH_EXPORT TBwCtr : public QWidget, public ISearchValueCtr
{
    Q_OBJECT
public:
    TBwCtr(QWidget *owner, int width);

    // The handler runs for the editors each range names, with the editor as Sender.
    void SetOnValueChanged(TNotifyEvent handler) override;
    void SetParent(QWidget *parent) override;
    void Free() override;
    int GetCtrWidth() const override;
    void SetOnKeyDown(TKeyEvent handler) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QLabel *addLabel(const QString &text, int left, int width, const char *name);
    TSearchSpinEdit *addSpin(sValueType type, int left, int width, const char *name);
    TSearchDateEdit *addDate(TSearchDateEdit::TKind kind, int left, int width, const char *name);
    // Editor's edits run the value-changed handler.
    void notifyFrom(TSearchSpinEdit *editor);
    void notifyFrom(TSearchDateEdit *editor);

private:
    void valueChanged(QObject *sender);

    TNotifyEvent m_onValueChanged;
    TKeyEvent m_onKeyDown;
};

// Values: the edit values of the two editors.
class MH_EXPORT TBwIntCtr : public TBwCtr
{
    Q_OBJECT
public:
    explicit TBwIntCtr(QWidget *owner);
    void SetValue1(const QVariant &value) override;
    void SetValue2(const QVariant &value) override;
    QVariant GetValue1() const override;
    QVariant GetValue2() const override;
    void SetCtrEnabled(bool enabled) override;

private:
    TSearchSpinEdit *m_edt1;
    TSearchSpinEdit *m_edt2;
    QLabel *m_lbl1;
    QLabel *m_lbl2;
};

class MH_EXPORT TBwCurrencyCtr : public TBwCtr
{
    Q_OBJECT
public:
    explicit TBwCurrencyCtr(QWidget *owner);
    void SetValue1(const QVariant &value) override;
    void SetValue2(const QVariant &value) override;
    QVariant GetValue1() const override;
    QVariant GetValue2() const override;
    void SetCtrEnabled(bool enabled) override;

private:
    TSearchSpinEdit *m_edt1;
    TSearchSpinEdit *m_edt2;
    QLabel *m_lbl1;
    QLabel *m_lbl2;
};

// Days; both start today. The setters do not run the value-changed handler.
class MH_EXPORT TBwDateCtr : public TBwCtr
{
    Q_OBJECT
public:
    explicit TBwDateCtr(QWidget *owner);
    void SetValue1(const QVariant &value) override;
    void SetValue2(const QVariant &value) override;
    QVariant GetValue1() const override;
    QVariant GetValue2() const override;
    void SetCtrEnabled(bool enabled) override;

private:
    TSearchDateEdit *m_edt1;
    TSearchDateEdit *m_edt2;
    QLabel *m_lbl1;
    QLabel *m_lbl2;
};

// Times of day; both start now. The setters do not run the value-changed handler.
class MH_EXPORT TBwTimeCtr : public TBwCtr
{
    Q_OBJECT
public:
    explicit TBwTimeCtr(QWidget *owner);
    void SetValue1(const QVariant &value) override;
    void SetValue2(const QVariant &value) override;
    QVariant GetValue1() const override;
    QVariant GetValue2() const override;
    void SetCtrEnabled(bool enabled) override;

private:
    TSearchDateEdit *m_edt1;
    TSearchDateEdit *m_edt2;
    QLabel *m_lbl1;
    QLabel *m_lbl2;
};

// Years 1900 to 3000, both starting at the current one. Values: 1 January of each year. The setters take a
// date (its year) or a number.
class MH_EXPORT TBwYearCtr : public TBwCtr
{
    Q_OBJECT
public:
    explicit TBwYearCtr(QWidget *owner);
    void SetValue1(const QVariant &value) override;
    void SetValue2(const QVariant &value) override;
    QVariant GetValue1() const override;
    QVariant GetValue2() const override;
    void SetCtrEnabled(bool enabled) override;

private:
    TSearchSpinEdit *m_edt1;
    TSearchSpinEdit *m_edt2;
    QLabel *m_lbl1;
    QLabel *m_lbl2;
};

// Months of one year. Values: the first day of each month in that year. The setters take a date (its month)
// or a number; the handler and enabling apply to the month boxes only.
class MH_EXPORT TBwYearMonthCtr : public TBwCtr
{
    Q_OBJECT
public:
    explicit TBwYearMonthCtr(QWidget *owner);
    void SetValue1(const QVariant &value) override;
    void SetValue2(const QVariant &value) override;
    QVariant GetValue1() const override;
    QVariant GetValue2() const override;
    void SetCtrEnabled(bool enabled) override;

private:
    TSearchSpinEdit *m_edt1; // year
    TSearchSpinEdit *m_edt2;
    TSearchSpinEdit *m_edt3;
    QLabel *m_lbl1;
    QLabel *m_lbl2;
    QLabel *m_lbl3;
};

// Days of one month, counted in the leap year 2000 so that February has 29. Values: those days of 2000. The
// setters take a date (its day) or a number; the handler and enabling apply to the day boxes only.
class MH_EXPORT TBwMonthDayCtr : public TBwCtr
{
    Q_OBJECT
public:
    explicit TBwMonthDayCtr(QWidget *owner);
    void SetValue1(const QVariant &value) override;
    void SetValue2(const QVariant &value) override;
    QVariant GetValue1() const override;
    QVariant GetValue2() const override;
    void SetCtrEnabled(bool enabled) override;

private:
    // The day boxes span the new month, from its first to its last day.
    void MonthChanged();

    TSearchSpinEdit *m_edt1; // month
    TSearchSpinEdit *m_edt2;
    TSearchSpinEdit *m_edt3;
    QLabel *m_lbl1;
    QLabel *m_lbl2;
    QLabel *m_lbl3;
};
