/*
 * Turns the relation settings of one child tab into the filter that lists its records, the
 * starting values of a new record and the calls that delete, link or unlink one. The constructor
 * resolves both sheets and picks the link column from the relation type; the other methods work
 * from what it stored. MasterIdOf supplies a master id in the form BuildFilter expects, including
 * a placeholder when no row is focused. The free functions at the end keep no state and decide
 * menus and actions from plain inputs.
 */
#include "uChildRcQuery.h"

#include "IAppCache.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "mhDataSet.h"
#include "mhSqlNames.h"
#include "uRcPageActions.h"
#include "uRcPageQuery.h"
#include "umhFilter.h"
#include "umhGlobalRoutines.h"
#include "umhInfo.h"

const QString TChildRcQuery::NoMasterID = QStringLiteral("-@#$-");
const QString TChildRcQuery::DocSheetID = QStringLiteral("{4F31968C-91D9-481A-9E2F-CD7A32D25F5B}");
const QString TChildRcQuery::CustomerChildMasterID = QStringLiteral("{E9D308A8-8967-4E99-8A33-09F148803734}");

namespace
{

const TMdSheet *cachedSheet(const QString &id)
{
    // Turns a missing sheet into an exception, so callers can dereference the result without a
    // null check.
    const TMdSheet *sheet = SessionServices()->AppCache()->GetMdSheet(id, false);
    if (!sheet)
        throw TMhRegError(1, 2, QStringLiteral("模块不存在[%1]").arg(id));
    return sheet;
}

bool sameId(const QString &a, const QString &b)
{
    // Ids that differ only in letter case name the same sheet.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A master row's value; empty when the list has no such column.
QString rowText(const TClientDataSet &ds, const QString &field)
{
    // The column is looked up first, so AsString is not asked for a column the list lacks.
    return field.isEmpty() || ds.FieldIndex(field) < 0 ? QString() : ds.AsString(field);
}

} // namespace

TChildRcQuery::TChildRcQuery(const TChildTabInfo &tab) : m_tab(tab), m_masked(tab.ChildMdId)
{
    m_master = cachedSheet(tab.MstMdId);
    m_child = cachedSheet(tab.ChildMdId);
    m_masterKeyField = m_master->RootNode.attribute(QStringLiteral("MdKeyFtName"));
    if (m_masterKeyField.isEmpty())
        m_masterKeyField = m_master->GetQuickQryName();
    // Types 0 and 2 link through the fixed column MstRcID, while type 1 takes its column names
    // from the relation row. Type 3 leaves both names empty because its links are rows of a
    // separate table, see BuildFilter.
    switch (tab.RltType) {
    case 0:
    case 2:
        m_linkField = QStringLiteral("MstRcID");
        break;
    case 1:
        m_linkField = tab.RltDtMappingFtName;
        m_linkValueField = tab.RltDtMappingValuesFtName;
        break;
    default:
        break;
    }
}

bool TChildRcQuery::IsDocumentTab() const
{
    return m_tab.RltType == 3 && sameId(m_tab.ChildMdId, DocSheetID);
}

QString TChildRcQuery::MasterIdOf(const TClientDataSet *master)
{
    // An open list with rows but no current one (RecNo below 1) counts as empty too, so the ID is
    // read only from a real row.
    if (!master || !master->Active() || master->IsEmpty() || master->RecNo() < 1)
        return NoMasterID;
    return master->AsString(QStringLiteral("ID"));
}

// The relation type decides whose rights govern the list and where the link is looked up: in a
// column of the child for types 0 to 2, in a joined link table for type 3. Masking comes last, so
// one call covers whichever filter was made.
std::unique_ptr<TRcFilter> TChildRcQuery::BuildFilter(const QString &masterId) const
{
    const QString table = m_child->GetDtName();
    const QString identifier = m_child->GetRcIdentifier();
    std::unique_ptr<TRcFilter> filter;
    switch (m_tab.RltType) {
    case 0:
    case 1: {
        bool ownDetail = false;
        // The flag only ever goes from false to true, so one matching detail node is enough
        // wherever it stands.
        for (QDomElement e = m_master->DetailMSNode.firstChildElement(); !e.isNull();
             e = e.nextSiblingElement())
            ownDetail = ownDetail || sameId(e.attribute(QStringLiteral("MdSheetID")), m_child->ID);
        // The master's own detail rows come with the master, so no rights of their own apply; another
        // sheet's detail rows are seen through the rights of their bill's module.
        if (ownDetail)
            filter = std::make_unique<TRcFilter>(m_child->ID, identifier, table, -1, false);
        else if (m_child->GetIsDetialObj())
            filter = std::make_unique<TRcFilter>(m_child->GetMstMsID(), identifier, table, -1, true);
        else
            filter = std::make_unique<TRcFilter>(m_child->ID, identifier, table, -1, true);
        // Covers both detail cases above; a child that is no detail sheet gets no order here.
        if (m_child->GetIsDetialObj())
            filter->OrderBys().Add(QStringLiteral("Serial"), otAsc);
        // Tests for containment, not equality, so a link column that holds the id within a longer
        // text matches as well.
        filter->Filters().AddStrItem(m_linkField, FilterOp::StrContains, masterId, FilterRel::And);
        break;
    }
    case 2:
        filter = std::make_unique<TRcFilter>(m_child->ID, identifier, table, -1, true);
        filter->Filters().AddStrItem(m_linkField, FilterOp::StrContains, masterId, FilterRel::And);
        break;
    case 3: {
        filter = std::make_unique<TRcFilter>(m_child->ID, identifier, table, -1, true);
        // For a child table T this joins T_MultiRlt, pairing the child's ID with MultiRcID. The
        // table name becomes part of the SQL name, hence RequireSqlName before the suffix is
        // added.
        TJoinFilterItem *join =
            filter->JoinFilters().Add(RequireSqlName(table) + QStringLiteral("_MultiRlt"),
                                      QStringLiteral("ID"), QStringLiteral("MultiRcID"), 0);
        // Both conditions are needed: the sheet id limits the link rows to this kind of master,
        // the record id to the one master row.
        join->Filters().AddStrItem(QStringLiteral("RltMdSheetID"), FilterOp::StrEqual, m_master->ID,
                                   FilterRel::And);
        join->Filters().AddStrItem(QStringLiteral("RltRcID"), FilterOp::StrEqual, masterId, FilterRel::And);
        break;
    }
    default:
        break;
    }
    // A type above 3 has made no filter, and the null pointer is returned as it is.
    if (filter)
        m_masked.Apply(*filter);
    return filter;
}

// Drops whatever the list held before. For a type above 3 only the table name is set. The master
// needs a current row, since otherwise MasterIdOf yields NoMasterID and that text would go in as
// the master's id; ChildActionState enables New only when the master has rows.
void TChildRcQuery::NewRecordValues(const TClientDataSet &master, TParameList &values) const
{
    values.Clear();
    values.SetName(m_child->GetDtName());
    if (m_tab.RltType > 3)
        return;
    const QString masterId = MasterIdOf(&master);
    // Here the customer, not the focused row, becomes the record's master. With row ID A and
    // CustomerID C, MstRCID gets C, while the mapping column filled further down still gets A.
    if (m_tab.RltType == 1 && sameId(m_master->ID, CustomerChildMasterID)) {
        const TMdSheet *customer = cachedSheet(CustomerSheetGuid);
        values.Add(QStringLiteral("MstRcMdSheetID"), CustomerSheetGuid);
        values.Add(QStringLiteral("MstRcMdSheetIDValues"), customer->GetCaption());
        values.Add(QStringLiteral("MstRCID"), rowText(master, QStringLiteral("CustomerID")));
        values.Add(QStringLiteral("MstRCIDValue"), rowText(master, QStringLiteral("CustomerIDValues")));
        values.Add(QStringLiteral("RcRltType"), 2);
    } else {
        values.Add(QStringLiteral("MstRcMdSheetID"), m_master->ID);
        values.Add(QStringLiteral("MstRcMdSheetIDValues"), m_master->GetCaption());
        values.Add(QStringLiteral("MstRCID"), masterId);
        values.Add(QStringLiteral("MstRCIDValue"), rowText(master, m_masterKeyField));
        // A type-0 record is linked by MstRcID like a type-2 one, so the editor writes that link.
        values.Add(QStringLiteral("RcRltType"), m_tab.RltType == 0 ? 2 : int(m_tab.RltType));
    }
    // Type 1 also fills its own pair of link columns, the one BuildFilter searches and its display
    // text. The text comes from the master column named by DBFieldName and is empty when the list
    // lacks that column.
    if (m_tab.RltType == 1) {
        values.Add(m_tab.RltDtMappingFtName, masterId);
        values.Add(m_tab.RltDtMappingValuesFtName, rowText(master, m_tab.DBFieldName));
    }
}

void TChildRcQuery::DeleteRecord(const QString &childId) const
{
    // Only one id is passed, so an empty result means that this record was not deleted.
    if (DeleteRecords(*m_child, {childId}, false).isEmpty())
        throw TMhRegError(302, 2, QStringLiteral("记录受保护或只读，不能删除"));
}

bool TChildRcQuery::Relate(const QString &childId, const QString &masterId) const
{
    // The child's pair goes first and the master's second; RemoveRelation has to keep the same
    // order to hit the same link.
    return InsertMultiRltRow(m_child->ID, childId, m_master->ID, masterId);
}

bool TChildRcQuery::RemoveRelation(const QString &childId, const QString &masterId) const
{
    return DeleteMultiRltRow(m_child->ID, childId, m_master->ID, masterId);
}

QString MasterBillSheetID(const TMdSheet &detailSheet)
{
    // The first match wins. Case is ignored, so a field written MstBillId is found by the
    // lower-case text.
    for (QDomElement e = detailSheet.RltTbsNode.firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("RltDtMappingFtName"))
                .compare(QStringLiteral("mstbillid"), Qt::CaseInsensitive) == 0)
            return e.attribute(QStringLiteral("MdSheetID"));
    }
    return QString();
}

