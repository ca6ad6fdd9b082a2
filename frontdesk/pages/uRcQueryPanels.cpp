/*
 * Three side panels that narrow the list of a record page by saved searches, by a tree grouped on
 * chosen fields, or by record groups. Each builds a TRcFilter and hands it to m_context.Apply,
 * which gets a pointer valid during the call only. In the classification panel, ticks or a saved
 * entry set the fields of the group bar, and the bar's change signal rebuilds the tree. In the
 * group panel m_tree holds the data: items carry only a group ID, changes go to m_tree, and
 * ShowTree then builds the items anew.
 */
#include "uRcQueryPanels.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TRcGroupBox.h"
#include "TRcSortTree.h"
#include "URcGroupHd.h"
#include "business.h"
#include "formbank.h"
#include "mhLoader.h"
#include "mhMsgBox.h"
#include "uMaskedFields.h"
#include "uRcGroups.h"
#include "uSavedQueries.h"
#include "uSavedSearches.h"
#include "ufrmRcPage.h"
#include "umhGlobalRoutines.h"
#include "umhInfo.h"

#include <QApplication>
#include <QDomDocument>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Hidden data on the first column of an item. IdRole holds the ID of the query or group, and
// TextRole the field list of a saved classification.
constexpr int IdRole = Qt::UserRole + 1;
constexpr int TextRole = Qt::UserRole + 2;
// Private formats that tell a dragged group from dragged records. dropEvent chooses its action by
// them.
const QString GroupMime = QStringLiteral("application/x-mh-rcgroup");
const QString RecordsMime = QStringLiteral("application/x-mh-rcids");

QTreeWidget *listOf(QWidget *owner, const char *name, int second)
{
    auto *list = new QTreeWidget(owner);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("描述")});
    list->setColumnWidth(0, 120);
    list->setColumnWidth(1, second);
    // Without this policy Qt does not emit customContextMenuRequested, and the popups of the
    // panels would not open.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

// A current item can be deselected, for instance by Ctrl+click, so both states are tested. An
// empty result means nothing is selected, and the popups disable their entries by it.
QString selectedId(const QTreeWidget *list)
{
    const QTreeWidgetItem *item = list->currentItem();
    return item && item->isSelected() ? item->data(0, IdRole).toString() : QString();
}

QAction *entry(QMenu *menu, const QString &caption, bool enabled, const std::function<void()> &work,
               QWidget *errors)
{
    QAction *a = menu->addAction(caption);
    a->setEnabled(enabled);
    // The work is copied into the connection and runs long after this function has returned, so
    // callers must capture locals by value. The errors widget is also the context object: once it
    // is destroyed, the work is no longer called.
    QObject::connect(a, &QAction::triggered, errors, [errors, work] { RunShowingErrors(errors, work); });
    return a;
}

} // namespace

// ---- saved searches

TSearchPanel::TSearchPanel(QWidget *owner, TRcPanelContext context)
    : QWidget(owner), lstSearch(listOf(this, "lstSearch", 120)), pmSearch(new QMenu(this)),
      dxbrpmnSearch(new QMenu(this)), m_context(std::move(context))
{
    pmSearch->setObjectName(QStringLiteral("pmSearch"));
    dxbrpmnSearch->setObjectName(QStringLiteral("dxbrpmnSearch"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lstSearch);
    connect(lstSearch, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        RunShowingErrors(this, [&] { RunSearch(item->data(0, IdRole).toString()); });
    });
    connect(lstSearch, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) { showPopup(at); });
    // The drop-down is filled when it is about to open, so its queries are not read before
    // somebody uses it.
    connect(dxbrpmnSearch, &QMenu::aboutToShow, this, [this] { RunShowingErrors(this, [this] { fillDropDown(); }); });
}

void TSearchPanel::Fill()
{
    // Always reads the searches again. The drop-down keeps its own copy under m_dropDownLoaded and
    // is not touched here.
    lstSearch->clear();
    for (const TSavedQuery &q : VisibleSavedQueries(ESavedQueryKind::Search, m_context.MdSheetID)) {
        auto *item = new QTreeWidgetItem(lstSearch, {q.Name, q.Remark});
        item->setData(0, IdRole, q.ID);
    }
    Loaded = true;
}

