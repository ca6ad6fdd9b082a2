/*
 * Builds one search condition out of three linked choices: field, operator and value. A new field
 * runs FieldChanged, which caches its attributes and calls FillOperators; that lists the matching
 * rows of the Operators table and calls OperatorChanged, which replaces the value editor, applies
 * the row's preset and lays the panel out again. An edited date can also work backwards and switch
 * the operator box, without a new editor. The field box and m_fieldObjs, like the operator box and
 * m_operators, must stay in step, since the choice is looked up by index.
 */
#include "TQuickSearch.h"

#include "mhQuickSearch.h"
#include "umhFilter.h"
#include "umhInfo.h"
#include "umhPeriod.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>

namespace
{

constexpr int PanelHeight = 21;

enum class TEditor : quint8 {
    None,
    Text,   // a line, or a choice when the field has options
    Number, // whole numbers for integer fields, money for the others
    NumberRange,
    Time,
    TimeRange,
    Day, // a date that, edited, turns a preset operator into "等于"
    DayCount,
    DayRange, // days that, edited, turn a period into "介于"
    YearRange,
    YearMonthRange,
    MonthDayRange
};

// What the value area does: ask for a value, need none, or hold a preset the user does not see.
enum class TValueUse : quint8 { Asked, NotNeeded, Hidden };

// The value applyPreset writes into a new editor; None leaves the start value BuildValueEditor
// gave it.
enum class TPreset : quint8 { None, Yesterday, Today, Tomorrow, Period };

} // namespace

// One operator the panel offers for a kind of field: its caption, the condition it makes (a range's code
// is its BetweenType) and its value editor. The rows of a kind are listed in this order.
struct TQuickSearch::TOperator {
    TQuickSearch::TFieldKind Field;
    // UTF-8 bytes, turned into a QString by fromUtf8 in FillOperators.
    const char *Caption;
    quint8 ItemType;
    // For a row of kind Between this ends up in m_betweenType, for the others in m_filterType. The
    // two are different numberings, so isRange must be asked before Code is used.
    int Code;
    TEditor Editor;
    TValueUse Value = TValueUse::Asked;
    TPreset Preset = TPreset::None;
    // Must agree with the numbering of GetPeriodDateRange; the table uses 0 to 7, 9 and 10.
    quint8 Period = 0;   // of GetPeriodDateRange, for TPreset::Period
    // Each kind in the table marks one row. With two, FillOperators would take the later one; with
    // none, the box would start without a choice.
    bool Chosen = false; // chosen when the field is
};

