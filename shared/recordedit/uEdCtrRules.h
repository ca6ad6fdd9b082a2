#pragma once

#include "mhExport.h"

#include <QDateTime>
#include <QDomElement>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class TParameList;

// The rules of the record-form field editors that need no widget: which editor a field gets, the
// default-value words, the formats, the customer-field rights and how a value is collected for the post.

// The editor kinds a field can get.
enum class TEdCtrKind {
    None,
    String,
    Integer,
    Bool,
    Float,
    Currency,
    DateTime,
    Memo,
    SelRlt,
    Email,
    Web,
    Area
};

// The field-element attributes the editors read, with their defaults.
struct MH_EXPORT TEdFieldAttrs {
    int FtType = 0;
    int DBDataType = 0;
    QString DBFieldName;
    QString Caption;
    bool Required = false; // InPutNULLValue = 0
    bool Uniquely = false;
    std::optional<int> Top, Left, Width, Height;
    int CtrLblAlign = 0;
    int CtrLblWidth = 80;
    quint32 CtrLblColoer = 0; // a BGR colour value
    std::optional<QString> DefInPutValue;
    bool ReadOnly = false;
    QString InputType = QStringLiteral("输入");
    int DBSize = 50; // 2 for decimals when the attribute is missing
    QString DropDownItems;
    bool KilobitSp = false;
    QString Prefix;
    QString TimeType = QStringLiteral("时间");
    bool RltMulitiSel = false;
    QString MdSheetID;
    QString RltDtMappingFtName;
    QString RltDtMappingValuesFtName;

    static TEdFieldAttrs Read(const QDomElement &field);
    bool IsDateTime() const { return FtType == 0 && DBDataType == 11; }
    QStringList DropDownList() const;
};

// The options of a DropDownItems attribute: one per line (LF, CRLF read too); none for an empty text.
MH_EXPORT QStringList SplitDropDownItems(const QString &stored);

// FtType above 10: none; 0 by DBDataType (1 text, 3 integer, 5 Boolean, 6 decimal, 7 and 8 currency,
// 11 date/time, 16 memo, 29 related field, any other none); 1-3 area; 4-8 text; 9 e-mail; 10 web.
MH_EXPORT TEdCtrKind EdCtrKindOf(const TEdFieldAttrs &attrs);

// The moment a default-value word of a date/time field stands for, counted from Now.
MH_EXPORT QDateTime DefaultWordMoment(const QString &word, const QDateTime &now);

// The clock of the default words; tests fix it. An empty function brings back the system clock.
using TEdCtrClock = std::function<QDateTime()>;
MH_EXPORT void SetEdCtrClock(TEdCtrClock clock);
MH_EXPORT QDateTime EdCtrNow();

// Display and edit format of a decimal field: [","] "0." + one "0" per decimal, ";-" and the same again.
MH_EXPORT QString FloatFieldFormat(int decimals, bool thousands);

// The customer sheet, whose fields the user's customer-field settings restrict.
MH_EXPORT extern const QString CustomerMdSheetID;

// What the current user's customer-field settings allow on one field of a stored customer.
struct TCustomerFieldRight {
    bool ReadOnly = false;
    bool Masked = false; // shown as "*" for every character
};
// Settings apply only to stored records (IsExisting) of the customer sheet, when the user has the document
// and it has an element named like the field.
MH_EXPORT TCustomerFieldRight CustomerFieldRightOf(const QDomDocument &customerField,
                                                   const QString &mdSheetId, bool isExisting,
                                                   const QString &fieldName);

// What the editor shows for a stored value, and whether the panel counts as modified: a value that is not
// empty is; an empty value of a required field with a default takes the default (a date/time field the
// moment of its word at Now) and counts as modified, so it is posted even when the user never touches it.
struct TShownValue {
    QVariant Value;
    bool Modified = false;
};
MH_EXPORT TShownValue ShownValueOf(const TEdFieldAttrs &attrs, const QVariant &stored, const QDateTime &now);

// True when a value counts as blank for a required field: null, or text that is empty after trimming.
MH_EXPORT bool IsBlankValue(const QVariant &value);

// Adds (Name, Value) to the post when the panel is modified. A required field with a blank value raises
// TMhRegError 11300 (kind 0) whose message is the caption. A date/time value goes as
// "yyyy-MM-dd hh:mm:ss" text, an empty one as NULL.
MH_EXPORT void CollectFieldValue(TParameList &list, const TEdFieldAttrs &attrs, const QString &name,
                                 const QVariant &value, bool modified);
