#pragma once

#include "mhExport.h"
#include <QDomDocument>
#include <QList>
#include <QString>

class TMdSheet;

// One child page a user may choose under a master sheet.
struct TChildPgRow {
    QString Id;
    QString Caption;
    bool Ticked = false;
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
};