void TSearchPanel::fillDropDown()
{
    // Read once, then kept until editing or deleting a search clears the flag.
    if (m_dropDownLoaded)
        return;
    dxbrpmnSearch->clear();
    for (const TSavedQuery &q : VisibleSavedQueries(ESavedQueryKind::Search, m_context.MdSheetID))
        entry(dxbrpmnSearch, q.Name, true, [this, id = q.ID] { RunSearch(id); }, this);
    m_dropDownLoaded = true;
}

void TSearchPanel::RunSearch(const QString &id)
{
    // The filter is owned here and freed on return, after Apply has finished with it.
    const std::unique_ptr<TRcFilter> filter =
        SavedSearchFilter(id, m_context.MdSheetID, m_context.RcIdentifier, m_context.TableName);
    m_context.Apply(filter.get());
}

// An empty ID stands for a new search. The library guard ends with the inner block, before the
// lists are read again.
void TSearchPanel::editSearch(const QString &id)
{
    bool saved = false;
    {
        void *handle = nullptr;
        const auto edit = RequireDllProcAs<TPfrmSmAdvSearchProc>("formbank.dll", "Pfrm_SmAdvSearch", handle);
        const TDllHandleGuard guard(handle);
        saved = edit(this, m_context.MdSheetID, RunFilterOnCurrentPage, id);
    }
    if (!saved)
        return;
    // A saved search makes both the list and the drop-down stale. The list is refilled at once
    // only while the panel is visible; otherwise Loaded stays false and the old items remain until
    // the next Fill.
    Loaded = false;
    m_dropDownLoaded = false;
    if (isVisible())
        Fill();
}

void TSearchPanel::showPopup(const QPoint &at)
{
    pmSearch->clear();
    // popup returns at once and the entries run later, so they hold a copy of the ID that was
    // selected when the menu opened.
    const QString id = selectedId(lstSearch);
    const bool selected = !id.isEmpty();
    entry(pmSearch, QStringLiteral("新建查询"), true, [this] { editSearch(QString()); }, this);
    entry(pmSearch, QStringLiteral("编辑查询"), selected, [this, id] { editSearch(id); }, this);
    entry(pmSearch, QStringLiteral("删除"), selected, [this, id] {
        // Only a successful delete refills the list and drops the cached drop-down; otherwise both
        // stay as they are.
        if (DeleteSavedQuery(ESavedQueryKind::Search, id)) {
            m_dropDownLoaded = false;
            Fill();
        }
    }, this);
    entry(pmSearch, QStringLiteral("发送到桌面快捷方式"), selected, [this, id] {
        AddSavedSearchToDesk(m_context.MdID, m_context.MdSheetID, lstSearch->currentItem()->text(0), id);
    }, this);
    entry(pmSearch, QStringLiteral("刷新"), true, [this] { Fill(); }, this);
    // For a scrolling view the requested position is in viewport coordinates, so it is the
    // viewport that maps it to the screen.
    pmSearch->popup(lstSearch->viewport()->mapToGlobal(at));
}

// ---- classification

TSortPanel::TSortPanel(QWidget *owner, TRcPanelContext context)
    : QWidget(owner), cxpdtSort(new QToolButton(this)), chklstSort(new QMenu(this)), rcgrpbx1(new TRcGroupBox(this)),
      tvSort(new TRcSortTree(this, SortNodeText)), lstSort(listOf(this, "lstSort", 180)), pmSearch(new QMenu(this)),
      m_context(std::move(context))
{
    cxpdtSort->setObjectName(QStringLiteral("cxpdtSort"));
    chklstSort->setObjectName(QStringLiteral("chklstSort"));
    tvSort->setObjectName(QStringLiteral("tvSort"));
    pmSearch->setObjectName(QStringLiteral("pmSearch"));
    cxpdtSort->setText(QStringLiteral("请选择分类字段"));
    cxpdtSort->setPopupMode(QToolButton::InstantPopup);
    cxpdtSort->setMenu(chklstSort);
    cxpdtSort->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tvSort->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxpdtSort);
    layout->addWidget(rcgrpbx1);
    layout->addWidget(tvSort, 2);
    layout->addWidget(lstSort, 1);
    // The ticks are evaluated when the menu hides, not on each toggle.
    connect(chklstSort, &QMenu::aboutToHide, this, [this] { RunShowingErrors(this, [this] { ApplyTicks(); }); });
    // This signal is what rebuilds the tree. ApplyTicks and UseSaved only hand fields to the bar
    // and do not call buildTree themselves.
    connect(rcgrpbx1, &TRcGroupBox::OnGroupsChange, this, [this] { RunShowingErrors(this, [this] { buildTree(); }); });
    connect(rcgrpbx1, &TRcGroupBox::OnRemoveField, this, [this](const QString &name) {
        for (QAction *a : chklstSort->actions())
            if (a->data().toString() == name)
                a->setChecked(false);
    });
    connect(tvSort, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *node) { RunShowingErrors(this, [&] { ExpandNode(node); }); });
    connect(tvSort, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *node) { RunShowingErrors(this, [&] { RunNode(node); }); });
    connect(lstSort, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        RunShowingErrors(this, [&] { UseSaved(item->data(0, TextRole).toString()); });
    });
    connect(lstSort, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { showPopup(lstSort, at); });
    connect(tvSort, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) { showPopup(tvSort, at); });
}

