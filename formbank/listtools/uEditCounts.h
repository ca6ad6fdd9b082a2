#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

class TMdSheet;

// The batch modify of one field of many records, without widgets: the fields it offers, the editor and
// value of a field, and the write.

// The main-table fields that may be set for many records at once (visible, draggable, neither unique nor
// read-only); on the customer sheet not those the user's customer-field settings make read-only.
MH_EXPORT QList<QDomElement> EditCountFields(const TMdSheet &sheet, const QDomDocument &customerField);
// The index of the sheet's display field (QuickQryName) among Fields, else 0.
MH_EXPORT int PreselectedEditField(const TMdSheet &sheet, const QList<QDomElement> &fields);

// The editor that takes the value of a field.
enum class EEditValueKind { Area, Choice, Text, Number, YesNo, Date, Memo, None };

// What the dialog reads of a field element.
struct MH_EXPORT TEditField {
    explicit TEditField(const QDomElement &node);
    QDomElement Node;
    QString Caption;
    QString DBFieldName;
    int DBDataType = 0;
    QString InputType;
    // FtType - 1: 0 area, 1 province, 2 city (a missing FtType gives -2).
    int FtCode = -2;
    bool AcceptsEmpty = true;
    EEditValueKind Kind() const;
    // The items of a choice: DropDownItems split at "," and line breaks.
    QStringList Choices() const;
};

// Sets the field of the records Ids (those not read-only, and with OnlyEmpty only those whose value is
// empty) in one transaction with one "批量修改" history row per record naming the old and the new value.
// A null Value (the operation "为空") empties the field; Area gives the area, province and city of an area
// field. Returns the number of records changed.
MH_EXPORT int ModifyRecords(const TMdSheet &sheet, const TEditField &field, const QStringList &ids,
                            const QVariant &value, const QStringList &area, bool onlyEmpty);
