/*
 * Replaces the field names that designed controls and grid columns carry with the captions of a
 * sheet's fields, and derives number formats for currency edits. Both entry points handle only
 * items tagged 1 and look each name up in the sheet; a name without a field leaves the item's look
 * unchanged. Currency edits go on through the format functions at the end, which can also be
 * called on their own.
 */
#include "umhSheetCaptions.h"

#include "TMdSheet.h"
#include "TmhCurrencyEdit.h"
#include "TmhGridView.h"
#include "umhUtils.h"

#include <QCheckBox>
#include <QLabel>

namespace
{

const char *const TagProperty = "mhTag";
const char *const FieldProperty = "mhField";

bool isTaggedOne(const QVariant &tag)
{
    // An unset property converts to 0 with ok false and so fails; the text "1" passes like the
    // number.
    bool ok = false;
    return tag.toInt(&ok) == 1 && ok;
}

QVariant attr(const QDomElement &e, const char *name)
{
    return e.hasAttribute(QLatin1String(name)) ? QVariant(e.attribute(QLatin1String(name))) : QVariant();
}

// The field a control names: remembered from an earlier pass, else its current text.
QString fieldNameOf(QWidget *w, const QString &text)
{
    // Validity is tested, not emptiness, so even an empty name counts as remembered. The name is
    // stored before the lookup, whether or not a field matches, and later changes of the text are
    // ignored.
    const QVariant kept = w->property(FieldProperty);
    if (kept.isValid())
        return kept.toString();
    w->setProperty(FieldProperty, text);
    return text;
}

void applyNumberFormat(TmhCurrencyEdit *edit, const QDomElement &field)
{
    const bool thousands = VarToIntDef(attr(field, "KilobitSp"), 1) == 1;
    // Types 3, 6 and 7 set a format, any other leaves the edit as it is. Only type 7 shows the
    // field's prefix, and type 3 ignores DBSize.
    switch (VarToIntDef(attr(field, "DBDataType"), 0)) {
    case 3:
        SetCurrencyEditFormat(QString(), 0, edit, thousands);
        break;
    case 6:
        SetCurrencyEditFormat(QString(), VarToIntDef(attr(field, "DBSize"), 2), edit, thousands);
        break;
    case 7:
        SetCurrencyEditFormat(field.attribute(QStringLiteral("Prefix")),
                              VarToIntDef(attr(field, "DBSize"), 2), edit, thousands);
        break;
    default:
        break;
    }
}

void applyToControl(QWidget *w, const TMdSheet &sheet)
{
    if (auto *box = qobject_cast<QCheckBox *>(w)) {
        const QDomElement field = sheet.FindFieldNode(fieldNameOf(w, box->text()));
        if (!field.isNull())
            box->setText(field.attribute(QStringLiteral("Caption")));
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        const QDomElement field = sheet.FindFieldNode(fieldNameOf(w, label->text()));
        if (field.isNull())
            return;
        label->setText(field.attribute(QStringLiteral("Caption")));
        if (VarToIntDef(attr(field, "InPutNULLValue"), 1) == 0) {
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, Qt::red);
            label->setPalette(p);
        }
    } else if (auto *edit = qobject_cast<TmhCurrencyEdit *>(w)) {
        const QDomElement field = sheet.FindFieldNode(fieldNameOf(w, edit->NullString()));
        if (!field.isNull())
            applyNumberFormat(edit, field);
    }
}

} // namespace

void ApplyMdSheetToControls(QWidget *parent, const TMdSheet *sheet)
{
    if (!parent || !sheet)
        return;
    // The search is recursive but leaves out the parent itself, so a tag on the parent has no
    // effect.
    for (QWidget *w : parent->findChildren<QWidget *>()) {
        if (!isTaggedOne(w->property(TagProperty)))
            continue;
        try {
            applyToControl(w, *sheet);
        } catch (...) {
            // A damaged field element spoils only its own control.
        }
    }
}

void ApplyMdSheetToGridCaptions(TmhGridView *view, const TMdSheet *sheet)
{
    if (!view || !sheet)
        return;
    view->BeginUpdate();
    for (int i = 0; i < view->ColumnCount(); ++i) {
        TmhGridColumn *column = view->Column(i);
        if (!isTaggedOne(column->Tag()))
            continue;
        const QDomElement field = sheet->FindFieldNode(column->Caption());
        if (!field.isNull())
            column->SetCaption(field.attribute(QStringLiteral("Caption")));
    }
    view->EndUpdate();
}

void SetNumberDisplayFormat(const QString &prefix, int decimals, TCurrencyEditProperties &properties,
                            bool thousands)
{
    QString f = prefix;
    if (thousands)
        f += QLatin1Char(',');
    // Prefix "$", 2 decimals and thousands give "$,0.00;-$,0.00" for display and ",0.00;-,0.00"
    // for editing. With 0 decimals the point stays, as in "0."; a negative count adds no zeros
    // either.
    f += QStringLiteral("0.") + QString(qMax(decimals, 0), QLatin1Char('0'));
    properties.DisplayFormat = f + QStringLiteral(";-") + f;
    properties.DecimalPlaces = decimals;
    properties.EditFormat =
        prefix.isEmpty() ? properties.DisplayFormat : QString(properties.DisplayFormat).remove(prefix);
}

void SetCurrencyEditFormat(const QString &prefix, int decimals, TmhCurrencyEdit *edit, bool thousands)
{
    // Starting from the edit's current properties keeps the settings that the format does not
    // touch.
    TCurrencyEditProperties props = edit->Properties();
    SetNumberDisplayFormat(prefix, decimals, props, thousands);
    edit->SetProperties(props);
}
