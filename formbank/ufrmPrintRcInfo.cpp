/*
 * Lists the print templates of a sheet and prints, designs, adds, renames, deletes or sets as
 * default the selected one, for a single record. The template list object holds the data and the
 * list widget mirrors it, with the template ID in each item's user data and a tick on the default.
 * Most actions change the data first and then refill the widget, while m_filling separates such
 * updates from the user's own clicks. Printing and designing go through functions looked up in the
 * pressroom library.
 */
#include "ufrmPrintRcInfo.h"

#include "TMdSheet.h"
#include "mhLoader.h"
#include "mhMsgBox.h"
#include "pressroom.h"
#include "ufrmGetInputValue.h"
#include "umhFilter.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <QToolBar>
#include <QVBoxLayout>

TfrmPrintRcInfo::TfrmPrintRcInfo(QWidget *owner, const QString &recordID, TMdSheet &sheet,
                                 std::shared_ptr<IDBExec> exec)
    : QDialog(owner), lstRpTemplate(new QListWidget(this)), m_sheet(sheet), m_recordID(recordID),
      m_templates(std::move(exec), sheet.ID), m_masked(sheet.ID)
{
    setObjectName(QStringLiteral("frmPrintRcInfo"));
    setWindowTitle(QStringLiteral("信息打印设置"));
    resize(454, 265);
    lstRpTemplate->setObjectName(QStringLiteral("lstRpTemplate"));

    // Builds a named action whose method runs inside RunShowingErrors, so an action need not
    // handle its own exceptions.
    const auto action = [this](const char *name, const QString &caption, void (TfrmPrintRcInfo::*run)()) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this,
                [this, run] { RunShowingErrors(this, [this, run] { (this->*run)(); }); });
        return a;
    };
    actPrint = action("actPrint", QStringLiteral("打印(&P)"), &TfrmPrintRcInfo::actPrintExecute);
    actNew = action("actNew", QStringLiteral("新建模板(&N)"), &TfrmPrintRcInfo::actNewExecute);
    actEdit = action("actEdit", QStringLiteral("编辑模板(&E)"), &TfrmPrintRcInfo::actEditExecute);
    actDel = action("actDel", QStringLiteral("删除模板(&D)"), &TfrmPrintRcInfo::actDelExecute);
    actSetDef = action("actSetDef", QStringLiteral("设为默认模板"), &TfrmPrintRcInfo::actSetDefExecute);
    actRename = action("actRename", QStringLiteral("重命名(&R)"), &TfrmPrintRcInfo::actRenameExecute);

    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addActions({actPrint, actNew, actEdit, actDel});
    auto *popup = new QMenu(this);
    popup->addActions({actNew, actEdit, actRename, actDel});
    popup->addSeparator();
    popup->addActions({actSetDef, actPrint});
    lstRpTemplate->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstRpTemplate, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &pos) { popup->popup(lstRpTemplate->viewport()->mapToGlobal(pos)); });
    connect(lstRpTemplate, &QListWidget::currentItemChanged, this, [this] { updateActions(); });
    // The signal comes for ticks and texts set by code as well as by the user; without m_filling a
    // refill would try to change the default.
    connect(lstRpTemplate, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!m_filling)
            RunShowingErrors(this, [this, item] { lstRpTemplateClickCheck(item); });
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(lstRpTemplate);

    RunShowingErrors(this, [this] { loadList(); });
    // Needed even though fillList does the same, because a failed load may never get that far.
    updateActions();
}

TfrmPrintRcInfo::~TfrmPrintRcInfo() = default;

// Reads the templates again before filling; use fillList alone when m_templates is already up to
// date.
void TfrmPrintRcInfo::loadList()
{
    m_templates.Load();
    fillList();
}

// Rebuilds the items, so item pointers taken earlier are no longer valid.
void TfrmPrintRcInfo::fillList()
{
    m_filling = true;
    lstRpTemplate->clear();
    const int def = m_templates.DefaultIndex();
    for (int i = 0; i < m_templates.Items().size(); ++i) {
        const auto &t = m_templates.Items().at(i);
        auto *item = new QListWidgetItem(t.Name, lstRpTemplate);
        item->setData(Qt::UserRole, t.ID);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // At most one row is ticked: with three templates and a default index of 1, only the
        // second is, and it becomes current.
        item->setCheckState(i == def ? Qt::Checked : Qt::Unchecked);
    }
    lstRpTemplate->setCurrentRow(def);
    m_filling = false;
    updateActions();
}

void TfrmPrintRcInfo::updateActions()
{
    // Print is left enabled without a selection, since it answers with a message instead.
    const bool selected = lstRpTemplate->currentItem() != nullptr;
    actEdit->setEnabled(selected);
    actDel->setEnabled(selected);
    actSetDef->setEnabled(selected);
    actRename->setEnabled(selected);
}