namespace
{

using K = TQuickSearch::TFieldKind;
using E = TEditor;
namespace Op = FilterOp;
namespace Kd = FilterKind;
namespace Bw = FilterBetween;

// DateValueChanged and RangeValueChanged look for their target row here by code and editor, so a
// kind whose presets can be edited needs its "等于" or its day "介于" row; without one an edit keeps
// the preset operator. Members left out at the end of a row take their defaults: value asked, no
// preset, not chosen. m_operators points into this array, which lives as long as the program.
const TQuickSearch::TOperator Operators[] = {
    {K::Text, "包含", Kd::Str, Op::StrContains, E::Text, TValueUse::Asked, TPreset::None, 0, true},
    {K::Text, "不包含", Kd::Str, Op::StrNotContains, E::Text},
    {K::Text, "等于（精确）", Kd::Str, Op::StrEqual, E::Text},
    {K::Text, "不等于（精确）", Kd::Str, Op::StrNotEqual, E::Text},
    {K::Text, "为空", Kd::Str, Op::StrEmpty, E::Text, TValueUse::NotNeeded},
    {K::Text, "不为空", Kd::Str, Op::StrNotEmpty, E::Text, TValueUse::NotNeeded},

    {K::Number, "等于", Kd::Num, Op::NumEqual, E::Number, TValueUse::Asked, TPreset::None, 0, true},
    {K::Number, "大于", Kd::Num, Op::NumMore, E::Number},
    {K::Number, "小于", Kd::Num, Op::NumLess, E::Number},
    {K::Number, "大于等于", Kd::Num, Op::NumNotLess, E::Number},
    {K::Number, "小于等于", Kd::Num, Op::NumNotMore, E::Number},
    {K::Number, "介于", Kd::Between, Bw::Values, E::NumberRange},

    {K::Boolean, "是", Kd::Bool, Op::BoolTrue, E::None, TValueUse::NotNeeded, TPreset::None, 0, true},
    {K::Boolean, "否", Kd::Bool, Op::BoolFalse, E::None, TValueUse::NotNeeded},

    {K::Time, "不早于", Kd::Time, Op::TimeNotEarlier, E::Time},
    {K::Time, "不晚于", Kd::Time, Op::TimeNotLater, E::Time, TValueUse::Asked, TPreset::None, 0, true},
    {K::Time, "介于", Kd::Between, Bw::Times, E::TimeRange},

    // A date-time field is searched by whole days, like a date field.
    {K::DateTime, "不早于", Kd::Date, Op::DateNotEarlier, E::Day},
    {K::DateTime, "不晚于", Kd::Date, Op::DateNotLater, E::Day, TValueUse::Asked, TPreset::None, 0, true},
    {K::DateTime, "介于", Kd::Between, Bw::Days, E::DayRange},

    {K::Date, "昨天", Kd::Date, Op::DateYesterday, E::Day, TValueUse::Asked, TPreset::Yesterday},
    {K::Date, "今天", Kd::Date, Op::DateToday, E::Day, TValueUse::Asked, TPreset::Today, 0, true},
    {K::Date, "明天", Kd::Date, Op::DateTomorrow, E::Day, TValueUse::Asked, TPreset::Tomorrow},
    {K::Date, "上周", Kd::Date, Op::DateLastWeek, E::DayRange, TValueUse::Asked, TPreset::Period, 0},
    {K::Date, "本周", Kd::Date, Op::DateThisWeek, E::DayRange, TValueUse::Asked, TPreset::Period, 1},
    {K::Date, "下周", Kd::Date, Op::DateNextWeek, E::DayRange, TValueUse::Asked, TPreset::Period, 2},
    {K::Date, "上月", Kd::Date, Op::DateLastMonth, E::DayRange, TValueUse::Asked, TPreset::Period, 3},
    {K::Date, "本月", Kd::Date, Op::DateThisMonth, E::DayRange, TValueUse::Asked, TPreset::Period, 4},
    {K::Date, "下月", Kd::Date, Op::DateNextMonth, E::DayRange, TValueUse::Asked, TPreset::Period, 5},
    {K::Date, "上季度", Kd::Date, Op::DateLastQuarter, E::DayRange, TValueUse::Asked, TPreset::Period, 6},
    {K::Date, "本季度", Kd::Date, Op::DateThisQuarter, E::DayRange, TValueUse::Asked, TPreset::Period, 7},
    {K::Date, "去年", Kd::Date, Op::DateLastYear, E::DayRange, TValueUse::Asked, TPreset::Period, 9},
    {K::Date, "本年", Kd::Date, Op::DateThisYear, E::DayRange, TValueUse::Asked, TPreset::Period, 10},
    {K::Date, "小于等于今天", Kd::Date, Op::DateNotAfterToday, E::Day, TValueUse::Asked, TPreset::Today},
    {K::Date, "大于等于今天", Kd::Date, Op::DateNotBeforeToday, E::Day, TValueUse::Asked, TPreset::Today},
    {K::Date, "不早于", Kd::Date, Op::DateNotEarlier, E::Day},
    {K::Date, "不晚于", Kd::Date, Op::DateNotLater, E::Day},
    {K::Date, "等于", Kd::Date, Op::DateEqual, E::Day},
    {K::Date, "介于", Kd::Between, Bw::Days, E::DayRange},
    {K::Date, "大于[天数]", Kd::Date, Op::DateMoreDaysAgo, E::DayCount},
    {K::Date, "小于[天数]", Kd::Date, Op::DateFewerDaysAgo, E::DayCount},

    // The presets of an anniversary are not shown: the condition takes today or the period itself.
    {K::Anniversary, "今天", Kd::Birthday, Op::BirthdayToday, E::Day, TValueUse::Hidden, TPreset::Today},
    {K::Anniversary, "本周", Kd::Birthday, Op::BirthdayThisWeek, E::DayRange, TValueUse::Hidden,
     TPreset::Period, 1, true},
    {K::Anniversary, "本月", Kd::Birthday, Op::BirthdayThisMonth, E::DayRange, TValueUse::Hidden,
     TPreset::Period, 4},
    {K::Anniversary, "等于", Kd::Birthday, Op::BirthdayEqual, E::Day},
    {K::Anniversary, "介于年", Kd::Between, Bw::Years, E::YearRange},
    {K::Anniversary, "介于年月", Kd::Between, Bw::Months, E::YearMonthRange},
    {K::Anniversary, "介于月日", Kd::Between, Bw::MonthDays, E::MonthDayRange},
};

bool isRange(const TQuickSearch::TOperator &op)
{
    return op.ItemType == FilterKind::Between;
}

// A damaged number reads as the default: the field is then offered as a kind without operators.
int intAttr(const QDomElement &e, const char *name, int def)
{
    bool ok = false;
    // Blanks around the number are allowed: " 11 " gives 11, while a missing or empty attribute
    // and "1x" give def. For DBDataType that is 0, which fieldKind maps to Other.
    const int n = e.attribute(QString::fromLatin1(name)).trimmed().toInt(&ok);
    return ok ? n : def;
}

} // namespace

