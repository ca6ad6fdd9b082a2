#pragma once

#include "uGroupFields.h"

#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractItemView;
class QToolButton;
class TFilterBase;
class TRcGroupBox;
class TRcGroupNode;
class TRcGroupTree;
class TRcSortTree;

// What the three query panels of a record page need of it: the sheet, the module, the page's rule flag
// and how a filter runs on its list.
struct TRcPanelContext {
    QString MdSheetID;
    int MdID = -1;
    QString RcIdentifier;
    QString TableName;
    bool RuleFlag = false;
    // Runs the filter on the page (ApplyFilter); the page copies what it keeps.
    std::function<void(TFilterBase *filter)> Apply;
};

// "常用查询": the saved searches the user may use; a double click runs one. The popup makes, edits and
// deletes them and puts one on the desk; the drop-down lists them for the page's toolbar button.
class TSearchPanel : public QWidget
{
    Q_OBJECT
public:
    TSearchPanel(QWidget *owner, TRcPanelContext context);

    QTreeWidget *lstSearch;
    QMenu *pmSearch;
    QMenu *dxbrpmnSearch;
    bool Loaded = false;

    void Fill();
    void RunSearch(const QString &id);

private:
    void showPopup(const QPoint &at);
    void editSearch(const QString &id);
    void fillDropDown();

    TRcPanelContext m_context;
    bool m_dropDownLoaded = false;
};

// "分类": records counted by the chosen fields as a tree of group values, and the saved classifications.
class TSortPanel : public QWidget
{
    Q_OBJECT
public:
    TSortPanel(QWidget *owner, TRcPanelContext context);
    ~TSortPanel() override;

    QToolButton *cxpdtSort;
    QMenu *chklstSort;
    TRcGroupBox *rcgrpbx1;
    TRcSortTree *tvSort;
    QTreeWidget *lstSort;
    QMenu *pmSearch;
    bool Loaded = false;

    // The saved list (and the fields on first use).
    void Fill();
    // The ticked fields, in list order, become the group fields.
    void ApplyTicks();
    // A saved classification: exactly its fields, in its order.
    void UseSaved(const QString &ftSortSpStr);
    void ClearFields();
    void ExpandNode(QTreeWidgetItem *node);
    void RunNode(QTreeWidgetItem *node);

private:
    void fillFields();
    // The ticked fields' captions on the field button.
    void showTicks();
    void buildTree();
    void showPopup(QTreeWidget *on, const QPoint &at);
    void editSort(const QString &id);

    TRcPanelContext m_context;
    QList<TGroupFieldInfo> m_fields;
    bool m_fieldsLoaded = false;
};

// "分组": the user's (or the shared) tree of record groups with their totals; records are dropped on a
// group from the page's grid, groups on other groups.
class TGroupPanel : public QTreeWidget
{
    Q_OBJECT
public:
    // Grid: the page's list, whose selected rows' ids SelectedIds gives.
    TGroupPanel(QWidget *owner, TRcPanelContext context, QAbstractItemView *grid,
                std::function<QStringList()> selectedIds);
    ~TGroupPanel() override;

    QMenu *pmSearch;
    bool Loaded = false;
    TRcGroupTree &Tree() { return *m_tree; }

    void Load();
    // Rebuilds the nodes from the tree, keeping the selected group.
    void ShowTree();
    TRcGroupNode *NodeOf(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *ItemOf(const QString &groupId) const;
    // The popup's entries for the current state (rebuilt each time it opens).
    void BuildPopup();
    void RunGroup(const TRcGroupNode &group);
    void NewGroup();
    void StartRename();
    void DeleteGroup();
    void NewMember();
    // A drop on a group: a group moves under it, grid rows join it.
    void DropGroup(const QString &groupId, QTreeWidgetItem *target);
    void DropRecords(const QStringList &ids, QTreeWidgetItem *target);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addNodes(QTreeWidgetItem *parent, const TRcGroupNode &node);
    void renameDone(QTreeWidgetItem *item);

    TRcPanelContext m_context;
    // The grid may go before the panel.
    QPointer<QAbstractItemView> m_grid;
    std::function<QStringList()> m_selectedIds;
    std::unique_ptr<TRcGroupTree> m_tree;
    QPoint m_pressAt;
    bool m_renaming = false;
    bool m_dragRows = false;
};
