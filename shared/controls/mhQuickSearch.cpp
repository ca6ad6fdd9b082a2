/*
 * Builds the value boxes of a search: single editors, and ranges that place several inner editors
 * in one fixed-size widget. In a range, an inner editor's OnEditValueChanged reaches the handler
 * set by SetOnValueChanged through valueChanged, while GetValue1 and GetValue2 read the editors on
 * demand, with Null standing for nothing usable entered. The year, year-month and month-day ranges
 * keep plain numbers in their boxes and put dates together only when read. Ranges of dates, times,
 * years and months start from SearchNow, so a clock has to be set before they are built.
 */
#include "mhQuickSearch.h"

#include <QApplication>
#include <QLabel>
#include <QSignalBlocker>

namespace
{

// Built on first use, so it is ready even for a caller running during static initialization. An
// empty clock means the system time.
TSearchClock &searchClock()
{
    static TSearchClock clock;
    return clock;
}

constexpr int CtrHeight = 21;
constexpr int MinYear = 1900;
constexpr int MaxYear = 3000;
// Month-day ranges count days in a leap year, so that 29 February can be searched.
constexpr int MonthDayYear = 2000;

// The year, month or day of a date value; any other value as it stands.
QVariant partOf(const QVariant &value, int (QDate::*part)() const)
{
    // 2024-03-15 asked for its month gives 3; a plain 3 stays 3, so callers may pass either.
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return (value.toDate().*part)();
    return value;
}

// The day as a date-time at 00:00; Null when a part is missing or the day does not exist.
QVariant dayValue(const QVariant &year, const QVariant &month, const QVariant &day)
{
    if (year.isNull() || month.isNull() || day.isNull())
        return QVariant();
    // The parts may be half typed or out of range, since typed numbers are corrected only when a
    // box is left: month 13 or 30 February ends as Null.
    const QDate d(year.toInt(), month.toInt(), day.toInt());
    return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
}

// February counts 29. The month must be 1 to 12; QDate reports 0 days for others.
int daysOfMonth(int month)
{
    return QDate(MonthDayYear, month, 1).daysInMonth();
}

} // namespace

// Editors read the clock while they are built, so a new one affects only those made later.
void SetSearchClock(TSearchClock clock)
{
    searchClock() = std::move(clock);
}

QDateTime SearchNow()
{
    return searchClock() ? searchClock()() : QDateTime::currentDateTime();
}

namespace searchctr
{

// Deletion waits for the event loop, so a control can be released from inside its own signal or
// key handler. Until then it is hidden and off its parent, which no longer counts it among its
// children.
void Release(QWidget *control)
{
    control->hide();
    control->setParent(nullptr);
    control->deleteLater();
}

// True means the handler ate the key by setting it to 0, and the caller must not pass the event
// on.
bool KeyDown(const ISearchValueCtr::TKeyEvent &handler, QObject *sender, QKeyEvent *event)
{
    if (!handler)
        return false;
    int key = event->key();
    handler(sender, key, event->modifiers());
    // Keys Qt has no code for (typed text only) arrive as 0 and were not eaten.
    if (key != 0 || event->key() == 0)
        return false;
    event->accept();
    return true;
}

} // namespace searchctr

// ---- inner editors

TSearchSpinEdit::TSearchSpinEdit(sValueType type, QWidget *parent) : TmhSpinEdit(parent)
{
    SetValueType(type);
    // Connected after the base has written its first "0", so building the box notifies nobody.
    connect(this, &QLineEdit::textChanged, this, [this] { emit OnEditValueChanged(this); });
}

// Text that is no number searches for nothing rather than for the lowest value.
QVariant TSearchSpinEdit::EditValue() const
{
    return TextNumber().value_or(QVariant());
}

void TSearchSpinEdit::SetEditValue(const QVariant &value)
{
    // Null empties the box; a number is brought within the bounds. Either one raises
    // OnEditValueChanged only if the text really changes.
    if (value.isNull())
        clear();
    else
        SetValue(value);
}

