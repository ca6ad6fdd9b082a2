/*
 * Fills a grid view with columns taken from a module sheet's fields or from a layout document.
 * BuildColumns and BuildColumnsEx clear the view first, BuildColumnsFromLayout and AddColumns only
 * append, and ApplyGridColXml adapts the columns already there. A sheet field is found as an XML
 * element, gets a column, then a format by its data type, and last passes through TColumnMasking,
 * which may turn it into password characters. BuildAggregateFilter reads the summaries off the
 * columns present when it is called, so it belongs after a build.
 */
#include "uGridHd.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhGridView.h"
#include "mhLoader.h"
#include "umhFilter.h"
#include "umhSheetCaptions.h"
#include "umhUtils.h"

#include <optional>

// Both IDs are filled during static initialisation, so static initialisers in other source files
// must not read them: the order between source files is not fixed.
const QString TGridHd::CustomerSheetID = QStringLiteral("{7D7ED0F7-4059-457E-A45C-5172EC78803A}");
const QString TGridHd::GoodsSheetID = QStringLiteral("{AD1F5C86-8E73-407B-8443-D94E5358B309}");

namespace
{

// A missing attribute gives a null QVariant, which keeps it apart from one that is present but
// empty; the element's attribute() alone would give an empty text for both.
QVariant attr(const QDomElement &e, const char *name)
{
    const QString key = QLatin1String(name);
    return e.hasAttribute(key) ? QVariant(e.attribute(key)) : QVariant();
}

// A damaged number reads as the default: one bad attribute must not keep a list from opening.
int intAttr(const QDomElement &e, const char *name, int def)
{
    try {
        return VarToIntDef(attr(e, name), def);
    } catch (const TMhRegError &) {
        return def;
    }
}

// Accepts "true" in any letter case or a whole number other than 0. So " TRUE ", "1" and "-1" are
// true, while "0", an empty text and "yes" are false, because a text toInt cannot read gives 0.
bool readsTrue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    return t.toInt(&ok) != 0 && ok;
}

bool sameId(const TMdSheet *sheet, const QString &id)
{
    // A null sheet matches no ID, so code that builds a TColumnMasking need not check the sheet
    // first; nothing is masked then.
    return sheet && sheet->ID.compare(id, Qt::CaseInsensitive) == 0;
}

// Goods purchase prices and providers: operation 29 of the goods module.
bool purchaseVisible()
{
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    return RequireDllProcAs<bool (*)(int, int)>("business.dll", "bs_VerifyOpCtr", handle)(31, 29);
}

// Which columns the current user sees as password characters; the session is asked only for the two
// sheets that have such columns, and once per build.
class TColumnMasking
{
public:
    explicit TColumnMasking(const TMdSheet *sheet)
        : m_customer(sameId(sheet, TGridHd::CustomerSheetID)), m_goods(sameId(sheet, TGridHd::GoodsSheetID))
    {
    }

    // True when the column is masked.
    bool Apply(TmhGridColumn *column, const QString &key)
    {
        if (!masked(key))
            return false;
        // Must run after SetColumnProperties: that may make the column a check box, and setting
        // the kind to Text here overrides it. In the other order a masked field of type 5 would
        // end as a check box.
        column->SetKind(TGridColKind::Text);
        column->SetPasswordEcho(true);
        return true;
    }

private:
    bool masked(const QString &key)
    {
        if (m_customer) {
            if (!m_customerFields)
                m_customerFields = TGridHd::MaskedCustomerFields(TGridHd::CustomerSheetID);
            return m_customerFields->contains(key);
        }
        if (m_goods) {
            // The field name is tested before the right, so a goods view without purchase fields
            // never calls into business.
            if (!TGridHd::PurchaseFields().contains(key, Qt::CaseInsensitive))
                return false;
            if (!m_purchaseVisible)
                m_purchaseVisible = purchaseVisible();
            return !*m_purchaseVisible;
        }
        return false;
    }

    bool m_customer;
    bool m_goods;
    // Unset means not asked yet, which differs from an empty list (asked, nothing masked). The
    // answers live as long as this object, so a change of rights shows at the next build.
    std::optional<QStringList> m_customerFields;
    std::optional<bool> m_purchaseVisible;
};

struct TSummaryWord {
    const char *Word;
    TGridSummaryKind Kind;
};

const TSummaryWord SummaryWords[] = {{"合计", TGridSummaryKind::Sum},
                                     {"最大值", TGridSummaryKind::Max},
                                     {"最小值", TGridSummaryKind::Min},
                                     {"平均值", TGridSummaryKind::Average}};

