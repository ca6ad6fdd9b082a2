/*
 * Shows the records that belong to one master record in a read-only grid and runs the actions on
 * them: edit, relate, delete, and the document ones. The constructor makes the grid, actions and
 * menus; Init then binds the page to one tab and must come before LoadRecords, which uses the
 * query object Init creates. LoadRecords turns the master's id into a filter and fills CDSChildRc,
 * which the grid displays through its model. Most actions take the focused row's ID, call the
 * query object or a form from the library, and end in reload when the list may have changed.
 */
#include "ufrmChildRcPage.h"

#include "IAppCache.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhGridView.h"
#include "business.h"
#include "formbank.h"
#include "mhDataSetModel.h"
#include "mhLoader.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "uChildRcQuery.h"
#include "uGridHd.h"
#include "uRcPageQuery.h"
#include "uShellRoutines.h"
#include "umhDocFiles.h"
#include "umhFilter.h"
#include "umhGlobalRoutines.h"
#include "umhInfo.h"

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace
{

const QString FormbankDll = QStringLiteral("formbank.dll");
const QString ViewFailed = QStringLiteral("查看指定文件失败，或指定文件不存在");

} // namespace

TfrmChildRcPage::TfrmChildRcPage(QWidget *owner) : QWidget(owner)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    gridTvChild = new TmhGridView(this);
    layout->addWidget(gridTvChild);
    dsRc = new TDataSetModel(&CDSChildRc, this);
    gridTvChild->SetDataModel(dsRc);
    gridTvChild->SetReadOnly(true);
    gridTvChild->SetMultiSelect(false);
    gridTvChild->Table()->verticalHeader()->setFixedWidth(27);

    // The slot is a member pointer, so one lambda serves all twelve actions. Each click goes
    // through RunShowingErrors, which is why the slots below have almost no error handling of
    // their own.
    auto make = [this](const QString &caption, void (TfrmChildRcPage::*slot)()) {
        auto *a = new QAction(caption, this);
        connect(a, &QAction::triggered, this,
                [this, slot] { RunShowingErrors(this, [&] { (this->*slot)(); }); });
        addAction(a);
        return a;
    };
    actNewRc = make(QStringLiteral("新建"), &TfrmChildRcPage::newRecord);
    actEditRC = make(QStringLiteral("编辑"), &TfrmChildRcPage::editRecord);
    actDeleteRc = make(QStringLiteral("删除"), &TfrmChildRcPage::deleteRecord);
    actRefashRc = make(QStringLiteral("刷新"), &TfrmChildRcPage::reload);
    actNewRltRc = make(QStringLiteral("关联"), &TfrmChildRcPage::relateRecord);
    actRemoveRltRc = make(QStringLiteral("移除关联"), &TfrmChildRcPage::removeRelation);
    actShowBill = make(QStringLiteral("查看单据"), &TfrmChildRcPage::showBill);
    actPutDoc = make(QStringLiteral("上传文档"), &TfrmChildRcPage::putDoc);
    actRltDoc = make(QStringLiteral("关联文档"), &TfrmChildRcPage::relateDoc);
    actExecDoc = make(QStringLiteral("查看文档"), &TfrmChildRcPage::execDoc);
    actDocPro = make(QStringLiteral("属性"), &TfrmChildRcPage::docProperties);
    actSaveDoc = make(QStringLiteral("另存为"), &TfrmChildRcPage::saveDoc);

    pmuRc = new QMenu(this);
    pmuRc->addActions({actNewRc, actEditRC, actDeleteRc, actShowBill});
    pmuRc->addSeparator();
    pmuRc->addActions({actNewRltRc, actRemoveRltRc, actRefashRc});
    pmuRc->addSeparator();
    // actRemoveRltRc sits in both menus as the same object, so its visibility and enabled state
    // are shared between them.
    pmDoc = new QMenu(this);
    pmDoc->addActions({actPutDoc, actRltDoc, actRemoveRltRc});
    pmDoc->addSeparator();
    pmDoc->addActions({actSaveDoc, actExecDoc, actDocPro});

    QTableView *table = gridTvChild->Table();
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint &pos) {
        // m_popup is null for a tab kind that has no menu, and a right click then does nothing.
        if (m_popup)
            m_popup->popup(table->viewport()->mapToGlobal(pos));
    });
    connect(table, &QAbstractItemView::doubleClicked, this,
            [this] { RunShowingErrors(this, [this] { gridDoubleClicked(); }); });
    // A Qt view gets a new selection model whenever a model is set on it, so this connection has
    // to come after SetDataModel above.
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
}

