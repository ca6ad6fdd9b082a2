#pragma once

#include "uChildTabList.h"
#include "uMaskedFields.h"

#include <QString>
#include <functional>
#include <memory>

class TClientDataSet;
class TMdSheet;
class TParameList;
class TRcFilter;

// What a child page of a record page does with its records, without widgets: the list query for the focused
// master row per relation type, the link values of a new child record, the delete, the many-to-many links and
// which actions the user gets. Sheets come from the session's cache.
class TChildRcQuery
{
public:
    // The master id of an empty master list: it matches no record.
    static const QString NoMasterID;
    static const QString DocSheetID;
    // A master whose new child records take their master from the row's customer.
    static const QString CustomerChildMasterID;

    // Raises TMhRegError when either sheet is not in the cache.
    explicit TChildRcQuery(const TChildTabInfo &tab);

    const TChildTabInfo &Tab() const { return m_tab; }
    const TMdSheet &MasterSheet() const { return *m_master; }
    const TMdSheet &ChildSheet() const { return *m_child; }
    // MdKeyFtName of the master sheet, else its QuickQryName.
    const QString &MasterKeyField() const { return m_masterKeyField; }
    // The child column holding the master's ID (types 0 to 2) and the one holding its display value (1).
    const QString &LinkField() const { return m_linkField; }
    const QString &LinkValueField() const { return m_linkValueField; }
    // A many-to-many tab of the document sheet, which gets the document actions.
    bool IsDocumentTab() const;

    // The focused master row's ID; NoMasterID when the list is closed or empty.
    static QString MasterIdOf(const TClientDataSet *master);
    // The child records of that master, all rows, without the fields the user may not see (TMaskedFields);
    // nullptr for a relation type this page does not know.
    std::unique_ptr<TRcFilter> BuildFilter(const QString &masterId) const;
    // Initial values of a new child record of the master's focused row (named after the child's table).
    void NewRecordValues(const TClientDataSet &master, TParameList &values) const;
    // Deletes the child record with its detail rows or audit rows in one transaction (DeleteRecords, without
    // history rows); a protected or read-only record is left with everything that belongs to it (TMhRegError
    // 302), and so is an approved one.
    void DeleteRecord(const QString &childId) const;
    // Adds or removes the many-to-many link of a child record to the master record.
    bool Relate(const QString &childId, const QString &masterId) const;
    bool RemoveRelation(const QString &childId, const QString &masterId) const;

private:
    TChildTabInfo m_tab;
    const TMdSheet *m_master = nullptr;
    const TMdSheet *m_child = nullptr;
    QString m_masterKeyField;
    QString m_linkField;
    QString m_linkValueField;
    mutable TMaskedFields m_masked; // read once, when the first list is built
};

// The sheet of the master bill a detail sheet points at (its related field on "MstBillId"); empty for none.
QString MasterBillSheetID(const TMdSheet &detailSheet);

// The actions of a child page and what they depend on.
enum class EChildAction {
    New,
    Edit,
    Delete,
    Refresh,
    NewRlt,
    RemoveRlt,
    ShowBill,
    PutDoc,
    RltDoc,
    ExecDoc,
    DocPro,
    SaveDoc
};

struct TChildActionInput {
    quint8 RltType = 0;
    bool DocumentTab = false;
    bool DetailSheet = false;
    // bs_VerifyOpCtr of the child's module (never asked when the user has no module for it).
    std::function<bool(int opCtr)> Right;
    bool MasterHasRows = false;
    int SelectedRows = 0;
    bool FocusedProtected = false;
    bool FocusedReadOnly = false;
};

struct TChildActionState {
    bool Visible = false;
    bool Enabled = false;
};

// Visibility by relation type and rights, enabling by the master list and the child selection.
TChildActionState ChildActionState(EChildAction action, const TChildActionInput &in);
// 1 list menu, 2 document menu, 0 none.
int ChildPopupKind(quint8 rltType, bool documentTab);
