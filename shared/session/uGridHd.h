#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>
#include <memory>

class TMdSheet;
class TRcFilter;
class TmhGridColumn;
class TmhGridView;

// Turns a module sheet and a column layout (GridColXml of the sheet, a user's GridColFmt, a detail grid's
// DetialGridColXml) into the columns of a grid view: which fields, in which order and width, with which
// number formats, footer summaries, and which columns the current user sees only as password characters.
// Layout documents are read, never changed. Main thread only.
class MH_EXPORT TGridHd
{
public:
    static const QString CustomerSheetID;
    static const QString GoodsSheetID;

    // Clears the columns and their footer values, then adds the sheet's visible fields (AddColumns).
    static void BuildColumns(TmhGridView *view, const TMdSheet *sheet);
    // As BuildColumns, but from LayoutDoc when it has a root. Unless NoFilter, a user's layout shows only
    // the fields that the sheet's own layout (GridColXml of the session's cache) lists.
    static void BuildColumnsEx(TmhGridView *view, const TMdSheet *sheet, bool noFilter,
                               const QDomDocument &layoutDoc);
    static void BuildColumnsFromLayout(TmhGridView *view, const TMdSheet *sheet, bool noFilter,
                                       const QDomDocument &layoutDoc);
    // Adapts a view that has designed columns (a bill's detail grid) to a layout: designed columns the
    // layout does not list are removed, listed ones take its width (0 hides), sheet fields it lists are
    // added, and the layout's order is applied. Designed columns without a field always stay.
    static void ApplyGridColXml(TmhGridView *view, const TMdSheet *sheet, const QDomDocument &layoutDoc);
    // Number, money and check-box cells by the field's DBDataType; other types leave the column alone.
    static void SetColumnProperties(TmhGridColumn *column, const QDomElement &field);

    // The visible fields of MstTb, then of RltTbs.
    static void AddColumns(TmhGridView *view, const TMdSheet *sheet);
    // One column per element from First on whose FtVisible is 1, 80 wide, Tag = the element.
    static void AddMstFieldColumns(TmhGridView *view, const TMdSheet *sheet, const QDomElement &first);
    // The dataset field a sheet field shows in: the element's name, for a related field (NodeType 3) its
    // RltDtMappingValuesFtName.
    static QString FieldKeyName(const QDomElement &field);
    static TmhGridColumn *FindColumnByFieldName(TmhGridView *view, const QString &fieldName);
    // The query of the footer totals over every record of the sheet (rights applied): per column with a
    // footer summary, the field's aggregate named "AggCol_" + the column's index. The caller owns it.
    static std::unique_ptr<TRcFilter> BuildAggregateFilter(TmhGridView *view, const TMdSheet *sheet);
    // The goods purchase fields (StandardPurchRate, MaxPurchRate, ProviderIDValues) when MdSheetId is the
    // goods sheet and the current user may not see them (operation 29 of module 31); else none. Lists and
    // exports read no value for these fields.
    static QStringList HiddenPurchaseFields(const QString &mdSheetId);
    // Those three fields, whoever asks.
    static const QStringList &PurchaseFields();
    // The customer fields the current user's settings mask (FtVisible in his CustomerField) when MdSheetId
    // is the customer sheet; else none. The grid shows them as password characters.
    static QStringList MaskedCustomerFields(const QString &mdSheetId);
};