// The field area leaves 5 pixels around its parts: label 5 to 60, field box 65 to 165, operator
// box 170 to 250, and 5 more make 255. The value area starts 0 wide and gets its width from the
// first editor. Both boxes stay empty until LoadFields.
TQuickSearch::TQuickSearch(QWidget *owner) : QWidget(owner)
{
    m_fieldArea = new QWidget(this);
    m_fieldArea->setObjectName(QStringLiteral("FieldArea"));
    m_fieldArea->setFixedSize(255, PanelHeight);

    m_lblField = new QLabel(QStringLiteral("查询字段"), m_fieldArea);
    m_lblField->setObjectName(QStringLiteral("lblField"));
    m_lblField->setGeometry(5, 0, 55, PanelHeight);
    m_lblField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_fieldBox = new QComboBox(m_fieldArea);
    m_fieldBox->setObjectName(QStringLiteral("FieldBox"));
    m_fieldBox->setGeometry(65, 0, 100, PanelHeight);
    m_fieldBox->setMaxVisibleItems(24);

    m_operatorBox = new QComboBox(m_fieldArea);
    m_operatorBox->setObjectName(QStringLiteral("OperatorBox"));
    m_operatorBox->setGeometry(170, 0, 80, PanelHeight);
    m_operatorBox->setMaxVisibleItems(24);

    m_valueArea = new QWidget(this);
    m_valueArea->setObjectName(QStringLiteral("ValueArea"));
    m_valueArea->setFixedSize(0, PanelHeight);

    m_btnSearch = new QPushButton(QStringLiteral("立即查找"), this);
    m_btnSearch->setObjectName(QStringLiteral("btnSearch"));
    m_btnSearch->setFixedSize(75, PanelHeight);

    m_chkResultQuery = new QCheckBox(QStringLiteral("结果中搜索"), this);
    m_chkResultQuery->setObjectName(QStringLiteral("chkResultQuery"));
    m_chkResultQuery->setFixedSize(97, PanelHeight);
    m_chkResultQuery->hide();

    connect(m_fieldBox, &QComboBox::currentIndexChanged, this, &TQuickSearch::FieldChanged);
    connect(m_operatorBox, &QComboBox::currentIndexChanged, this, &TQuickSearch::OperatorChanged);
    connect(m_btnSearch, &QPushButton::clicked, this, &TQuickSearch::SearchClick);
    Relayout();
}

TQuickSearch::~TQuickSearch() = default;

bool TQuickSearch::ShowCaption() const
{
    // isHidden reports an explicit hide only, so the answer is right even before the panel is
    // shown, when isVisible would be false.
    return !m_lblField->isHidden();
}

void TQuickSearch::SetShowCaption(bool show)
{
    // The field area keeps its 255 pixels either way, so no Relayout is needed.
    m_lblField->setVisible(show);
}