// "合计" and the others: the footer summary with its word before the number; false for none.
bool applySummary(TmhGridColumn *column, const QString &colAgg)
{
    for (const TSummaryWord &w : SummaryWords) {
        const QString word = QString::fromUtf8(w.Word);
        if (colAgg == word) {
            // The format has two parts split by a semicolon, the second for negative numbers, and
            // the word must stand in both. For 合计 the result is "合计：,0.00;合计：-,0.00".
            const QString f = word + QStringLiteral("：,0.00");
            column->SetSummary(w.Kind, f + QLatin1Char(';') + word + QStringLiteral("：-,0.00"));
            return true;
        }
    }
    return false;
}

// Column changes reach the view once, also when a build fails half way.
class TUpdateGuard
{
public:
    // The view must not be null, so callers test it before making a guard. Guards nest:
    // BuildColumnsEx, BuildColumns and AddMstFieldColumns can each hold one on the same view, so
    // every BeginUpdate needs its own EndUpdate.
    explicit TUpdateGuard(TmhGridView *view) : m_view(view) { m_view->BeginUpdate(); }
    ~TUpdateGuard() { m_view->EndUpdate(); }
    TUpdateGuard(const TUpdateGuard &) = delete;
    TUpdateGuard &operator=(const TUpdateGuard &) = delete;

private:
    TmhGridView *m_view;
};

void clearColumns(TmhGridView *view)
{
    view->ClearColumns();
    view->GridModel()->ClearFooterValues();
}

} // namespace

void TGridHd::BuildColumns(TmhGridView *view, const TMdSheet *sheet)
{
    if (!view)
        return;
    const TUpdateGuard update(view);
    clearColumns(view);
    AddColumns(view, sheet);
}

void TGridHd::BuildColumnsEx(TmhGridView *view, const TMdSheet *sheet, bool noFilter,
                             const QDomDocument &layoutDoc)
{
    if (!view)
        return;
    const TUpdateGuard update(view);
    // Needed because BuildColumnsFromLayout only appends. With a null sheet neither branch below
    // adds a column, and the view stays empty.
    clearColumns(view);
    if (!layoutDoc.documentElement().isNull())
        BuildColumnsFromLayout(view, sheet, noFilter, layoutDoc);
    else
        BuildColumns(view, sheet);
}

void TGridHd::BuildColumnsFromLayout(TmhGridView *view, const TMdSheet *sheet, bool noFilter,
                                     const QDomDocument &layoutDoc)
{
    if (!view || !sheet)
        return;
    QDomDocument filterDoc;
    if (!noFilter)
        SessionServices()->AppCache()->GetGridColXml(sheet->ID, false, filterDoc);
    const QDomElement filterRoot = filterDoc.documentElement();
    TColumnMasking masking(sheet);
    const TUpdateGuard update(view);
    for (QDomElement c = layoutDoc.documentElement().firstChildElement(); !c.isNull();
         c = c.nextSiblingElement()) {
        const int nodeType = intAttr(c, "NodeType", -1);
        QDomElement field;
        QString key;
        if (nodeType == 4) {
            field = sheet->MstTbNode.firstChildElement(c.tagName());
            key = field.attribute(QStringLiteral("DBFieldName"));
        } else if (nodeType == 3) {
            field = sheet->RltTbsNode.firstChildElement(c.tagName());
            key = field.attribute(QStringLiteral("RltDtMappingValuesFtName"));
        }
        // The field is null for a NodeType other than 3 or 4, and for an entry whose field the
        // sheet does not have, so an outdated layout loses those columns and still opens. A
        // missing or damaged FtVisible counts as hidden.
        if (field.isNull() || intAttr(field, "FtVisible", 0) != 1)
            continue;
        // A null filterRoot means no filtering: either noFilter was set or the cache gave no
        // layout. Otherwise the sheet field's tag name must occur in the sheet's own layout.
        if (!filterRoot.isNull() && filterRoot.firstChildElement(field.tagName()).isNull())
            continue;
        TmhGridColumn *column = view->CreateColumn(key);
        column->SetFieldName(key);
        column->SetCaption(field.attribute(QStringLiteral("Caption")));
        column->SetWidth(intAttr(c, "ColWidth", 120));
        // QDomElement is a shared handle, so the tag refers to the layout's own node; writing
        // through it would change the layout document. AddMstFieldColumns tags its columns with
        // the sheet's element instead.
        column->SetTag(QVariant::fromValue(c));
        SetColumnProperties(column, field);
        // A masked column has no total: the sum would tell what the cells hide.
        if (!masking.Apply(column, key) && applySummary(column, c.attribute(QStringLiteral("ColAgg"))))
            view->SetFooterVisible(true);
    }
}