TSortPanel::~TSortPanel()
{
    // The nodes point into the groups; the bar's last change must not rebuild them.
    disconnect(rcgrpbx1, nullptr, this, nullptr);
}

void TSortPanel::fillFields()
{
    QDomDocument columns;
    SessionServices()->AppCache()->GetGridColXml(m_context.MdSheetID, false, columns);
    m_fields = GroupFieldsOf(RequireMdSheet(m_context.MdSheetID), columns,
                             TMaskedFields(m_context.MdSheetID).Ungroupable());
    // One action is added per entry of m_fields, in the same order. ApplyTicks, UseSaved and
    // showTicks pair the two by index, so nothing else may be put into this menu and neither list
    // may be sorted alone.
    chklstSort->clear();
    for (const TGroupFieldInfo &f : m_fields) {
        QAction *a = chklstSort->addAction(f.Caption);
        a->setCheckable(true);
        a->setData(f.FieldName);
    }
    m_fieldsLoaded = true;
}

void TSortPanel::Fill()
{
    // The fields are loaded once per panel, whereas the saved classifications are read again on
    // each call.
    if (!m_fieldsLoaded)
        fillFields();
    lstSort->clear();
    for (const TSavedQuery &q : VisibleSavedQueries(ESavedQueryKind::Sort, m_context.MdSheetID)) {
        auto *item = new QTreeWidgetItem(lstSort, {q.Name, q.Remark});
        item->setData(0, IdRole, q.ID);
        item->setData(0, TextRole, q.FtSortSpStr);
    }
    Loaded = true;
}

// The chosen fields follow the order of the menu, not the order of ticking: with A, B and C in the
// menu, ticking C and then A gives A, C.
void TSortPanel::ApplyTicks()
{
    QList<TGroupFieldInfo> chosen;
    const QList<QAction *> ticks = chklstSort->actions();
    for (int i = 0; i < ticks.size() && i < m_fields.size(); ++i)
        if (ticks.at(i)->isChecked())
            chosen << m_fields.at(i);
    showTicks();
    rcgrpbx1->SetGroupFields(chosen);
}

void TSortPanel::UseSaved(const QString &ftSortSpStr)
{
    // A saved entry without field names leaves the current classification alone.
    const QStringList names = SplitGroupFieldNames(ftSortSpStr);
    if (names.isEmpty())
        return;
    if (!m_fieldsLoaded)
        fillFields();
    // The ticks only mirror the saved fields here. What the bar gets is resolved from the names,
    // not read back from the ticks, and a name missing from m_fields simply ticks nothing.
    const QList<QAction *> ticks = chklstSort->actions();
    for (int i = 0; i < ticks.size() && i < m_fields.size(); ++i)
        ticks.at(i)->setChecked(names.contains(m_fields.at(i).FieldName));
    showTicks();
    rcgrpbx1->SetGroupFields(GroupFieldsNamed(m_fields, names));
}

void TSortPanel::showTicks()
{
    // Each caption is followed by a semicolon, the last one too, so ticking A and C shows "A;C;".
    // With no tick the prompt comes back.
    QString text;
    const QList<QAction *> ticks = chklstSort->actions();
    for (int i = 0; i < ticks.size() && i < m_fields.size(); ++i)
        if (ticks.at(i)->isChecked())
            text += m_fields.at(i).Caption + QLatin1Char(';');
    cxpdtSort->setText(text.isEmpty() ? QStringLiteral("请选择分类字段") : text);
}

