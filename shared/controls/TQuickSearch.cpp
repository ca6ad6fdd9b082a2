#include "TQuickSearch.h"

#include "mhQuickSearch.h"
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

struct TOperatorCode {
    const char *Text;
    int Code;
};

const TOperatorCode TextCodes[] = {{"为空", 0},           {"不为空", 1}, {"等于（精确）", 2},
                                   {"不等于（精确）", 3}, {"包含", 4},   {"不包含", 5}};
const TOperatorCode NumberCodes[] = {{"等于", 2}, {"小于", 4}, {"小于等于", 5}, {"大于", 6}, {"大于等于", 7}};
const TOperatorCode BooleanCodes[] = {{"是", 2}, {"否", 3}};
// "不晚于" and "不早于" include the time or day given (<= and >=; dates by whole days).
const TOperatorCode TimeCodes[] = {{"不晚于", 5}, {"不早于", 6}};
const TOperatorCode DateCodes[] = {
    {"等于", 2},          {"不晚于", 5},        {"不早于", 7}, {"昨天", 8},        {"今天", 9},
    {"小于等于今天", 10}, {"大于等于今天", 11}, {"明天", 12},  {"上周", 13},       {"本周", 14},
    {"下周", 15},         {"上月", 16},         {"本月", 17},  {"下月", 18},       {"上季度", 19},
    {"本季度", 20},       {"去年", 22},         {"本年", 23},  {"大于[天数]", 25}, {"小于[天数]", 26}};
const TOperatorCode AnniversaryCodes[] = {{"等于", 2}, {"今天", 3}, {"本周", 4}, {"本月", 5}};

// The date operators that stand for a period, with the period's number.
const TOperatorCode DatePeriods[] = {{"上周", 0}, {"本周", 1},   {"下周", 2},   {"上月", 3}, {"本月", 4},
                                     {"下月", 5}, {"上季度", 6}, {"本季度", 7}, {"去年", 9}, {"本年", 10}};

template <size_t N> const TOperatorCode *findCode(const TOperatorCode (&codes)[N], const QString &text)
{
    for (const TOperatorCode &c : codes) {
        if (text == QString::fromUtf8(c.Text))
            return &c;
    }
    return nullptr;
}

QStringList texts(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *t : list)
        out << QString::fromUtf8(t);
    return out;
}

bool isOneOf(const QString &text, std::initializer_list<const char *> list)
{
    for (const char *t : list) {
        if (text == QString::fromUtf8(t))
            return true;
    }
    return false;
}

// A damaged number reads as the default: the field is then offered as a kind without operators.
int intAttr(const QDomElement &e, const char *name, int def)
{
    bool ok = false;
    const int n = e.attribute(QString::fromLatin1(name)).trimmed().toInt(&ok);
    return ok ? n : def;
}

} // namespace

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
    return !m_lblField->isHidden();
}

void TQuickSearch::SetShowCaption(bool show)
{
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

void TQuickSearch::LoadFields(const QDomDocument &sheetDoc, const QDomDocument &columnDoc)
{
    m_sheetDoc = sheetDoc;
    m_columnDoc = columnDoc;
    {
        // The field is chosen once the list is complete.
        const QSignalBlocker blocker(m_fieldBox);
        m_fieldBox->setCurrentIndex(-1);
        int selected = -1;
        const QDomElement root = m_sheetDoc.documentElement();
        AddFieldItems(root.firstChildElement(QStringLiteral("MstTb")), selected);
        AddFieldItems(root.firstChildElement(QStringLiteral("RltTbs")), selected);
        if (selected < 0 && m_fieldBox->count() > 0)
            selected = 0;
        m_fieldBox->setCurrentIndex(selected);
    }
    FieldChanged();
    Relayout();
}

void TQuickSearch::AddFieldItems(const QDomElement &parent, int &selected)
{
    QSet<QString> columns;
    const bool byColumns = !m_columnDoc.isNull();
    if (byColumns) {
        for (QDomElement c = m_columnDoc.documentElement().firstChildElement(); !c.isNull();
             c = c.nextSiblingElement())
            columns.insert(c.tagName());
    }
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (byColumns && !columns.contains(e.tagName()))
            continue;
        if (intAttr(e, "FtVisible", 0) != 1)
            continue;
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
    if (index < 0 || size_t(index) >= m_fieldObjs.size())
        return QDomElement();
    return m_fieldObjs[size_t(index)]->Node.toElement();
}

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
    if (m_timeType.isEmpty())
        m_timeType = QStringLiteral("日期");
    FillOperators();
}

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
        return TFieldKind::Other;
    default:
        return TFieldKind::Other;
    }
}