void TQuickSearch::SetIsCurtly(bool curtly)
{
    m_isCurtly = curtly;
    m_btnSearch->setVisible(!curtly);
    Relayout();
}

void TQuickSearch::SetCtrEnabled(bool enabled)
{
    m_fieldBox->setEnabled(enabled);
    m_operatorBox->setEnabled(enabled);
    if (m_valueEditor)
        m_valueEditor->SetCtrEnabled(enabled);
    setEnabled(enabled);
}

void TQuickSearch::SetIsResultQueryVisble(bool visible)
{
    m_isResultQueryVisble = visible;
    m_chkResultQuery->setVisible(visible);
    Relayout();
}

bool TQuickSearch::IsResultQueryChecked() const
{
    return m_chkResultQuery->isChecked();
}

// The fields of MstTb come before those of RltTbs, and selected is a position in the joined list.
// With several Code fields the last one added is chosen. The column layout and the withheld names
// apply to both parts.
void TQuickSearch::LoadFields(const QDomDocument &sheetDoc, const QDomDocument &columnDoc,
                              const QStringList &withheld)
{
    m_sheetDoc = sheetDoc;
    m_columnDoc = columnDoc;
    {
        // The field is chosen once the list is complete.
        const QSignalBlocker blocker(m_fieldBox);
        m_fieldBox->setCurrentIndex(-1);
        int selected = -1;
        const QDomElement root = m_sheetDoc.documentElement();
        AddFieldItems(root.firstChildElement(QStringLiteral("MstTb")), withheld, selected);
        AddFieldItems(root.firstChildElement(QStringLiteral("RltTbs")), withheld, selected);
        if (selected < 0 && m_fieldBox->count() > 0)
            selected = 0;
        m_fieldBox->setCurrentIndex(selected);
    }
    // Called by hand because the blocker held back the index change. With an empty list it returns
    // early and no operators are filled in.
    FieldChanged();
    Relayout();
}

void TQuickSearch::AddFieldItems(const QDomElement &parent, const QStringList &withheld, int &selected)
{
    QSet<QString> columns;
    // A null column document sets no limit, while one without elements lets no field through.
    const bool byColumns = !m_columnDoc.isNull();
    if (byColumns) {
        for (QDomElement c = m_columnDoc.documentElement().firstChildElement(); !c.isNull();
             c = c.nextSiblingElement())
            columns.insert(c.tagName());
    }
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (byColumns && !columns.contains(e.tagName()))
            continue;
        // A missing or unreadable FtVisible counts as 0 and leaves the field out.
        if (intAttr(e, "FtVisible", 0) != 1)
            continue;
        if (withheld.contains(e.attribute(QStringLiteral("DBFieldName")), Qt::CaseInsensitive) ||
            withheld.contains(e.attribute(QStringLiteral("RltDtMappingValuesFtName")), Qt::CaseInsensitive))
            continue;
        // Object and entry are added together, after the last test that can skip a field, so entry
        // i of the box belongs to m_fieldObjs[i].
        m_fieldObjs.push_back(std::make_unique<TXmlNdObj>(e));
        m_fieldBox->addItem(e.attribute(QStringLiteral("Caption")));
        if (e.attribute(QStringLiteral("DBFieldName")).compare(QStringLiteral("Code"), Qt::CaseInsensitive) ==
            0)
            selected = m_fieldBox->count() - 1;
    }
}

QDomElement TQuickSearch::GetFieldNode() const
{
    const int index = m_fieldBox->currentIndex();
    // The box gives -1 when nothing is chosen; this is tested before the cast, which would turn it
    // into a huge index.
    if (index < 0 || size_t(index) >= m_fieldObjs.size())
        return QDomElement();
    return m_fieldObjs[size_t(index)]->Node.toElement();
}