TfrmChildRcPage::~TfrmChildRcPage() = default;

void TfrmChildRcPage::Init(QWidget *recordPage, const QString &mstMdId, const QString &childMdId,
                           const QString &dbFieldName, const QString &rltDtMappingFtName,
                           const QString &rltDtMappingValuesFtName, quint8 rltType)
{
    m_recordPage = recordPage;
    TChildTabInfo tab;
    tab.MstMdId = mstMdId;
    tab.ChildMdId = childMdId;
    tab.DBFieldName = dbFieldName;
    tab.RltDtMappingFtName = rltDtMappingFtName;
    tab.RltDtMappingValuesFtName = rltDtMappingValuesFtName;
    tab.RltType = rltType;
    m_query = std::make_unique<TChildRcQuery>(tab);
    m_childModule = SessionServices()->ModuleXmlNd(childMdId);
    // A missing module leaves ok false, and so does an MdID that is absent or not a number. Both
    // end as -1, for which right() refuses every operation.
    bool ok = false;
    m_childMdId = m_childModule.isNull() ? -1 : m_childModule.attribute(QStringLiteral("MdID")).toInt(&ok);
    if (!ok)
        m_childMdId = -1;

    const std::shared_ptr<IAppCache> cache = SessionServices()->AppCache();
    cache->GetUserGridColFmt(childMdId, false, m_gridLayout);
    // The user's own column layout comes first; the general layout of the sheet is read only when
    // the user has none.
    if (m_gridLayout.documentElement().isNull())
        cache->GetGridColXml(childMdId, false, m_gridLayout);
    TGridHd::BuildColumnsEx(gridTvChild, &m_query->ChildSheet(), false, m_gridLayout);

    // The columns exist by now, so SetupGrid can put its own column in front of them.
    SetupPopup();
    SetupGrid();
    m_aggFilter = TGridHd::BuildAggregateFilter(gridTvChild, &m_query->ChildSheet());
    // The footer is visible only when there is at least one field to total. LoadRecords relies on
    // this: a visible footer tells it that m_aggFilter can be dereferenced.
    gridTvChild->SetFooterVisible(m_aggFilter && m_aggFilter->SelectFields().Count() > 0);

    QVariant cellHeight;
    GetSysSetValue(QStringLiteral("CellHeight"), cellHeight);
    if (cellHeight.toInt() == 1)
        gridTvChild->Table()->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

// Adds a narrow icon column for the Protected field and moves it to index 0. Only the value 1 has
// an image mapped to it.
void TfrmChildRcPage::SetupGrid()
{
    TmhGridColumn *protection = gridTvChild->CreateColumn(QStringLiteral("colProtected"));
    protection->SetFieldName(QStringLiteral("Protected"));
    protection->SetCaption(QStringLiteral("保护"));
    protection->SetWidth(30);
    protection->SetKind(TGridColKind::Image);
    protection->SetImageItems({{QStringLiteral("1"), style()->standardIcon(QStyle::SP_DialogNoButton)}});
    protection->SetIndex(0);
}

void TfrmChildRcPage::SetupPopup()
{
    // Kind 1 gets the record menu and kind 2 the document menu; any other kind leaves the page
    // without a popup.
    switch (ChildPopupKind(m_query->Tab().RltType, m_query->IsDocumentTab())) {
    case 1:
        m_popup = pmuRc;
        break;
    case 2:
        m_popup = pmDoc;
        break;
    default:
        m_popup = nullptr;
        break;
    }
    ApplyRights();
}

// The id test comes first, so bs_VerifyOpCtr is never asked about the -1 of an unknown module.
bool TfrmChildRcPage::right(int opCtr) const
{
    return m_childMdId >= 0 && bs_VerifyOpCtr(m_childMdId, opCtr);
}

// Maps each enum value to its action. ApplyRights and UpdateActions use the result without a null
// check, so a new EChildAction value needs a case here as well as an entry in AllActions.
QAction *TfrmChildRcPage::action(EChildAction a) const
{
    switch (a) {
    case EChildAction::New:
        return actNewRc;
    case EChildAction::Edit:
        return actEditRC;
    case EChildAction::Delete:
        return actDeleteRc;
    case EChildAction::Refresh:
        return actRefashRc;
    case EChildAction::NewRlt:
        return actNewRltRc;
    case EChildAction::RemoveRlt:
        return actRemoveRltRc;
    case EChildAction::ShowBill:
        return actShowBill;
    case EChildAction::PutDoc:
        return actPutDoc;
    case EChildAction::RltDoc:
        return actRltDoc;
    case EChildAction::ExecDoc:
        return actExecDoc;
    case EChildAction::DocPro:
        return actDocPro;
    case EChildAction::SaveDoc:
        return actSaveDoc;
    }
    return nullptr;
}

namespace
{

const EChildAction AllActions[] = {EChildAction::New,      EChildAction::Edit,   EChildAction::Delete,
                                   EChildAction::Refresh,  EChildAction::NewRlt, EChildAction::RemoveRlt,
                                   EChildAction::ShowBill, EChildAction::PutDoc, EChildAction::RltDoc,
                                   EChildAction::ExecDoc,  EChildAction::DocPro, EChildAction::SaveDoc};

} // namespace

// Decides visibility only, from the tab, the sheet and the user's rights. None of these depend on
// the focused row, so Init needs it just once, through SetupPopup; the row-dependent half is
// UpdateActions.
void TfrmChildRcPage::ApplyRights()
{
    TChildActionInput in;
    in.RltType = m_query->Tab().RltType;
    in.DocumentTab = m_query->IsDocumentTab();
    in.DetailSheet = m_query->ChildSheet().GetIsDetialObj();
    in.Right = [this](int op) { return right(op); };
    for (EChildAction a : AllActions)
        action(a)->setVisible(ChildActionState(a, in).Visible);
}

// Decides the enabled state only, and runs after each load and each change of the current cell.
// The grid can signal before Init has created m_query, hence the early return.
void TfrmChildRcPage::UpdateActions()
{
    if (!m_query)
        return;
    TChildActionInput in;
    in.RltType = m_query->Tab().RltType;
    in.DocumentTab = m_query->IsDocumentTab();
    in.DetailSheet = m_query->ChildSheet().GetIsDetialObj();
    // Rights have already decided visibility in ApplyRights, so they are all granted here and the
    // enabled state follows from the data alone.
    in.Right = [](int) { return true; };
    in.MasterHasRows = m_master && m_master->Active() && !m_master->IsEmpty();
    const int row = focusedRow();
    // Without a focused row the selection counts as empty, whatever the grid reports.
    in.SelectedRows = row < 0 ? 0 : int(gridTvChild->SelectedRows().size());
    // A field the dataset lacks gives an invalid QVariant, whose toInt is 0, so the row counts as
    // neither protected nor read-only.
    in.FocusedProtected = focusedValue(QStringLiteral("Protected")).toInt() != 0;
    in.FocusedReadOnly = focusedValue(QStringLiteral("RcReadOnly")).toInt() != 0;
    for (EChildAction a : AllActions)
        action(a)->setEnabled(ChildActionState(a, in).Enabled);
}

// Returns the grid's current row as a row number of CDSChildRc, or -1 when there is none. With 3
// records, rows 0 to 2 pass; the -1 of an invalid index and a row 3 left from a longer list both
// give -1.
int TfrmChildRcPage::focusedRow() const
{
    if (!CDSChildRc.Active() || CDSChildRc.IsEmpty())
        return -1;
    const int row = gridTvChild->Table()->currentIndex().row();
    return row >= 0 && row < CDSChildRc.RecordCount() ? row : -1;
}

// Gives an invalid QVariant when no row is focused, the dataset is closed or the field is unknown,
// so callers need no checks before asking.
QVariant TfrmChildRcPage::focusedValue(const QString &field) const
{
    const int row = focusedRow();
    const int index = CDSChildRc.Active() ? CDSChildRc.FieldIndex(field) : -1;
    return row < 0 || index < 0 ? QVariant() : CDSChildRc.RowValue(row, index);
}

QString TfrmChildRcPage::focusedText(const QString &field) const
{
    return TClientDataSet::ValueText(focusedValue(field));
}

QString TfrmChildRcPage::masterId() const
{
    return TChildRcQuery::MasterIdOf(m_master);
}

// Remembers the master, so reload queries again with the id it gives at that moment. The dataset
// therefore has to stay usable after this call, as UpdateActions and the actions read it too.
void TfrmChildRcPage::LoadRecords(TClientDataSet *master)
{
    m_master = master;
    m_childFilter = m_query->BuildFilter(masterId());
    // No filter means there is nothing to list for this master; closing the dataset keeps the
    // former master's children from staying on screen.
    if (!m_childFilter) {
        CDSChildRc.Close();
        UpdateActions();
        return;
    }
    if (gridTvChild->FooterVisible()) {
        // The totals over the same children, as the record page totals its list.
        TRcPageQuery totals(m_childFilter->MdSheetID(), m_childFilter->RcIdentifier(),
                            m_childFilter->DBTableName(), m_childFilter->Rule());
        totals.ApplyFilter(*m_childFilter);
        // SetAggFilter takes ownership of what it gets, so a copy is handed over and m_aggFilter
        // remains for the next load.
        auto agg = std::make_unique<TRcFilter>(m_aggFilter->DBTableName());
        agg->Assign(*m_aggFilter);
        totals.SetAggFilter(std::move(agg));
        m_aggData.SetData(TRcPageQuery::RunCountJob(totals.CountJob()).Totals);
        // Old totals are cleared first, so a column without a new total does not keep the previous
        // master's value.
        gridTvChild->GridModel()->ClearFooterValues();
        SetFooterSummaries(*gridTvChild->GridModel(), m_aggData);
    }
    QVariant data;
    bs_GetCDS(data, *m_childFilter, true);
    CDSChildRc.SetData(data);
    CDSChildRc.First();
    // Focusing the first row gives the actions a record to work on at once. An empty result sets
    // no current cell, so UpdateActions is also called directly below.
    if (!CDSChildRc.IsEmpty())
        gridTvChild->Table()->setCurrentIndex(gridTvChild->GridModel()->index(0, 0));
    UpdateActions();
}

void TfrmChildRcPage::reload()
{
    LoadRecords(m_master);
}

// Opens the record form for a sheet. An empty rcId is how newRecord asks for a new record, and
// values may be null when there is nothing to preset. The callers that reload do so only on a true
// result. The guard lives until the form has returned, so the handle is held throughout the call.
bool TfrmChildRcPage::modifyRecord(const QString &mdSheetId, const QString &rcId, TParameList *values)
{
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    const auto modify =
        RequireDllProcAs<TPfrmSmModifyFrmProc>(FormbankDll, QStringLiteral("Pfrm_SmModifyFrm"), handle);
    return modify(this, mdSheetId, rcId, values);
}

void TfrmChildRcPage::newRecord()
{
    // NewRecordValues takes the master by reference to preset the new record, so without one there
    // is nothing to start from.
    if (!m_master)
        return;
    TParameList values;
    m_query->NewRecordValues(*m_master, values);
    if (modifyRecord(m_query->ChildSheet().ID, QString(), &values))
        reload();
}

void TfrmChildRcPage::editRecord()
{
    const QString id = focusedText(QStringLiteral("ID"));
    if (id.isEmpty())
        return;
    TParameList values;
    values.Add(QStringLiteral("RcRltType"), int(m_query->Tab().RltType));
    if (modifyRecord(m_query->ChildSheet().ID, id, &values))
        reload();
}

void TfrmChildRcPage::deleteRecord()
{
    // An empty ID covers both no focused row and a row without an ID; it is tested before the
    // question, so the user is not asked about nothing.
    const QString id = focusedText(QStringLiteral("ID"));
    if (id.isEmpty() || ShowMsgBox(this, QStringLiteral("您确定要删除选中的记录吗"), mkInfo,
                                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // A TMhRegError is reported with its own message and the list is still reloaded. Any other
    // exception leaves the method before the reload.
    try {
        m_query->DeleteRecord(id);
    } catch (const TMhRegError &e) {
        ShowMsgBox(this, QStringLiteral("所选记录删除失败！\n") + e.Message(), mkInfo);
    }
    reload();
}

void TfrmChildRcPage::relateRecord()
{
    QString ids, values;
    // Cancelling and confirming without a choice are treated alike: nothing is related and the
    // list stays as it is.
    if (!SelectRelatedRecords(m_query->ChildSheet().ID, QString(), ids, nullptr, false, values) ||
        ids.isEmpty())
        return;
    m_query->Relate(ids, masterId());
    reload();
}

void TfrmChildRcPage::removeRelation()
{
    const QString id = focusedText(QStringLiteral("ID"));
    if (id.isEmpty() || ShowMsgBox(this, QStringLiteral("您确定要移除关联吗"), mkInfo,
                                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // The list is queried again only if a relation was in fact removed.
    if (m_query->RemoveRelation(id, masterId()))
        reload();
}

// Opens the master bill that the focused row belongs to, not the row itself. Both the bill's sheet
// and the row's MstBillId are needed; if either is empty, nothing opens.
void TfrmChildRcPage::showBill()
{
    const QString sheet = MasterBillSheetID(m_query->ChildSheet());
    const QString bill = focusedText(QStringLiteral("MstBillId"));
    if (!sheet.isEmpty() && !bill.isEmpty())
        modifyRecord(sheet, bill, nullptr);
}

void TfrmChildRcPage::putDoc()
{
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    const auto put =
        RequireDllProcAs<TPfrmSmPutDocProc>(FormbankDll, QStringLiteral("Pfrm_SmPutDoc"), handle);
    if (put(this, m_query->ChildSheet(), m_query->MasterSheet().ID, masterId(), QString(), QString(), 2))
        reload();
}

void TfrmChildRcPage::relateDoc()
{
    QString docId;
    {
        void *handle = nullptr;
        const TDllHandleGuard guard(handle);
        const auto select =
            RequireDllProcAs<TPfrmSmSelDocProc>(FormbankDll, QStringLiteral("Pfrm_SmSelDoc"), handle);
        select(docId, this);
    }
    // An empty docId means no document was chosen.
    if (docId.isEmpty())
        return;
    m_query->Relate(docId, masterId());
    reload();
}

void TfrmChildRcPage::execDoc()
{
    const QString id = focusedText(QStringLiteral("ID"));
    if (id.isEmpty())
        return;
    if (!ViewDocument(id, focusedText(QStringLiteral("FileName"))))
        ShowMsgBox(this, ViewFailed, mkInfo);
}

void TfrmChildRcPage::saveDoc()
{
    const QString id = focusedText(QStringLiteral("ID"));
    if (id.isEmpty())
        return;
    QFileDialog dlgSaveDoc(this, actSaveDoc->text());
    dlgSaveDoc.setAcceptMode(QFileDialog::AcceptSave);
    dlgSaveDoc.setOption(QFileDialog::DontUseNativeDialog);
    const QString name = focusedText(QStringLiteral("FileName"));
    // A stored name is proposed only when it is a plain file name.
    if (IsPlainFileName(name))
        dlgSaveDoc.selectFile(name);
    // The dialog only picks the target path; the document is fetched after it is accepted, so
    // cancelling transfers nothing.
    if (ExecModal(&dlgSaveDoc) != QDialog::Accepted || dlgSaveDoc.selectedFiles().isEmpty())
        return;
    if (!FetchDocument(id, dlgSaveDoc.selectedFiles().constFirst(), true))
        ShowMsgBox(this, ViewFailed, mkInfo);
}

// Opens the document's record in the same form as editRecord, but passes no values and ignores the
// result, so the list is not reloaded afterwards.
void TfrmChildRcPage::docProperties()
{
    const QString id = focusedText(QStringLiteral("ID"));
    if (!id.isEmpty())
        modifyRecord(m_query->ChildSheet().ID, id, nullptr);
}

// Relation type 3 opens the document properties, any other type the edit form. Checking visible
// and enabled holds a double click to the same rights and row state as the menu.
void TfrmChildRcPage::gridDoubleClicked()
{
    QAction *target = m_query->Tab().RltType == 3 ? actDocPro : actEditRC;
    if (target->isVisible() && target->isEnabled())
        target->trigger();
}