void TSortPanel::ClearFields()
{
    for (QAction *a : chklstSort->actions())
        a->setChecked(false);
    // With every tick gone this restores the prompt and passes an empty field list to the bar.
    ApplyTicks();
}

void TSortPanel::buildTree()
{
    // The tree takes over the new group object. The count callback holds a copy of RuleFlag
    // instead of the panel, so it stays usable whenever the tree calls it.
    tvSort->ShowGroups(std::make_unique<TRcGroups>(m_context.MdSheetID, rcgrpbx1->FieldNames(), m_context.TableName,
                                                   m_context.RcIdentifier),
                       [rule = m_context.RuleFlag](TRcGroups &groups) { TRcGroupHd::LoadRcGroupCounts(groups, rule); });
}

// Answers a single click: the bar marks the level of the node and the tree opens it. Items without
// a group behind them are ignored.
void TSortPanel::ExpandNode(QTreeWidgetItem *node)
{
    if (!TRcSortTree::GroupOf(node))
        return;
    rcgrpbx1->SetActiveIndex(TRcSortTree::LevelOf(node));
    tvSort->Open(node);
}

void TSortPanel::RunNode(QTreeWidgetItem *node)
{
    const TRcGroupItem *group = TRcSortTree::GroupOf(node);
    if (!group)
        return;
    // Starts from a filter that has only the identity of the sheet and table; LoadFilters then
    // adds the conditions of the clicked group. Being a local object, it ends with this call.
    TRcFilter filter(m_context.MdSheetID, m_context.RcIdentifier, m_context.TableName, -1, false);
    TRcGroupHd::LoadFilters(filter.Filters(), *group);
    m_context.Apply(&filter);
    rcgrpbx1->SetActiveIndex(TRcSortTree::LevelOf(node));
}

void TSortPanel::editSort(const QString &id)
{
    {
        void *handle = nullptr;
        const auto edit = RequireDllProcAs<TPfrmSmSortSearchProc>("formbank.dll", "Pfrm_SmSortSearch", handle);
        const TDllHandleGuard guard(handle);
        // The result is not looked at, so the list is read again even when the dialog was
        // cancelled. editSearch refills only after a save.
        edit(this, m_context.MdSheetID, RunFilterOnCurrentPage, id, m_context.RuleFlag ? 1 : 0);
    }
    Fill();
}

// Serves both widgets. "刷新" reads the saved entries again on the list but rebuilds the groups on
// the tree, and only the list offers edit and delete, since only its items carry a saved ID.
void TSortPanel::showPopup(QTreeWidget *on, const QPoint &at)
{
    pmSearch->clear();
    entry(pmSearch, QStringLiteral("新增分类"), true, [this] { editSort(QString()); }, this);
    if (on == lstSort) {
        const QString id = selectedId(lstSort);
        entry(pmSearch, QStringLiteral("编辑分类"), !id.isEmpty(), [this, id] { editSort(id); }, this);
        entry(pmSearch, QStringLiteral("删除"), !id.isEmpty(), [this, id] {
            if (DeleteSavedQuery(ESavedQueryKind::Sort, id))
                Fill();
        }, this);
        entry(pmSearch, QStringLiteral("刷新"), true, [this] { Fill(); }, this);
    } else {
        entry(pmSearch, QStringLiteral("清除分类"), true, [this] { ClearFields(); }, this);
        entry(pmSearch, QStringLiteral("刷新"), true, [this] { buildTree(); }, this);
    }
    pmSearch->popup(on->viewport()->mapToGlobal(at));
}

// ---- record groups