// Caches the attributes the later steps work with: DBDataType and TimeType decide the kind,
// InputType and DropDownItems the text editor, NodeType the kind of condition. They must be set
// before FillOperators, because the calls it starts read them. Without a field the former values
// and operators stay.
void TQuickSearch::FieldChanged()
{
    const QDomElement field = GetFieldNode();
    if (field.isNull())
        return;
    m_dbFieldName = field.attribute(QStringLiteral("DBFieldName"));
    m_dbDataType = intAttr(field, "DBDataType", 0);
    m_nodeType = intAttr(field, "NodeType", 0);
    m_inputType = field.attribute(QStringLiteral("InputType"));
    m_dropDownItems = field.attribute(QStringLiteral("DropDownItems"));
    m_timeType = field.attribute(QStringLiteral("TimeType"));
    // Without this default a date field that names no TimeType would become UnknownTime and lose
    // its operators.
    if (m_timeType.isEmpty())
        m_timeType = QStringLiteral("日期");
    FillOperators();
}

// TimeType counts for data type 11 alone. UnknownTime and Other have no rows in Operators;
// UnknownTime still gets a day range editor, Other gets none.
TQuickSearch::TFieldKind TQuickSearch::fieldKind() const
{
    switch (m_dbDataType) {
    case 1:
    case 16:
    case 29:
        return TFieldKind::Text;
    case 3:
    case 6:
    case 7:
    case 8:
        return TFieldKind::Number;
    case 5:
        return TFieldKind::Boolean;
    case 11:
        if (m_timeType == u"时间")
            return TFieldKind::Time;
        if (m_timeType == u"日期/时间")
            return TFieldKind::DateTime;
        if (m_timeType == u"日期")
            return TFieldKind::Date;
        if (m_timeType == u"纪念日类型")
            return TFieldKind::Anniversary;
        return TFieldKind::UnknownTime;
    default:
        return TFieldKind::Other;
    }
}

void TQuickSearch::FillOperators()
{
    const TFieldKind kind = fieldKind();
    m_operators.clear();
    QStringList captions;
    int chosen = -1;
    for (const TOperator &op : Operators) {
        if (op.Field != kind)
            continue;
        if (op.Chosen)
            chosen = int(m_operators.size());
        m_operators.push_back(&op);
        captions << QString::fromUtf8(op.Caption);
    }
    {
        // Clearing, filling and choosing would otherwise run OperatorChanged several times, partly
        // while the box and m_operators disagree. The single call below does it once both are
        // complete.
        const QSignalBlocker blocker(m_operatorBox);
        m_operatorBox->clear();
        m_operatorBox->addItems(captions);
        // addItems makes the first entry current, so the default has to be set afterwards. For a
        // Date field that is index 1, "今天"; for a kind without rows the box is empty and stays at
        // -1.
        m_operatorBox->setCurrentIndex(chosen);
    }
    OperatorChanged();
}

const TQuickSearch::TOperator *TQuickSearch::currentOperator() const
{
    const int index = m_operatorBox->currentIndex();
    return index >= 0 && size_t(index) < m_operators.size() ? m_operators[size_t(index)] : nullptr;
}

// Moves the box only: the editor and what the user typed in it stay, whereas OperatorChanged would
// replace them. A caller must therefore run UpdateFilterItemType itself.
bool TQuickSearch::selectOperator(bool (*matches)(const TOperator &))
{
    for (size_t i = 0; i < m_operators.size(); ++i) {
        if (matches(*m_operators[i])) {
            const QSignalBlocker blocker(m_operatorBox);
            m_operatorBox->setCurrentIndex(int(i));
            return true;
        }
    }
    return false;
}

// The editor is built first because the preset is written into it; Relayout comes last because it
// adds up the width the new editor gave the value area.
void TQuickSearch::OperatorChanged()
{
    BuildValueEditor();
    // A field kind without operators changes nothing but its editor.
    if (const TOperator *op = currentOperator()) {
        showValueArea(op->Value == TValueUse::Asked);
        if (op->Value != TValueUse::Hidden)
            m_notValue = op->Value == TValueUse::NotNeeded;
        applyPreset(*op);
    }
    UpdateFilterItemType();
    Relayout();
}