int ChildPopupKind(quint8 rltType, bool documentTab)
{
    // Types 0 to 2 get the list menu whatever documentTab says; type 3 without it gives 0.
    if (rltType <= 2)
        return 1;
    return rltType == 3 && documentTab ? 2 : 0;
}

// Visibility and enabling are worked out separately, so a hidden action can still be reported as
// enabled. With type 3, right 13 and a master row, NewRlt is visible and enabled, while New is
// hidden but enabled too. Right must hold a callable for each action except Refresh and ShowBill,
// because calling an empty std::function throws.
TChildActionState ChildActionState(EChildAction action, const TChildActionInput &in)
{
    const bool right = [&] {
        switch (action) {
        case EChildAction::New:
            return in.Right(1);
        case EChildAction::Edit:
            return in.Right(2);
        case EChildAction::Delete:
            return in.Right(3);
        case EChildAction::PutDoc:
            return in.Right(6);
        case EChildAction::ExecDoc:
            return in.Right(8);
        case EChildAction::RltDoc:
            return in.Right(9);
        case EChildAction::DocPro:
            return in.Right(10);
        case EChildAction::SaveDoc:
            return in.Right(12);
        case EChildAction::NewRlt:
            return in.Right(13);
        case EChildAction::RemoveRlt:
            return in.Right(14);
        case EChildAction::Refresh:
        case EChildAction::ShowBill:
            return true;
        }
        return false;
    }();
    // Actions that add something need a master row to attach it to; those that work on existing
    // records need a selected child.
    const bool newEnabled = in.MasterHasRows;
    const bool editEnabled = in.SelectedRows > 0;
    TChildActionState s;
    switch (action) {
    case EChildAction::New:
    case EChildAction::Edit:
    case EChildAction::Delete:
        s.Visible = right && in.RltType != 3;
        break;
    case EChildAction::NewRlt:
    case EChildAction::RemoveRlt:
        s.Visible = right && in.RltType == 3;
        break;
    case EChildAction::PutDoc:
    case EChildAction::RltDoc:
    case EChildAction::ExecDoc:
    case EChildAction::DocPro:
    case EChildAction::SaveDoc:
        s.Visible = right && in.DocumentTab;
        break;
    case EChildAction::ShowBill:
        // Depends on the sheet alone; no right is asked for.
        s.Visible = in.DetailSheet;
        break;
    case EChildAction::Refresh:
        s.Visible = true;
        break;
    }
    switch (action) {
    case EChildAction::New:
    case EChildAction::NewRlt:
    case EChildAction::PutDoc:
    case EChildAction::RltDoc:
        s.Enabled = newEnabled;
        break;
    case EChildAction::Delete:
        // The focused row's flags block only Delete; Edit takes the default branch and stays
        // enabled on such a row.
        s.Enabled = editEnabled && !in.FocusedProtected && !in.FocusedReadOnly;
        break;
    case EChildAction::Refresh:
        s.Enabled = true;
        break;
    default:
        s.Enabled = editEnabled;
        break;
    }
    return s;
}