void TQuickSearch::FillOperators()
{
    QStringList operators;
    int selected = 0;
    switch (fieldKind()) {
    case TFieldKind::Text:
        operators = texts({"包含", "不包含", "等于（精确）", "不等于（精确）", "为空", "不为空"});
        break;
    case TFieldKind::Number:
        operators = texts({"等于", "大于", "小于", "大于等于", "小于等于", "介于"});
        break;
    case TFieldKind::Boolean:
        operators = texts({"是", "否"});
        break;
    case TFieldKind::Time:
    case TFieldKind::DateTime:
        operators = texts({"不早于", "不晚于", "介于"});
        selected = 1;
        break;
    case TFieldKind::Date:
        operators = texts({"昨天",         "今天",   "明天",   "上周",   "本周", "下周",       "上月",
                           "本月",         "下月",   "上季度", "本季度", "去年", "本年",       "小于等于今天",
                           "大于等于今天", "不早于", "不晚于", "等于",   "介于", "大于[天数]", "小于[天数]"});
        selected = 1;
        break;
    case TFieldKind::Anniversary:
        operators = texts({"今天", "本周", "本月", "等于", "介于年", "介于年月", "介于月日"});
        selected = 1;
        break;
    case TFieldKind::Other:
        selected = -1;
        break;
    }
    {
        const QSignalBlocker blocker(m_operatorBox);
        m_operatorBox->clear();
        m_operatorBox->addItems(operators);
        m_operatorBox->setCurrentIndex(selected);
    }
    OperatorChanged();
}

void TQuickSearch::OperatorChanged()
{
    BuildValueEditor();
    const QString op = m_operatorBox->currentText();
    const QDateTime now = SearchNow();
    switch (fieldKind()) {
    case TFieldKind::Text: {
        const bool shown = !isOneOf(op, {"为空", "不为空"});
        showValueArea(shown);
        m_notValue = !shown;
        break;
    }
    case TFieldKind::Number:
    case TFieldKind::Time:
    case TFieldKind::DateTime:
        showValueArea(true);
        m_notValue = false;
        break;
    case TFieldKind::Boolean:
        showValueArea(false);
        m_notValue = true;
        break;
    case TFieldKind::Date:
        showValueArea(true);
        m_notValue = false;
        if (op == u"昨天") {
            m_valueEditor->SetValue1(now.addDays(-1));
        } else if (isOneOf(op, {"今天", "小于等于今天", "大于等于今天"})) {
            m_valueEditor->SetValue1(now);
        } else if (op == u"明天") {
            m_valueEditor->SetValue1(now.addDays(1));
        } else if (const TOperatorCode *period = findCode(DatePeriods, op)) {
            QDateTime start, end;
            GetPeriodDateRange(quint8(period->Code), start, end);
            m_valueEditor->SetValue1(start);
            m_valueEditor->SetValue2(end);
        }
        break;
    case TFieldKind::Anniversary:
        if (op == u"今天" || op == u"本周" || op == u"本月") {
            if (op == u"今天") {
                m_valueEditor->SetValue1(now);
            } else {
                QDateTime start, end;
                GetPeriodDateRange(op == u"本周" ? 1 : 4, start, end);
                m_valueEditor->SetValue1(start);
                m_valueEditor->SetValue2(end);
            }
            showValueArea(false);
        } else {
            showValueArea(true);
            m_notValue = false;
        }
        break;
    case TFieldKind::Other:
        break;
    }
    UpdateFilterItemType();
    Relayout();
}

void TQuickSearch::BuildValueEditor()
{
    if (m_valueEditor) {
        m_valueEditor->Free();
        m_valueEditor = nullptr;
    }
    const QString op = m_operatorBox->currentText();
    const bool between = op == u"介于";
    ISearchValueCtr *editor = nullptr;
    switch (fieldKind()) {
    case TFieldKind::Text:
        if (m_inputType == u"选项" || m_inputType == u"输入/选项") {
            editor = new TComboBoxCtr(this);
            editor->SetValue1(m_dropDownItems);
        } else {
            editor = new TTxtEdtCtr(this);
            editor->SetValue1(QStringLiteral("请输入查询值"));
        }
        break;
    case TFieldKind::Number:
        if (m_dbDataType == 3)
            editor = between ? static_cast<ISearchValueCtr *>(new TBwIntCtr(this)) : new TSpinEdtCtr(this);
        else
            editor = between ? static_cast<ISearchValueCtr *>(new TBwCurrencyCtr(this))
                             : new TCurrencyEdtCtr(this);
        break;
    case TFieldKind::Time:
        if (between) {
            editor = new TBwTimeCtr(this);
        } else {
            editor = new TTimeEdtCtr(this);
            editor->SetValue1(SearchNow());
        }
        break;
    case TFieldKind::Date:
    case TFieldKind::DateTime:
    case TFieldKind::Anniversary:
        if (isOneOf(op,
                    {"不早于", "不晚于", "等于", "昨天", "今天", "小于等于今天", "大于等于今天", "明天"})) {
            editor = new TDateEdtCtr(this);
            editor->SetValue1(SearchNow());
            editor->SetOnValueChanged([this](QObject *sender) { DateValueChanged(sender); });
        } else if (isOneOf(op, {"大于[天数]", "小于[天数]"})) {
            editor = new TSpinEdtCtr(this);
        } else if (op == u"介于年") {
            editor = new TBwYearCtr(this);
        } else if (op == u"介于年月") {
            editor = new TBwYearMonthCtr(this);
        } else if (op == u"介于月日") {
            editor = new TBwMonthDayCtr(this);
        } else {
            editor = new TBwDateCtr(this);
            editor->SetOnValueChanged([this](QObject *sender) { RangeValueChanged(sender); });
        }
        break;
    case TFieldKind::Boolean:
    case TFieldKind::Other:
        break;
    }
    if (!editor)
        return;
    m_valueEditor = editor;
    editor->SetParent(m_valueArea);
    m_valueArea->setFixedWidth(editor->GetCtrWidth() + 5);
    editor->SetOnKeyDown(
        [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) { ValueKeyDown(sender, key, shift); });
}