TGroupPanel::TGroupPanel(QWidget *owner, TRcPanelContext context, QAbstractItemView *grid,
                         std::function<QStringList()> selectedIds)
    : QTreeWidget(owner), pmSearch(new QMenu(this)), m_context(std::move(context)), m_grid(grid),
      m_selectedIds(std::move(selectedIds)),
      m_tree(std::make_unique<TRcGroupTree>(m_context.MdSheetID, m_context.RcIdentifier, m_context.TableName,
                                            [mdId = m_context.MdID] { return bs_VerifyOpCtr(mdId, 20); }))
{
    // The initialiser of m_tree reads m_context, because the parameter has already been moved
    // from. The class must therefore declare m_context before m_tree, as members are initialised
    // in declaration order.
    setObjectName(QStringLiteral("tvGroup"));
    pmSearch->setObjectName(QStringLiteral("pmSearch"));
    setHeaderHidden(true);
    setAcceptDrops(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse events of an item view arrive at its viewport, so the filter is installed there and
    // not on the grid itself. The panel also works without a grid.
    if (m_grid)
        m_grid->viewport()->installEventFilter(this);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        RunShowingErrors(this, [this] { BuildPopup(); });
        pmSearch->popup(viewport()->mapToGlobal(at));
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (TRcGroupNode *node = NodeOf(item))
            RunShowingErrors(this, [&] { RunGroup(*node); });
    });
    connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // Only an editor opened by StartRename is handled. The flag is cleared before
                // anything else runs, so the rebuild below cannot be taken for a second rename.
                if (!m_renaming)
                    return;
                m_renaming = false;
                setEditTriggers(QAbstractItemView::NoEditTriggers);
                QTreeWidgetItem *item = currentItem();
                // This hint means that editing was cancelled with Escape. StartRename has replaced
                // the shown text by the bare caption, so the tree has to be drawn again even
                // though nothing changed. Every other way of closing counts as a new name.
                if (hint == QAbstractItemDelegate::RevertModelCache)
                    ShowTree();
                else
                    RunShowingErrors(this, [&] { renameDone(item); });
            });
}

TGroupPanel::~TGroupPanel()
{
    // Taken off before the members are destroyed, so that no grid event reaches eventFilter during
    // teardown.
    if (m_grid)
        m_grid->viewport()->removeEventFilter(this);
}

void TGroupPanel::Load()
{
    m_tree->Load();
    ShowTree();
    Loaded = true;
}

void TGroupPanel::addNodes(QTreeWidgetItem *parent, const TRcGroupNode &node)
{
    // Copies the text and ID of each child and then descends into its own children, so the items
    // mirror the whole branch.
    for (const auto &child : node.Children) {
        auto *item = parent ? new QTreeWidgetItem(parent, {child->Text()}) : new QTreeWidgetItem(this, {child->Text()});
        item->setData(0, IdRole, child->Info.ID);
        addNodes(item, *child);
    }
}

void TGroupPanel::ShowTree()
{
    // The ID is copied first because clear deletes all items. Any item pointer kept from before
    // this call is invalid afterwards and has to be found again with ItemOf.
    const QString selected = currentItem() ? currentItem()->data(0, IdRole).toString() : QString();
    clear();
    for (const auto &root : m_tree->Roots()) {
        auto *item = new QTreeWidgetItem(this, {root->Text()});
        item->setData(0, IdRole, root->Info.ID);
        addNodes(item, *root);
    }
    expandAll();
    // A group that no longer exists is not found, and the tree is then left without restoring a
    // current item.
    if (QTreeWidgetItem *item = ItemOf(selected))
        setCurrentItem(item);
}

TRcGroupNode *TGroupPanel::NodeOf(const QTreeWidgetItem *item) const
{
    // No item gives no node. Callers rely on this to pass an empty drop area or a missing
    // selection on as null.
    return item ? m_tree->Find(item->data(0, IdRole).toString()) : nullptr;
}

QTreeWidgetItem *TGroupPanel::ItemOf(const QString &groupId) const
{
    if (groupId.isEmpty())
        return nullptr;
    // Walks all items until the ID matches. The iterator wants a non-const tree, hence the cast;
    // nothing is changed through it.
    for (QTreeWidgetItemIterator it(const_cast<TGroupPanel *>(this)); *it; ++it)
        if ((*it)->data(0, IdRole).toString() == groupId)
            return *it;
    return nullptr;
}

