#pragma once

#include "mhExport.h"
#include <QDomDocument>
#include <QList>
#include <QString>

class TClientDataSet;
class TMdSheet;

// One child page of a master sheet. The relation columns are the designer's: the type (1 "主键关联", 2
// "通用关联", 3 "多重关联") and, for a key relation, the child's related field that points at the master.
struct TChildPgRow {
    QString Id;
    QString Caption;
    bool Ticked = false;
    quint8 RltType = 2;
    QString RltFieldCaption = QStringLiteral("（无）");
    QString DBFieldName;
    QString RltDtMappingFtName;
    QString RltDtMappingValuesFtName;
    QString Remark;
};

// A related field of a child sheet pointing at the master: a choice of a key relation.
struct TChildKeyField {
    QString Caption;
    QString DBFieldName;
    QString RltDtMappingFtName;
    QString RltDtMappingValuesFtName;
};

// The current user's choice and order of a master sheet's child pages (s_user_md_config.ChildPg), free of
// widgets.
class MH_EXPORT TChildPgChoice
{
public:
    // The relations of the sheet whose child the user has a module for, or that is a detail sheet, in the
    // relations' order, with the stored choice applied.
    static QList<TChildPgRow> UserRows(const TMdSheet &sheet, const QDomDocument &setting);
    // Without a setting every row is ticked. Otherwise the rows the setting names come first, ticked, in
    // its order; the others follow unticked.
    static void ApplyUserChoice(QList<TChildPgRow> &rows, const QDomDocument &setting);
    // Root "ChildPgCfg" (GBK), one element per ticked row in order: "P_" + the id without its braces, with
    // MdSheetID and Caption.
    static QDomDocument ChoiceDocument(const QList<TChildPgRow> &rows);
    // Stores the choice for the current user (the row updated, else inserted) and refreshes the cache's copy;
    // true when a row was written. A refused statement raises.
    static bool SaveUserChoice(const QString &mdSheetId, const QList<TChildPgRow> &rows);

    // The designer's relations of a sheet: every sheet marked as child-page object that is not on the
    // sheet's own table, the related ones first in their order, ticked, with their relation columns.
    static QList<TChildPgRow> SheetRows(const TMdSheet &sheet);
    static void ApplyRelations(QList<TChildPgRow> &rows, const TClientDataSet &relations);
    // The child's related fields on the master (RltTbs elements whose MdSheetID is the master's).
    static QList<TChildKeyField> KeyFields(const QString &masterId, const TMdSheet &child);
    // The type texts a child offers: "通用关联", "主键关联" with a key field, "多重关联" for a
    // multiple-relation sheet.
    static QStringList TypeChoices(bool hasKeyField, bool multiRlt);
    // A type chosen by its text; a key relation takes the first key field.
    static void ChooseType(TChildPgRow &row, const QString &typeText, const QList<TChildKeyField> &keys);
    // A key field chosen (-1: "（无）", a general relation).
    static void ChooseKeyField(TChildPgRow &row, int keyIndex, const QList<TChildKeyField> &keys);
    // Replaces the sheet's relations by the ticked rows, in their order, in one transaction, and reads the
    // cache's relations again; raises when that is refused, and the old relations stay.
    static void SaveRelations(const TMdSheet &sheet, const QList<TChildPgRow> &rows);
};