void TQuickSearch::UpdateFilterItemType()
{
    if (m_nodeType == 3) {
        m_filterItemType = 10;
        return;
    }
    const QString op = m_operatorBox->currentText();
    const bool between = op == u"介于";
    auto set = [this](quint8 kind, quint8 betweenType) {
        m_filterItemType = kind;
        m_betweenType = betweenType;
    };
    switch (fieldKind()) {
    case TFieldKind::Text:
        m_filterItemType = 0;
        break;
    case TFieldKind::Number:
        if (between)
            set(8, 0);
        else
            m_filterItemType = 1;
        break;
    case TFieldKind::Boolean:
        m_filterItemType = 2;
        break;
    case TFieldKind::Time:
        if (between)
            set(8, 1);
        else
            m_filterItemType = 3;
        break;
    case TFieldKind::Date:
    case TFieldKind::DateTime:
        // A date-time field is searched by whole days too: its editors give dates only.
        if (between)
            set(8, 2);
        else
            m_filterItemType = 4;
        break;
    case TFieldKind::Anniversary:
        if (op == u"介于年")
            set(8, 4);
        else if (op == u"介于年月")
            set(8, 5);
        else if (op == u"介于月日")
            set(8, 6);
        else
            m_filterItemType = 7;
        break;
    case TFieldKind::Other:
        break;
    }
}

int TQuickSearch::GetFilterType()
{
    const QString op = m_operatorBox->currentText();
    const TOperatorCode *code = nullptr;
    switch (m_filterItemType) {
    case 0:
    case 10:
        code = findCode(TextCodes, op);
        break;
    case 1:
        code = findCode(NumberCodes, op);
        break;
    case 2:
        code = findCode(BooleanCodes, op);
        break;
    case 3:
        code = findCode(TimeCodes, op);
        break;
    case 4:
        code = findCode(DateCodes, op);
        break;
    case 7:
        code = findCode(AnniversaryCodes, op);
        break;
    default:
        break; // a range is carried by BetweenType
    }
    if (code)
        m_filterType = code->Code;
    return m_filterType;
}

QString TQuickSearch::GetOperatorText() const
{
    return m_operatorBox->currentText();
}

QVariant TQuickSearch::GetValue1() const
{
    return m_valueEditor && !m_notValue ? m_valueEditor->GetValue1() : QVariant();
}

QVariant TQuickSearch::GetValue2() const
{
    return m_valueEditor && !m_notValue ? m_valueEditor->GetValue2() : QVariant();
}

void TQuickSearch::setOperatorQuietly(const QString &text)
{
    const QSignalBlocker blocker(m_operatorBox);
    m_operatorBox->setCurrentText(text);
}

void TQuickSearch::RangeValueChanged(QObject *)
{
    // A preset period the user adjusts becomes a range of its own.
    if (m_operatorBox->currentText() != u"介于") {
        setOperatorQuietly(QStringLiteral("介于"));
        UpdateFilterItemType();
    }
}

void TQuickSearch::DateValueChanged(QObject *)
{
    if (!isOneOf(m_operatorBox->currentText(), {"不早于", "不晚于", "等于"})) {
        setOperatorQuietly(QStringLiteral("等于"));
        m_notValue = false;
        UpdateFilterItemType();
    }
}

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

void TQuickSearch::Relayout()
{
    int x = 0;
    m_fieldArea->move(x, 0);
    x += m_fieldArea->width();
    for (QWidget *part : {m_valueArea, static_cast<QWidget *>(m_btnSearch)}) {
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