void TGridHd::ApplyGridColXml(TmhGridView *view, const TMdSheet *sheet, const QDomDocument &layoutDoc)
{
    const QDomElement root = layoutDoc.documentElement();
    if (!view || root.isNull())
        return;
    TColumnMasking masking(sheet);
    const TUpdateGuard update(view);
    // Designed columns: listed ones (no NodeType, or -1) take the layout's width, unlisted bound ones go.
    for (int i = 0; i < view->ColumnCount();) {
        // The index moves on only when the column stays, as a deletion brings the next column to
        // this place. With columns A and B and a layout listing only A without a NodeType, A stays
        // and i becomes 1, then B is deleted and the loop ends. A column listed with NodeType 4 is
        // deleted too; the second loop creates listed sheet fields anew.
        TmhGridColumn *column = view->Column(i);
        const QString fieldName = column->FieldName();
        const QDomElement e = fieldName.isEmpty() ? QDomElement() : root.firstChildElement(fieldName);
        if (!e.isNull() && e.hasAttribute(QStringLiteral("ColWidth"))) {
            // A damaged ColWidth falls back to the column's present width.
            const int width = intAttr(e, "ColWidth", column->Width());
            column->SetWidth(width);
            if (width == 0)
                column->SetVisible(false);
        }
        // The column dialog writes NodeType -1 for them: no sheet field either.
        if (fieldName.isEmpty() || (!e.isNull() && intAttr(e, "NodeType", -1) == -1))
            ++i;
        else
            view->DeleteColumn(column);
    }
    // Sheet fields the layout lists. Related entries are put in order by the field they show (their
    // element names are no field names).
    QStringList orderNames;
    for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        // Noted before the tests below can skip the entry, so that designed columns take part in
        // the ordering too.
        orderNames << c.tagName();
        if (!c.hasAttribute(QStringLiteral("NodeType")) || !sheet)
            continue;
        const int nodeType = intAttr(c, "NodeType", -1);
        QDomElement field;
        QString key;
        if (nodeType == 3) {
            // A related entry names its sheet field in RltFtName here, whereas
            // BuildColumnsFromLayout looks it up by the entry's tag name.
            field = sheet->RltTbsNode.firstChildElement(c.attribute(QStringLiteral("RltFtName")));
            key = field.attribute(QStringLiteral("RltDtMappingValuesFtName"));
            orderNames.last() = key;
        } else if (nodeType == 4) {
            field = sheet->MstTbNode.firstChildElement(c.tagName());
            key = field.attribute(QStringLiteral("DBFieldName"));
        }
        if (key.isEmpty())
            continue;
        TmhGridColumn *column = view->CreateColumn(key);
        column->SetCaption(field.attribute(QStringLiteral("Caption")));
        column->SetWidth(intAttr(c, "ColWidth", 120));
        column->SetFieldName(key);
        SetColumnProperties(column, field);
        masking.Apply(column, key);
    }
    int index = 0;
    for (const QString &name : orderNames) {
        // The position advances only when a column is found, so names without one leave no gap:
        // for A, X and B with no column X, A gets 0 and B gets 1.
        if (TmhGridColumn *column = name.isEmpty() ? nullptr : FindColumnByFieldName(view, name))
            column->SetIndex(index++);
    }
}

void TGridHd::SetColumnProperties(TmhGridColumn *column, const QDomElement &field)
{
    if (!column || field.isNull() || field.attribute(QStringLiteral("DBDataType")).trimmed().isEmpty())
        return;
    const bool thousands = intAttr(field, "KilobitSp", 0) == 1;
    // The number cases fill these properties and hand them back through SetCurrencyProperties; a
    // new case that changes them must do the same.
    TCurrencyEditProperties props = column->CurrencyProperties();
    // A damaged DBDataType reads as 0 and leaves the column as it is. Type 3 uses a fixed size of
    // 0, types 6, 7 and 8 use DBSize, or 2 when that is missing or damaged, and only 7 and 8 take
    // the Prefix.
    switch (intAttr(field, "DBDataType", 0)) {
    case 3:
        SetNumberDisplayFormat(QString(), 0, props, thousands);
        column->SetCurrencyProperties(props);
        break;
    case 5:
        column->SetKind(TGridColKind::CheckBox);
        break;
    case 6:
        SetNumberDisplayFormat(QString(), intAttr(field, "DBSize", 2), props, thousands);
        column->SetCurrencyProperties(props);
        break;
    case 7:
    case 8:
        SetNumberDisplayFormat(field.attribute(QStringLiteral("Prefix")), intAttr(field, "DBSize", 2), props,
                               thousands);
        column->SetCurrencyProperties(props);
        break;
    default:
        break;
    }
}