void TGroupPanel::BuildPopup()
{
    pmSearch->clear();
    const bool selected = currentItem() && currentItem()->isSelected();
    // Creating, renaming and deleting groups are left out of the menu without the edit right,
    // while refresh and new member are offered regardless.
    if (m_tree->CanEdit()) {
        entry(pmSearch, QStringLiteral("新建分组"), true, [this] { NewGroup(); }, this);
        entry(pmSearch, QStringLiteral("重命名"), selected, [this] { StartRename(); }, this);
        entry(pmSearch, QStringLiteral("删除"), selected, [this] { DeleteGroup(); }, this);
    }
    entry(pmSearch, QStringLiteral("刷新"), true, [this] {
        // Counting comes first, because ShowTree copies the texts of the nodes into the items.
        m_tree->Count();
        ShowTree();
    }, this);
    pmSearch->addSeparator();
    entry(pmSearch, QStringLiteral("新建组成员"), selected, [this] { NewMember(); }, this);
}

void TGroupPanel::RunGroup(const TRcGroupNode &group)
{
    const std::unique_ptr<TRcFilter> filter = m_tree->GroupFilter(group);
    m_context.Apply(filter.get());
}

void TGroupPanel::NewGroup()
{
    // Without a selected item AddGroup receives null instead of a parent node. The current item
    // alone is not enough, as it may be deselected.
    QTreeWidgetItem *item = currentItem() && currentItem()->isSelected() ? currentItem() : nullptr;
    const TRcGroupNode *added = m_tree->AddGroup(NodeOf(item));
    ShowTree();
    // The item is looked up by ID only after ShowTree, since that call has replaced all items.
    setCurrentItem(ItemOf(added->Info.ID));
}

void TGroupPanel::StartRename()
{
    QTreeWidgetItem *item = currentItem();
    const TRcGroupNode *node = NodeOf(item);
    if (!node || !m_tree->CanEdit())
        return;
    // The item normally shows Text(), which need not equal the caption. Editing starts from the
    // bare caption so that nothing else ends up in the stored name.
    item->setText(0, node->Info.Caption);
    // Set before the editor opens: the closeEditor handler acts only when it is set, and
    // mouseMoveEvent starts no drag while it is.
    m_renaming = true;
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    editItem(item);
}

void TGroupPanel::renameDone(QTreeWidgetItem *item)
{
    TRcGroupNode *node = NodeOf(item);
    if (!node)
        return;
    // Read before the rebuild, which deletes the item. Surrounding blanks are dropped, so " A "
    // for a group called "A" counts as unchanged and is not stored; neither is an empty name.
    const QString caption = item->text(0).trimmed();
    // The tree shows its groups again also when the new name was not stored.
    const auto shown = qScopeGuard([this] { ShowTree(); });
    if (!caption.isEmpty() && caption != node->Info.Caption)
        m_tree->Rename(node, caption);
}

void TGroupPanel::DeleteGroup()
{
    if (TRcGroupNode *node = NodeOf(currentItem())) {
        // The node must not be used after this. Load then reads the groups again instead of only
        // redrawing the items.
        m_tree->Remove(node);
        Load();
    }
}

void TGroupPanel::NewMember()
{
    const TRcGroupNode *node = NodeOf(currentItem());
    if (!node)
        return;
    // Copied because the recount and redraw come before the group is needed again; it is then
    // looked up afresh by this ID.
    const QString groupId = node->Info.ID;
    TParameList values(m_context.TableName);
    values.Add(QStringLiteral("RcRltType"), 2);
    values.Add(QStringLiteral("#!RcGroupID!#"), groupId);
    bool saved = false;
    {
        void *handle = nullptr;
        const auto modify = RequireDllProcAs<TPfrmSmModifyFrmProc>("formbank.dll", "Pfrm_SmModifyFrm", handle);
        const TDllHandleGuard guard(handle);
        // An empty record ID together with preset values opens the form for a new record that
        // already carries the group. The values are a local object and have to outlive this call.
        saved = modify(this, m_context.MdSheetID, QString(), &values);
    }
    if (!saved)
        return;
    m_tree->Count();
    ShowTree();
    if (const TRcGroupNode *group = m_tree->Find(groupId))
        RunGroup(*group);
}

void TGroupPanel::DropGroup(const QString &groupId, QTreeWidgetItem *target)
{
    // An ID that this tree does not know is ignored.
    TRcGroupNode *node = m_tree->Find(groupId);
    if (!node)
        return;
    // A drop on empty space has no target item, so Move receives null as the new parent.
    m_tree->Move(node, NodeOf(target));
    m_tree->Count();
    ShowTree();
}