TSearchDateEdit::TSearchDateEdit(TKind kind, QWidget *parent) : QDateTimeEdit(parent), m_kind(kind)
{
    if (kind == TimeOfDay) {
        // One day, so that the lowest value is 00:00:00 of it.
        const QDate day(2000, 1, 1);
        setDateTimeRange(QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59, 999)));
        setDisplayFormat(QStringLiteral("HH:mm:ss"));
    } else {
        setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        setCalendarPopup(true);
    }
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        // Changes made by SetEditValue and setNull stay silent; a change by the user goes on and
        // also ends the Null state.
        if (m_setting)
            return;
        // The blank text has to go too, or the lowest date or time would go on showing as empty
        // once chosen.
        if (m_null) {
            m_null = false;
            setSpecialValueText(QString());
        }
        emit OnEditValueChanged(this);
    });
    setNull();
}

QVariant TSearchDateEdit::EditValue() const
{
    if (m_null)
        return QVariant();
    if (m_kind == TimeOfDay)
        return time();
    return QDateTime(date(), QTime(0, 0));
}

// Unlike the number boxes, a value set here raises no OnEditValueChanged. Null and values that
// give no valid date or time blank the editor.
void TSearchDateEdit::SetEditValue(const QVariant &value)
{
    if (m_kind == TimeOfDay) {
        // Only the time of day is kept from a date-time: 2024-03-15 08:30 becomes 08:30 on the
        // editor's fixed day.
        const QTime t = value.typeId() == QMetaType::QTime ? value.toTime() : value.toDateTime().time();
        if (value.isNull() || !t.isValid()) {
            setNull();
            return;
        }
        m_setting = true;
        m_null = false;
        setSpecialValueText(QString());
        setTime(t);
        m_setting = false;
        return;
    }
    const QDate d = value.toDate();
    if (value.isNull() || !d.isValid()) {
        setNull();
        return;
    }
    m_setting = true;
    m_null = false;
    setSpecialValueText(QString());
    setDate(d);
    m_setting = false;
}

// No value shows the lowest one, which the special text blanks out.
void TSearchDateEdit::setNull()
{
    m_setting = true;
    m_null = true;
    // Qt shows the special text only at the minimum, and an empty one turns the feature off, hence
    // the single space. m_null, not the date itself, is what EditValue goes by.
    setSpecialValueText(QStringLiteral(" "));
    setDateTime(minimumDateTime());
    m_setting = false;
}

// ---- single editors

TTxtEdtCtr::TTxtEdtCtr(QWidget *owner) : TSearchSingleCtr<QLineEdit>(owner)
{
    connect(this, &QLineEdit::textChanged, this, [this] { valueChanged(); });
}

QVariant TTxtEdtCtr::GetValue1() const
{
    return text().isEmpty() ? QVariant() : QVariant(text());
}

// The value goes into the tool tip; the text, and with it GetValue1, stays as it is.
void TTxtEdtCtr::SetValue1(const QVariant &value)
{
    setToolTip(value.toString());
}

TComboBoxCtr::TComboBoxCtr(QWidget *owner) : TSearchSingleCtr<QComboBox>(owner)
{
    setEditable(true);
    // Enter searches; it must not add the typed text to the choices.
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::editTextChanged, this, [this] { valueChanged(); });
}

QVariant TComboBoxCtr::GetValue1() const
{
    const QString text = currentText();
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Takes a list of choices, one per line, and appends them to those already there. A line feed
// after the last choice adds no empty entry, but an empty line between two choices does.
void TComboBoxCtr::SetValue1(const QVariant &value)
{
    setToolTip(QStringLiteral("请选择查询值"));
    // Adding choices leaves the typed value as it was.
    const QSignalBlocker blocker(this);
    // A first item put into an empty box becomes the current one and overwrites the typed text, so
    // both are noted beforehand.
    const int index = currentIndex();
    const QString typed = currentText();
    const QString text = value.toString();
    qsizetype start = 0;
    for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; lf = text.indexOf(u'\n', start)) {
        addItem(text.mid(start, lf - start));
        start = lf + 1;
    }
    if (start < text.size())
        addItem(text.mid(start));
    if (index < 0) {
        // Clearing the index empties the edit text, so the typed text is put back after it.
        setCurrentIndex(-1);
        setEditText(typed);
    }
}