// Takes the current time once and derives the day from it: on 2024-03-10, "昨天" puts 2024-03-09
// into the editor. A period sets both ends of a range editor. Rows whose value area is hidden are
// filled as well.
void TQuickSearch::applyPreset(const TOperator &op)
{
    if (!m_valueEditor)
        return;
    const QDateTime now = SearchNow();
    switch (op.Preset) {
    case TPreset::None:
        break;
    case TPreset::Yesterday:
        m_valueEditor->SetValue1(now.addDays(-1));
        break;
    case TPreset::Today:
        m_valueEditor->SetValue1(now);
        break;
    case TPreset::Tomorrow:
        m_valueEditor->SetValue1(now.addDays(1));
        break;
    case TPreset::Period: {
        QDateTime start, end;
        GetPeriodDateRange(op.Period, start, end);
        m_valueEditor->SetValue1(start);
        m_valueEditor->SetValue2(end);
        break;
    }
    }
}

// Makes a new editor on each call, even if the next operator uses the same kind, so a typed value
// does not carry over from "包含" to "等于（精确）".
void TQuickSearch::BuildValueEditor()
{
    if (m_valueEditor) {
        m_valueEditor->Free();
        // Cleared at once, so that a kind without an editor leaves null here and not a pointer to
        // the freed one.
        m_valueEditor = nullptr;
    }
    const TOperator *op = currentOperator();
    // A date-time field of a TimeType the panel does not know has no operators but is searched by days.
    const TEditor kind = op                                       ? op->Editor
                         : fieldKind() == TFieldKind::UnknownTime ? TEditor::DayRange
                                                                  : TEditor::None;
    // Of the Number types, 3 gets the whole-number editors and 6, 7 and 8 the currency ones. The
    // casts below give both branches of each conditional a common type.
    const bool integer = m_dbDataType == 3;
    ISearchValueCtr *editor = nullptr;
    switch (kind) {
    case TEditor::None:
        break;
    case TEditor::Text:
        // For both option types SetValue1 hands the combo box the field's DropDownItems text; the
        // plain line gets a prompt as its start value instead.
        if (m_inputType == u"选项" || m_inputType == u"输入/选项") {
            editor = new TComboBoxCtr(this);
            editor->SetValue1(m_dropDownItems);
        } else {
            editor = new TTxtEdtCtr(this);
            editor->SetValue1(QStringLiteral("请输入查询值"));
        }
        break;
    case TEditor::Number:
        editor = integer ? static_cast<ISearchValueCtr *>(new TSpinEdtCtr(this)) : new TCurrencyEdtCtr(this);
        break;
    case TEditor::NumberRange:
        editor = integer ? static_cast<ISearchValueCtr *>(new TBwIntCtr(this)) : new TBwCurrencyCtr(this);
        break;
    case TEditor::Time:
        editor = new TTimeEdtCtr(this);
        editor->SetValue1(SearchNow());
        break;
    case TEditor::TimeRange:
        editor = new TBwTimeCtr(this);
        break;
    case TEditor::Day:
        editor = new TDateEdtCtr(this);
        // Set before the callback is attached, so DateValueChanged cannot take the start value for
        // an edit by the user.
        editor->SetValue1(SearchNow());
        editor->SetOnValueChanged([this](QObject *sender) { DateValueChanged(sender); });
        break;
    case TEditor::DayCount:
        editor = new TSpinEdtCtr(this);
        break;
    case TEditor::DayRange:
        editor = new TBwDateCtr(this);
        editor->SetOnValueChanged([this](QObject *sender) { RangeValueChanged(sender); });
        break;
    case TEditor::YearRange:
        editor = new TBwYearCtr(this);
        break;
    case TEditor::YearMonthRange:
        editor = new TBwYearMonthCtr(this);
        break;
    case TEditor::MonthDayRange:
        editor = new TBwMonthDayCtr(this);
        break;
    }
    if (!editor)
        return;
    m_valueEditor = editor;
    editor->SetParent(m_valueArea);
    // The extra 5 pixels separate the editor from the search button: an editor 120 wide makes an
    // area of 125.
    m_valueArea->setFixedWidth(editor->GetCtrWidth() + 5);
    editor->SetOnKeyDown(
        [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) { ValueKeyDown(sender, key, shift); });
}