QString TfrmPrintRcInfo::selectedID() const
{
    const QListWidgetItem *item = lstRpTemplate->currentItem();
    // An empty string stands for no selection, and the callers test for it.
    return item ? item->data(Qt::UserRole).toString() : QString();
}

std::unique_ptr<TRcFilter> TfrmPrintRcInfo::recordFilter()
{
    // Narrows the sheet's records to the one with m_recordID, then lets m_masked add its part to
    // the same filter.
    auto filter =
        std::make_unique<TRcFilter>(m_sheet.ID, m_sheet.GetRcIdentifier(), m_sheet.GetDtName(), -1, false);
    filter->Filters().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual, m_recordID, FilterRel::And);
    m_masked.Apply(*filter);
    return filter;
}

// Printing and editing share this call and differ only in the design flag.
void TfrmPrintRcInfo::showReport(bool design)
{
    void *handle = nullptr;
    const auto show = RequireDllProcAs<TFsShowRcListReportProc>("pressroom", "Fs_ShowRcListReport", handle);
    // Declared before the filter, so it is destroyed after it and the handle is held through the
    // whole call.
    TDllHandleGuard guard(handle);
    const auto filter = recordFilter();
    show(m_sheet, *filter, selectedID(), design);
}

void TfrmPrintRcInfo::actPrintExecute()
{
    if (selectedID().isEmpty()) {
        ShowMsgBox(this, QStringLiteral("请新增打印模板"), mkInfo);
        return;
    }
    showReport(false);
}

void TfrmPrintRcInfo::actNewExecute()
{
    void *handle = nullptr;
    const auto create = RequireDllProcAs<TFsNewRpTemplateProc>("pressroom.dll", "Fs_NewRpTemplate", handle);
    TDllHandleGuard guard(handle);
    const auto filter = recordFilter();
    // A false result skips the reload, leaving list and selection as they were.
    if (!create(m_sheet, *filter, QString(), QStringLiteral("新增报表"), 1))
        return;
    loadList();
    // The first template of a sheet is its default at once.
    if (m_templates.Items().size() == 1) {
        // The next call works on the current row, so the new template must be selected first.
        lstRpTemplate->setCurrentRow(0);
        actSetDefExecute();
    }
}

void TfrmPrintRcInfo::actEditExecute()
{
    if (!selectedID().isEmpty())
        showReport(true);
}

void TfrmPrintRcInfo::actDelExecute()
{
    const QString id = selectedID();
    // The index comes from the stored ID, not the widget's row; with no selection nothing is found
    // and the method ends.
    const int index = m_templates.IndexOf(id);
    if (index < 0)
        return;
    // The default is refused before the question is asked; another template must become the
    // default first.
    if (m_templates.Items().at(index).Default) {
        ShowMsgBox(this, QStringLiteral("默认打印模板不能删除"), mkInfo);
        return;
    }
    if (ShowMsgBox(this, QStringLiteral("您确定要删除选中的模板吗"), mkInfo,
                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // Delete reads the list again, also when it refuses.
    const auto refresh = qScopeGuard([this] { fillList(); });
    // The guard above refills the list however this call ends, including by an exception.
    m_templates.Delete(id);
}

void TfrmPrintRcInfo::actSetDefExecute()
{
    // The ID is copied first because loadList deletes the items; it is then used to find the row
    // again.
    const QString id = selectedID();
    if (id.isEmpty())
        return;
    m_templates.SetDefault(id);
    loadList();
    lstRpTemplate->setCurrentRow(m_templates.IndexOf(id));
}

void TfrmPrintRcInfo::actRenameExecute()
{
    QListWidgetItem *item = lstRpTemplate->currentItem();
    if (!item)
        return;
    TfrmGetInputValue dialog(this);
    dialog.SetPrompt(QStringLiteral("请输入新增报表模板名称"));
    dialog.SetValue(item->text());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The stored name changes before the shown one, so an exception here leaves the old text in
    // the list.
    m_templates.Rename(item->data(Qt::UserRole).toString(), dialog.Value());
    // Setting the text raises itemChanged, which would otherwise be handled as a click on the tick
    // box.
    m_filling = true;
    item->setText(dialog.Value());
    m_filling = false;
}

void TfrmPrintRcInfo::lstRpTemplateClickCheck(QListWidgetItem *item)
{
    const int index = m_templates.IndexOf(item->data(Qt::UserRole).toString());
    if (index < 0)
        return;
    // A default is only ever replaced: unticking it changes nothing.
    if (m_templates.Items().at(index).Default) {
        // Restoring the tick raises the same signal again, so it is muted to avoid coming back in
        // here.
        m_filling = true;
        item->setCheckState(Qt::Checked);
        m_filling = false;
        return;
    }
    // Ticking a box need not select its row, and actSetDefExecute takes the current row. The item
    // must not be used after that call, because the list is rebuilt.
    lstRpTemplate->setCurrentItem(item);
    actSetDefExecute();
}