TSpinEdtCtr::TSpinEdtCtr(QWidget *owner) : TSearchSingleCtr<TSearchSpinEdit>(owner, svtInt)
{
    connect(this, &TSearchSpinEdit::OnEditValueChanged, this, [this] { valueChanged(); });
}

QVariant TSpinEdtCtr::GetValue1() const
{
    return EditValue();
}

void TSpinEdtCtr::SetValue1(const QVariant &value)
{
    SetEditValue(value);
}

TCurrencyEdtCtr::TCurrencyEdtCtr(QWidget *owner) : TSearchSingleCtr<TSearchSpinEdit>(owner, sVtFloat)
{
    connect(this, &TSearchSpinEdit::OnEditValueChanged, this, [this] { valueChanged(); });
}

QVariant TCurrencyEdtCtr::GetValue1() const
{
    return EditValue();
}

void TCurrencyEdtCtr::SetValue1(const QVariant &value)
{
    SetEditValue(value);
}

TTimeEdtCtr::TTimeEdtCtr(QWidget *owner)
    : TSearchSingleCtr<TSearchDateEdit>(owner, TSearchDateEdit::TimeOfDay)
{
    connect(this, &TSearchDateEdit::OnEditValueChanged, this, [this] { valueChanged(); });
}

QVariant TTimeEdtCtr::GetValue1() const
{
    return EditValue();
}

void TTimeEdtCtr::SetValue1(const QVariant &value)
{
    SetEditValue(value);
}

TDateEdtCtr::TDateEdtCtr(QWidget *owner) : TSearchSingleCtr<TSearchDateEdit>(owner, TSearchDateEdit::DateOnly)
{
    connect(this, &TSearchDateEdit::OnEditValueChanged, this, [this] { valueChanged(); });
}

// The chosen day comes as a date-time at 00:00, or Null while the editor is blank.
QVariant TDateEdtCtr::GetValue1() const
{
    return EditValue();
}

void TDateEdtCtr::SetValue1(const QVariant &value)
{
    SetEditValue(value);
}

// ---- ranges

TBwCtr::TBwCtr(QWidget *owner, int width) : QWidget(owner)
{
    // The inner editors sit at fixed pixel positions without a layout, so the width must match
    // their sum: 60 + 20 + 60 + 30 is the 170 of TBwIntCtr.
    setFixedSize(width, CtrHeight);
}

void TBwCtr::SetOnValueChanged(TNotifyEvent handler)
{
    m_onValueChanged = std::move(handler);
}

void TBwCtr::SetParent(QWidget *parent)
{
    // Qt hides a widget when its parent changes, so it is shown again.
    setParent(parent);
    show();
}

void TBwCtr::Free()
{
    searchctr::Release(this);
}

int TBwCtr::GetCtrWidth() const
{
    return width();
}

void TBwCtr::SetOnKeyDown(TKeyEvent handler)
{
    m_onKeyDown = std::move(handler);
}

void TBwCtr::keyPressEvent(QKeyEvent *event)
{
    // Keys go to the focused widget; one an inner editor leaves comes up here, but is not ours.
    const QWidget *focus = QApplication::focusWidget();
    const bool inner = focus && focus != this && isAncestorOf(focus);
    // The base class ignores such a key, which then travels on to the parent widget.
    if (inner || !searchctr::KeyDown(m_onKeyDown, this, event))
        QWidget::keyPressEvent(event);
}

QLabel *TBwCtr::addLabel(const QString &text, int left, int width, const char *name)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(left, 0, width, CtrHeight);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

