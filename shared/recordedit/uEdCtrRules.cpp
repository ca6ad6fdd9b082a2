/*
 * Turns the attributes of a field element into typed settings and applies the rules that depend on
 * them, without touching a widget. TEdFieldAttrs::Read comes first; its result then selects the
 * editor kind, the value to show and the way a value is posted. ShownValueOf and CollectFieldValue
 * are the two ends of one path: the first decides whether a loaded value counts as modified, the
 * second uses that flag after the required check. The only shared state is the replaceable clock
 * behind EdCtrNow.
 */
#include "uEdCtrRules.h"

#include "TMhRegError.h"
#include "umhInfo.h"

namespace
{

// The whole trimmed text must be a number: " 12 " gives 12, while "12px", an empty text and a
// missing attribute give the fallback.
int intAttr(const QDomElement &e, const char *name, int fallback)
{
    bool ok = false;
    const int v = e.attribute(QLatin1String(name)).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// Keeps "not given" apart from 0, so a panel can keep its own geometry when the attribute is
// missing.
std::optional<int> optionalInt(const QDomElement &e, const char *name)
{
    bool ok = false;
    const int v = e.attribute(QLatin1String(name)).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The fallback serves only a missing or blank attribute. "TRUE" and "2" are true; other text such
// as "yes" converts to 0 and is false.
bool flagAttr(const QDomElement &e, const char *name, bool fallback = false)
{
    const QString v = e.attribute(QLatin1String(name)).trimmed();
    if (v.isEmpty())
        return fallback;
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    return v.toInt() != 0;
}

// A function-local static is created on first use, so the clock can be set or read during static
// initialisation too.
TEdCtrClock &edClock()
{
    static TEdCtrClock c;
    return c;
}

} // namespace

const QString CustomerMdSheetID = QStringLiteral("{7D7ED0F7-4059-457E-A45C-5172EC78803A}");

TEdFieldAttrs TEdFieldAttrs::Read(const QDomElement &e)
{
    TEdFieldAttrs a;
    a.FtType = intAttr(e, "FtType", 0);
    a.DBDataType = intAttr(e, "DBDataType", 0);
    a.DBFieldName = e.attribute(QStringLiteral("DBFieldName"));
    a.Caption = e.attribute(QStringLiteral("Caption"));
    // The sense is inverted: 0 makes the field required, and a missing attribute reads as 1, so it
    // is optional.
    a.Required = intAttr(e, "InPutNULLValue", 1) == 0;
    a.Uniquely = intAttr(e, "Uniquely", 0) == 1;
    a.Top = optionalInt(e, "Top");
    a.Left = optionalInt(e, "Left");
    a.Width = optionalInt(e, "Width");
    a.Height = optionalInt(e, "Height");
    a.CtrLblAlign = intAttr(e, "CtrLblAlign", 0);
    a.CtrLblWidth = intAttr(e, "CtrLblWidth", 80);
    a.CtrLblColoer = quint32(intAttr(e, "CtrLblColoer", 0));
    // An attribute that is present but empty still counts as a default, which matters to the
    // callers that only test whether DefInPutValue is set.
    if (e.hasAttribute(QStringLiteral("DefInPutValue")))
        a.DefInPutValue = e.attribute(QStringLiteral("DefInPutValue"));
    a.ReadOnly = flagAttr(e, "ReadOnly");
    if (e.hasAttribute(QStringLiteral("InputType")))
        a.InputType = e.attribute(QStringLiteral("InputType"));
    // DBDataType counts only with FtType 0. Without DBSize, FtType 0 with DBDataType 6 gets 2, but
    // FtType 4 with DBDataType 6 gets 50.
    const bool decimals = a.FtType == 0 && (a.DBDataType == 6 || a.DBDataType == 7 || a.DBDataType == 8);
    a.DBSize = intAttr(e, "DBSize", decimals ? 2 : 50);
    a.DropDownItems = e.attribute(QStringLiteral("DropDownItems"));
    a.KilobitSp = intAttr(e, "KilobitSp", 0) == 1;
    a.Prefix = e.attribute(QStringLiteral("Prefix"));
    if (e.hasAttribute(QStringLiteral("TimeType")))
        a.TimeType = e.attribute(QStringLiteral("TimeType"));
    a.RltMulitiSel = intAttr(e, "RltMulitiSel", 0) == 1;
    a.MdSheetID = e.attribute(QStringLiteral("MdSheetID"));
    a.RltDtMappingFtName = e.attribute(QStringLiteral("RltDtMappingFtName"));
    a.RltDtMappingValuesFtName = e.attribute(QStringLiteral("RltDtMappingValuesFtName"));
    return a;
}

QStringList SplitDropDownItems(const QString &stored)
{
    // Splitting an empty text would give one empty option instead of none. A line end after the
    // last option does add an empty one: "a\r\nb\n" gives "a", "b" and "".
    if (stored.isEmpty())
        return {};
    QString text = stored;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text.split(QLatin1Char('\n'));
}

QStringList TEdFieldAttrs::DropDownList() const
{
    return SplitDropDownItems(DropDownItems);
}

// FtType decides first, so FtType 5 with DBDataType 3 is a String, not an Integer. A number not
// listed gives None.
TEdCtrKind EdCtrKindOf(const TEdFieldAttrs &a)
{
    switch (a.FtType) {
    case 0:
        switch (a.DBDataType) {
        case 1:
            return TEdCtrKind::String;
        case 3:
            return TEdCtrKind::Integer;
        case 5:
            return TEdCtrKind::Bool;
        case 6:
            return TEdCtrKind::Float;
        case 7:
        case 8:
            return TEdCtrKind::Currency;
        case 11:
            return TEdCtrKind::DateTime;
        case 16:
            return TEdCtrKind::Memo;
        case 29:
            return TEdCtrKind::SelRlt;
        default:
            return TEdCtrKind::None;
        }
    case 1:
    case 2:
    case 3:
        return TEdCtrKind::Area;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        return TEdCtrKind::String;
    case 9:
        return TEdCtrKind::Email;
    case 10:
        return TEdCtrKind::Web;
    default:
        return TEdCtrKind::None;
    }
}

// The time of day is kept. Month steps follow the calendar and stop at the month's last day: 31
// January plus one month is 28 or 29 February. A default that is a literal date is not parsed and
// gives now.
QDateTime DefaultWordMoment(const QString &word, const QDateTime &now)
{
    if (word == QStringLiteral("明天"))
        return now.addDays(1);
    if (word == QStringLiteral("后天"))
        return now.addDays(2);
    if (word == QStringLiteral("三天后"))
        return now.addDays(3);
    if (word == QStringLiteral("一周后"))
        return now.addDays(7);
    if (word == QStringLiteral("二周后"))
        return now.addDays(14);
    if (word == QStringLiteral("三周后"))
        return now.addDays(21);
    if (word == QStringLiteral("一月后"))
        return now.addMonths(1);
    if (word == QStringLiteral("三月后"))
        return now.addMonths(3);
    if (word == QStringLiteral("半年后"))
        return now.addMonths(6);
    if (word == QStringLiteral("一年后"))
        return now.addYears(1);
    return now; // "当前时间" and any other word
}

void SetEdCtrClock(TEdCtrClock c)
{
    edClock() = std::move(c);
}

QDateTime EdCtrNow()
{
    // Calling an empty std::function would throw, so it is tested first.
    return edClock() ? edClock()() : QDateTime::currentDateTime();
}

// Two decimals with thousands give ",0.00;-,0.00"; a negative count is treated as 0 and gives
// "0.;-0.".
QString FloatFieldFormat(int decimals, bool thousands)
{
    const QString f = QString(thousands ? QStringLiteral(",") : QString()) + QStringLiteral("0.") +
                      QString(qMax(decimals, 0), QLatin1Char('0'));
    return f + QStringLiteral(";-") + f;
}

TCustomerFieldRight CustomerFieldRightOf(const QDomDocument &customerField, const QString &mdSheetId,
                                         bool isExisting, const QString &fieldName)
{
    TCustomerFieldRight right;
    // Whenever the settings do not apply, both rights stay false, which means unrestricted. The
    // sheet id is compared without regard to case, but the element name below must match the field
    // name exactly.
    if (!isExisting || customerField.isNull() || fieldName.isEmpty() ||
        mdSheetId.compare(CustomerMdSheetID, Qt::CaseInsensitive) != 0)
        return right;
    const QDomElement e = customerField.documentElement().firstChildElement(fieldName);
    if (e.isNull())
        return right;
    right.ReadOnly = flagAttr(e, "ReadOnly");
    right.Masked = flagAttr(e, "FtVisible");
    return right;
}

// 0 and false are not blank, since they convert to "0" and "false"; a text of spaces is.
bool IsBlankValue(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.toString().trimmed().isEmpty();
}

TShownValue ShownValueOf(const TEdFieldAttrs &attrs, const QVariant &stored, const QDateTime &now)
{
    // The text is not trimmed here, unlike in IsBlankValue: a stored " " counts as a value and
    // does not take the default.
    const bool notEmpty = stored.isValid() && !stored.isNull() && !stored.toString().isEmpty();
    TShownValue shown{stored, notEmpty};
    // Only required fields take their default. With "明天" on an empty required date/time field and
    // now at Friday 10:00, the value becomes Saturday 10:00 and counts as modified.
    if (attrs.Required && !shown.Modified && attrs.DefInPutValue) {
        shown.Modified = true;
        shown.Value = attrs.IsDateTime() ? QVariant(DefaultWordMoment(*attrs.DefInPutValue, now))
                                         : QVariant(*attrs.DefInPutValue);
    }
    return shown;
}

void CollectFieldValue(TParameList &list, const TEdFieldAttrs &attrs, const QString &name,
                       const QVariant &value, bool modified)
{
    // Checked before the modified flag, so a required field that was left blank stops the post
    // even if nobody touched it.
    if (attrs.Required && IsBlankValue(value))
        throw TMhRegError(11300, 0, attrs.Caption);
    if (!modified)
        return;
    if (attrs.IsDateTime()) {
        const QDateTime moment = value.toDateTime();
        // A cleared date is still added, as a null date/time, so the post carries the clearing
        // instead of leaving the field out.
        list.Add(name, moment.isValid() ? QVariant(moment) : QVariant(QDateTime()));
        return;
    }
    list.Add(name, value);
}