void TGroupPanel::DropRecords(const QStringList &ids, QTreeWidgetItem *target)
{
    const TRcGroupNode *group = NodeOf(target);
    // Records need a group to go into, so a drop on empty space does nothing here, unlike in
    // DropGroup.
    if (!group || ids.isEmpty())
        return;
    m_tree->AddRecords(ids, *group);
    ShowTree();
}

namespace
{

void acceptGroupDrags(QDragMoveEvent *event)
{
    // Dragged data in neither private format is refused.
    if (event->mimeData()->hasFormat(GroupMime) || event->mimeData()->hasFormat(RecordsMime))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace

void TGroupPanel::dragEnterEvent(QDragEnterEvent *event)
{
    acceptGroupDrags(event);
}

void TGroupPanel::dragMoveEvent(QDragMoveEvent *event)
{
    // The tree accepts every drag and opens the group under the cursor.
    if (QTreeWidgetItem *under = itemAt(event->position().toPoint()))
        under->setExpanded(true);
    acceptGroupDrags(event);
}

void TGroupPanel::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    const QMimeData *data = event->mimeData();
    // data gives an empty array for a format that is not present, so the non-empty one shows what
    // was dropped. The base class is not called: Qt must not move items itself, since the tree is
    // rebuilt from m_tree.
    const QByteArray group = data->data(GroupMime);
    const QByteArray records = data->data(RecordsMime);
    event->acceptProposedAction();
    RunShowingErrors(this, [&] {
        if (!group.isEmpty())
            DropGroup(QString::fromUtf8(group), target);
        else if (!records.isEmpty())
            DropRecords(QString::fromUtf8(records).split(QLatin1Char('\n'), Qt::SkipEmptyParts), target);
    });
}

void TGroupPanel::mousePressEvent(QMouseEvent *event)
{
    // Start point for the drag distance. The grid's presses use the same field in their own
    // viewport coordinates; that works because each press overwrites it before its moves are
    // measured.
    m_pressAt = event->position().toPoint();
    QTreeWidget::mousePressEvent(event);
}

void TGroupPanel::mouseMoveEvent(QMouseEvent *event)
{
    QTreeWidgetItem *item = currentItem();
    // The base class handles the move until the left button has dragged a current item far enough.
    // The distance is the sum of both axes: 3 across and 4 down make 7, which is still below Qt's
    // default of 10.
    if (!(event->buttons() & Qt::LeftButton) || !item || m_renaming ||
        (event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setData(GroupMime, item->data(0, IdRole).toString().toUtf8());
    drag->setMimeData(data);
    // exec returns only when the drag is over. A drop on this same tree runs meanwhile and
    // rebuilds it, so item must not be touched afterwards.
    drag->exec(Qt::MoveAction);
}

bool TGroupPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Selected grid rows are dragged onto a group. Only mouse events look at the grid: other events also
    // come while the grid is being destroyed, when it is no longer an item view.
    const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove;
    if (mouse && m_grid && watched == m_grid->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Only a press on a row already selected drags; elsewhere the press selects as usual.
            m_pressAt = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QModelIndex under = m_grid->indexAt(m_pressAt);
            // Remembers whether this press may become a drag; the later move events only look at
            // the flag.
            m_dragRows = under.isValid() && m_grid->selectionModel()->isSelected(under);
        }
        if (event->type() == QEvent::MouseMove && m_dragRows) {
            auto *move = static_cast<QMouseEvent *>(event);
            if ((move->buttons() & Qt::LeftButton) &&
                (move->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance() &&
                isVisible()) {
                // Cleared before exec, so further moves of the same press cannot start a second
                // drag. A new one needs another press on a selected row.
                m_dragRows = false;
                const QStringList ids = m_selectedIds();
                if (!ids.isEmpty()) {
                    auto *drag = new QDrag(m_grid);
                    auto *data = new QMimeData;
                    // One ID per line, the form that dropEvent splits again. With no IDs no drag
                    // starts and the move goes on to the grid as usual.
                    data->setData(RecordsMime, ids.join(QLatin1Char('\n')).toUtf8());
                    drag->setMimeData(data);
                    drag->exec(Qt::CopyAction);
                    // The move is consumed, so the grid does not also treat it as the start of a
                    // selection.
                    return true;
                }
            }
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}