TSearchSpinEdit *TBwCtr::addSpin(sValueType type, int left, int width, const char *name)
{
    auto *edit = new TSearchSpinEdit(type, this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(left, 0, width, CtrHeight);
    return edit;
}

TSearchDateEdit *TBwCtr::addDate(TSearchDateEdit::TKind kind, int left, int width, const char *name)
{
    auto *edit = new TSearchDateEdit(kind, this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(left, 0, width, CtrHeight);
    return edit;
}

void TBwCtr::notifyFrom(TSearchSpinEdit *editor)
{
    // Handlers get the inner editor as sender, not the range.
    connect(editor, &TSearchSpinEdit::OnEditValueChanged, this,
            [this](QObject *sender) { valueChanged(sender); });
}

void TBwCtr::notifyFrom(TSearchDateEdit *editor)
{
    connect(editor, &TSearchDateEdit::OnEditValueChanged, this,
            [this](QObject *sender) { valueChanged(sender); });
}

void TBwCtr::valueChanged(QObject *sender)
{
    if (m_onValueChanged)
        m_onValueChanged(sender);
}

// Both boxes start at 0, the text a number box is built with.
TBwIntCtr::TBwIntCtr(QWidget *owner) : TBwCtr(owner, 170)
{
    m_edt1 = addSpin(svtInt, 0, 60, "edt1");
    m_lbl1 = addLabel(QStringLiteral("于"), 60, 20, "lbl1");
    m_edt2 = addSpin(svtInt, 80, 60, "edt2");
    m_lbl2 = addLabel(QStringLiteral("之间"), 140, 30, "lbl2");
    notifyFrom(m_edt1);
    notifyFrom(m_edt2);
}

void TBwIntCtr::SetValue1(const QVariant &value)
{
    m_edt1->SetEditValue(value);
}

void TBwIntCtr::SetValue2(const QVariant &value)
{
    m_edt2->SetEditValue(value);
}

// The two ends are neither compared nor swapped: 9 and 3 come back in that order.
QVariant TBwIntCtr::GetValue1() const
{
    return m_edt1->EditValue();
}

QVariant TBwIntCtr::GetValue2() const
{
    return m_edt2->EditValue();
}

void TBwIntCtr::SetCtrEnabled(bool enabled)
{
    m_edt1->setEnabled(enabled);
    m_edt2->setEnabled(enabled);
}

TBwCurrencyCtr::TBwCurrencyCtr(QWidget *owner) : TBwCtr(owner, 170)
{
    m_edt1 = addSpin(sVtFloat, 0, 60, "edt1");
    m_lbl1 = addLabel(QStringLiteral("于"), 60, 20, "lbl1");
    m_edt2 = addSpin(sVtFloat, 80, 60, "edt2");
    m_lbl2 = addLabel(QStringLiteral("之间"), 140, 30, "lbl2");
    notifyFrom(m_edt1);
    notifyFrom(m_edt2);
}

void TBwCurrencyCtr::SetValue1(const QVariant &value)
{
    m_edt1->SetEditValue(value);
}

void TBwCurrencyCtr::SetValue2(const QVariant &value)
{
    m_edt2->SetEditValue(value);
}

QVariant TBwCurrencyCtr::GetValue1() const
{
    return m_edt1->EditValue();
}

QVariant TBwCurrencyCtr::GetValue2() const
{
    return m_edt2->EditValue();
}

void TBwCurrencyCtr::SetCtrEnabled(bool enabled)
{
    m_edt1->setEnabled(enabled);
    m_edt2->setEnabled(enabled);
}

TBwDateCtr::TBwDateCtr(QWidget *owner) : TBwCtr(owner, 210)
{
    // Read once, so that both ends get the same day even around midnight.
    const QDateTime now = SearchNow();
    m_edt1 = addDate(TSearchDateEdit::DateOnly, 0, 80, "edt1");
    m_lbl1 = addLabel(QStringLiteral("于"), 80, 20, "lbl1");
    m_edt2 = addDate(TSearchDateEdit::DateOnly, 100, 80, "edt2");
    m_lbl2 = addLabel(QStringLiteral("之间"), 180, 30, "lbl2");
    m_edt1->SetEditValue(now);
    m_edt2->SetEditValue(now);
    notifyFrom(m_edt1);
    notifyFrom(m_edt2);
}

void TBwDateCtr::SetValue1(const QVariant &value)
{
    m_edt1->SetEditValue(value);
}

void TBwDateCtr::SetValue2(const QVariant &value)
{
    m_edt2->SetEditValue(value);
}

QVariant TBwDateCtr::GetValue1() const
{
    return m_edt1->EditValue();
}

// The end is 00:00 of the last day, not its close, so one day picked twice gives two equal values.
QVariant TBwDateCtr::GetValue2() const
{
    return m_edt2->EditValue();
}

void TBwDateCtr::SetCtrEnabled(bool enabled)
{
    m_edt1->setEnabled(enabled);
    m_edt2->setEnabled(enabled);
}

TBwTimeCtr::TBwTimeCtr(QWidget *owner) : TBwCtr(owner, 210)
{
    // Only the time of day is used, and both ends start equal.
    const QDateTime now = SearchNow();
    m_edt1 = addDate(TSearchDateEdit::TimeOfDay, 0, 80, "edt1");
    m_lbl1 = addLabel(QStringLiteral("于"), 80, 20, "lbl1");
    m_edt2 = addDate(TSearchDateEdit::TimeOfDay, 100, 80, "edt2");
    m_lbl2 = addLabel(QStringLiteral("之间"), 180, 30, "lbl2");
    m_edt1->SetEditValue(now);
    m_edt2->SetEditValue(now);
    notifyFrom(m_edt1);
    notifyFrom(m_edt2);
}

void TBwTimeCtr::SetValue1(const QVariant &value)
{
    m_edt1->SetEditValue(value);
}

void TBwTimeCtr::SetValue2(const QVariant &value)
{
    m_edt2->SetEditValue(value);
}

QVariant TBwTimeCtr::GetValue1() const
{
    return m_edt1->EditValue();
}

QVariant TBwTimeCtr::GetValue2() const
{
    return m_edt2->EditValue();
}

void TBwTimeCtr::SetCtrEnabled(bool enabled)
{
    m_edt1->setEnabled(enabled);
    m_edt2->setEnabled(enabled);
}

TBwYearCtr::TBwYearCtr(QWidget *owner) : TBwCtr(owner, 170)
{
    const int year = SearchNow().date().year();
    m_edt1 = addSpin(svtInt, 0, 50, "edt1");
    m_lbl1 = addLabel(QStringLiteral("年 于"), 50, 30, "lbl1");
    m_edt2 = addSpin(svtInt, 80, 50, "edt2");
    m_lbl2 = addLabel(QStringLiteral("年之间"), 130, 40, "lbl2");
    for (TSearchSpinEdit *edit : {m_edt1, m_edt2}) {
        // The bounds come first because SetEditValue cuts the year to them.
        edit->SetMinValue(MinYear);
        edit->SetMaxValue(MaxYear);
        edit->SetEditValue(year);
        notifyFrom(edit);
    }
}

// Accepts a date or a bare year: 2024-05-06 and 2024 both show 2024.
void TBwYearCtr::SetValue1(const QVariant &value)
{
    m_edt1->SetEditValue(partOf(value, &QDate::year));
}

void TBwYearCtr::SetValue2(const QVariant &value)
{
    m_edt2->SetEditValue(partOf(value, &QDate::year));
}

QVariant TBwYearCtr::GetValue1() const
{
    return dayValue(m_edt1->EditValue(), 1, 1);
}

// 1 January like the start: 2020 and 2022 give 2020-01-01 and 2022-01-01.
QVariant TBwYearCtr::GetValue2() const
{
    return dayValue(m_edt2->EditValue(), 1, 1);
}

void TBwYearCtr::SetCtrEnabled(bool enabled)
{
    m_edt1->setEnabled(enabled);
    m_edt2->setEnabled(enabled);
}

TBwYearMonthCtr::TBwYearMonthCtr(QWidget *owner) : TBwCtr(owner, 240)
{
    m_edt1 = addSpin(svtInt, 0, 50, "edt1");
    m_lbl1 = addLabel(QStringLiteral("年"), 50, 20, "lbl1");
    m_edt2 = addSpin(svtInt, 70, 50, "edt2");
    m_lbl2 = addLabel(QStringLiteral("月 于"), 120, 30, "lbl2");
    m_edt3 = addSpin(svtInt, 150, 50, "edt3");
    m_lbl3 = addLabel(QStringLiteral("月之间"), 200, 40, "lbl3");
    m_edt1->SetMinValue(MinYear);
    m_edt1->SetMaxValue(MaxYear);
    m_edt1->SetEditValue(SearchNow().date().year());
    for (TSearchSpinEdit *edit : {m_edt2, m_edt3}) {
        edit->SetMinValue(1);
        edit->SetMaxValue(12);
        notifyFrom(edit);
    }
    m_edt2->SetEditValue(1);
    m_edt3->SetEditValue(12);
}

// Only the month is taken over; the year box keeps its year, whatever the date's own.
void TBwYearMonthCtr::SetValue1(const QVariant &value)
{
    m_edt2->SetEditValue(partOf(value, &QDate::month));
}

void TBwYearMonthCtr::SetValue2(const QVariant &value)
{
    m_edt3->SetEditValue(partOf(value, &QDate::month));
}

QVariant TBwYearMonthCtr::GetValue1() const
{
    return dayValue(m_edt1->EditValue(), m_edt2->EditValue(), 1);
}

// Both ends share the one year box and fall on the first: 2024 with 3 and 5 gives 2024-03-01 and
// 2024-05-01.
QVariant TBwYearMonthCtr::GetValue2() const
{
    return dayValue(m_edt1->EditValue(), m_edt3->EditValue(), 1);
}

void TBwYearMonthCtr::SetCtrEnabled(bool enabled)
{
    m_edt2->setEnabled(enabled);
    m_edt3->setEnabled(enabled);
}

TBwMonthDayCtr::TBwMonthDayCtr(QWidget *owner) : TBwCtr(owner, 240)
{
    m_edt1 = addSpin(svtInt, 0, 50, "edt1");
    m_lbl1 = addLabel(QStringLiteral("月"), 50, 20, "lbl1");
    m_edt2 = addSpin(svtInt, 70, 50, "edt2");
    m_lbl2 = addLabel(QStringLiteral("日 于"), 120, 30, "lbl2");
    m_edt3 = addSpin(svtInt, 150, 50, "edt3");
    m_lbl3 = addLabel(QStringLiteral("日之间"), 200, 40, "lbl3");
    m_edt1->SetMinValue(1);
    m_edt1->SetMaxValue(12);
    for (TSearchSpinEdit *edit : {m_edt2, m_edt3}) {
        edit->SetMinValue(1);
        notifyFrom(edit);
    }
    // Has to be connected before the month is set: the change from "0" runs MonthChanged, which
    // gives the day boxes their maximum and first values.
    connect(m_edt1, &TSearchSpinEdit::OnEditValueChanged, this, &TBwMonthDayCtr::MonthChanged);
    m_edt1->SetEditValue(SearchNow().date().month());
}

// Resets the range to the whole month, so days chosen before are lost: 4 gives 1 to 30, 2 gives 1
// to 29. It runs on each change of the month's text, and typing 12 passes through 1 on the way.
void TBwMonthDayCtr::MonthChanged()
{
    bool ok = false;
    const int month = m_edt1->EditValue().toInt(&ok);
    if (!ok || month < 1 || month > 12)
        return; // still being typed
    const int days = daysOfMonth(month);
    // The maximum first: the new last day would be cut to the old one.
    m_edt2->SetMaxValue(days);
    m_edt3->SetMaxValue(days);
    m_edt2->SetEditValue(1);
    m_edt3->SetEditValue(days);
}

// A day past the month's end is cut to it: 31 in April shows 30.
void TBwMonthDayCtr::SetValue1(const QVariant &value)
{
    m_edt2->SetEditValue(partOf(value, &QDate::day));
}

void TBwMonthDayCtr::SetValue2(const QVariant &value)
{
    m_edt3->SetEditValue(partOf(value, &QDate::day));
}

// The year is always 2000, so only month and day mean anything: 2 and 29 give 2000-02-29.
QVariant TBwMonthDayCtr::GetValue1() const
{
    return dayValue(MonthDayYear, m_edt1->EditValue(), m_edt2->EditValue());
}

QVariant TBwMonthDayCtr::GetValue2() const
{
    return dayValue(MonthDayYear, m_edt1->EditValue(), m_edt3->EditValue());
}

void TBwMonthDayCtr::SetCtrEnabled(bool enabled)
{
    m_edt2->setEnabled(enabled);
    m_edt3->setEnabled(enabled);
}