// Has to run after the silent changes made through selectOperator too, or FilterItemType would
// still describe the operator chosen before.
void TQuickSearch::UpdateFilterItemType()
{
    // A field of node type 3 is reported as RltField whatever its operator; the operator is then
    // known from GetFilterType.
    if (m_nodeType == 3) {
        m_filterItemType = FilterKind::RltField;
        return;
    }
    const TOperator *op = currentOperator();
    if (!op)
        return;
    m_filterItemType = op->ItemType;
    if (isRange(*op))
        m_betweenType = quint8(op->Code);
}

// m_filterType is refreshed here and nowhere else, so FilterType() returns what the last call of
// this method found. If "等于" was read and the user then picks "介于", the next call still returns
// the code of "等于".
int TQuickSearch::GetFilterType()
{
    // A range is carried by BetweenType; it leaves the previous code.
    const TOperator *op = currentOperator();
    if (op && !isRange(*op))
        m_filterType = op->Code;
    return m_filterType;
}

QString TQuickSearch::GetOperatorText() const
{
    return m_operatorBox->currentText();
}

// An operator without a value can have an editor nevertheless: "为空" builds a text editor in the
// hidden value area. m_notValue must be tested as well, or the content of that editor would be
// returned.
QVariant TQuickSearch::GetValue1() const
{
    return m_valueEditor && !m_notValue ? m_valueEditor->GetValue1() : QVariant();
}

QVariant TQuickSearch::GetValue2() const
{
    return m_valueEditor && !m_notValue ? m_valueEditor->GetValue2() : QVariant();
}

// With "本月" chosen, an edited start day moves the box to "介于"; for a field that is not of node
// type 3, FilterItemType becomes Between and BetweenType becomes Days. An anniversary has no "介于"
// row with a day range editor, so its operator stays.
void TQuickSearch::RangeValueChanged(QObject *)
{
    // A preset period the user adjusts becomes a range of its own, with the editor and its values.
    const TOperator *op = currentOperator();
    if (op && !isRange(*op) &&
        selectOperator([](const TOperator &o) { return isRange(o) && o.Editor == TEditor::DayRange; }))
        UpdateFilterItemType();
}

void TQuickSearch::DateValueChanged(QObject *)
{
    // An edited day of a relative operator ("昨天", "今天" ...) is that day.
    const TOperator *op = currentOperator();
    // Operators without a preset, such as "不早于", keep their place when the day is edited. Those
    // with one all give way to "等于", including "小于等于今天" and "大于等于今天".
    if (!op || op->Preset == TPreset::None)
        return;
    if (selectOperator([](const TOperator &o) {
            return (o.ItemType == FilterKind::Date && o.Code == FilterOp::DateEqual) ||
                   (o.ItemType == FilterKind::Birthday && o.Code == FilterOp::BirthdayEqual);
        })) {
        m_notValue = false;
        UpdateFilterItemType();
    }
}

// Both Enter keys start the search; other keys go on unchanged. The key arrives by reference, so
// setting it to 0 is how the editor learns that it was used.
void TQuickSearch::ValueKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    // Leaving the editor lets it correct what was typed before the owner reads it.
    if (!m_btnSearch->isHidden())
        m_btnSearch->setFocus();
    SearchClick();
    // Handled: a dialog around the panel must not take the key for its default button as well.
    key = 0;
}

void TQuickSearch::SearchClick()
{
    emit OnQuery(m_btnSearch);
}

void TQuickSearch::showValueArea(bool show)
{
    m_valueArea->setVisible(show);
}

// Places the parts from left to right and fixes the panel to their total width. Right after
// construction that is 255 + 0 + 75 = 330; with the button hidden and a value area of 125 it is
// 380, and the result check box adds 97. Code that changes the width or visibility of one of these
// parts must call this afterwards.
void TQuickSearch::Relayout()
{
    int x = 0;
    m_fieldArea->move(x, 0);
    x += m_fieldArea->width();
    for (QWidget *part : {m_valueArea, static_cast<QWidget *>(m_btnSearch)}) {
        // Not the same as asking isVisible: until the panel itself is shown its children count as
        // not visible, and the value area and button would be left out of the width.
        if (part->isHidden())
            continue;
        part->move(x, 0);
        x += part->width();
    }
    if (m_isResultQueryVisble) {
        m_chkResultQuery->move(x, 0);
        x += m_chkResultQuery->width();
    }
    setFixedSize(x, PanelHeight);
}