void TGridHd::AddColumns(TmhGridView *view, const TMdSheet *sheet)
{
    if (!view || !sheet)
        return;
    AddMstFieldColumns(view, sheet, sheet->MstTbNode.firstChildElement());
    AddMstFieldColumns(view, sheet, sheet->RltTbsNode.firstChildElement());
}

// The sheet serves only to decide the masking. A null first element ends the loop at once, so a
// sheet without related fields adds nothing in the second call from AddColumns.
void TGridHd::AddMstFieldColumns(TmhGridView *view, const TMdSheet *sheet, const QDomElement &first)
{
    if (!view)
        return;
    TColumnMasking masking(sheet);
    const TUpdateGuard update(view);
    for (QDomElement e = first; !e.isNull(); e = e.nextSiblingElement()) {
        if (intAttr(e, "FtVisible", 0) != 1)
            continue;
        const QString key = FieldKeyName(e);
        TmhGridColumn *column = view->CreateColumn(key);
        column->SetFieldName(key);
        column->SetCaption(e.attribute(QStringLiteral("Caption")));
        column->SetTag(QVariant::fromValue(e));
        column->SetWidth(80);
        SetColumnProperties(column, e);
        masking.Apply(column, key);
    }
}

QString TGridHd::FieldKeyName(const QDomElement &field)
{
    // A missing or damaged NodeType reads as -1 and so falls to the tag name.
    if (intAttr(field, "NodeType", -1) == 3)
        return field.attribute(QStringLiteral("RltDtMappingValuesFtName"));
    return field.tagName();
}

TmhGridColumn *TGridHd::FindColumnByFieldName(TmhGridView *view, const QString &fieldName)
{
    return view ? view->FindColumnByFieldName(fieldName) : nullptr;
}

std::unique_ptr<TRcFilter> TGridHd::BuildAggregateFilter(TmhGridView *view, const TMdSheet *sheet)
{
    if (!sheet)
        throw TMhRegError(904, 2, QStringLiteral("没有模块表单，无法统计列表合计"));
    auto filter =
        std::make_unique<TRcFilter>(sheet->ID, sheet->GetRcIdentifier(), sheet->GetDtName(), -1, true);
    // A null view gives a filter without totals. The name carries the column's position at this
    // moment: summaries on columns 0 and 3 give AggCol_0 and AggCol_3, so two columns on one field
    // stay apart, and moving columns afterwards breaks the match.
    for (int i = 0; view && i < view->ColumnCount(); ++i) {
        const TmhGridColumn *column = view->Column(i);
        // Stays 0 for a column without a summary, which the test after the switch leaves out.
        quint8 kind = 0;
        switch (column->SummaryKind()) {
        case TGridSummaryKind::Count:
            kind = 1;
            break;
        case TGridSummaryKind::Sum:
            kind = 2;
            break;
        case TGridSummaryKind::Min:
            kind = 3;
            break;
        case TGridSummaryKind::Max:
            kind = 4;
            break;
        case TGridSummaryKind::Average:
            kind = 5;
            break;
        case TGridSummaryKind::None:
            break;
        }
        // A column without a field has nothing to total.
        if (kind != 0 && !column->FieldName().isEmpty())
            filter->SelectFields().Add(column->FieldName(), QStringLiteral("AggCol_%1").arg(i), kind);
    }
    return filter;
}

const QStringList &TGridHd::PurchaseFields()
{
    static const QStringList fields = {QStringLiteral("StandardPurchRate"), QStringLiteral("MaxPurchRate"),
                                       QStringLiteral("ProviderIDValues")};
    return fields;
}

QStringList TGridHd::MaskedCustomerFields(const QString &mdSheetId)
{
    QStringList fields;
    if (mdSheetId.compare(CustomerSheetID, Qt::CaseInsensitive) != 0)
        return fields;
    const QDomDocument &settings = SessionServices()->CurrUser().CustomerField;
    for (QDomElement e = settings.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        // The sense is the reverse of FtVisible on a sheet field: there 1 shows the column, here a
        // true value masks it. Without settings the loop does not run and nothing is masked.
        if (readsTrue(e.attribute(QStringLiteral("FtVisible"))))
            fields << e.tagName();
    }
    return fields;
}

QStringList TGridHd::HiddenPurchaseFields(const QString &mdSheetId)
{
    // The sheet is compared first, so other sheets never cause a rights query. For the goods sheet
    // each call asks again, as nothing is kept between calls.
    if (mdSheetId.compare(GoodsSheetID, Qt::CaseInsensitive) != 0 || purchaseVisible())
        return {};
    return PurchaseFields();
}
