/*
 * Small helpers for the shell that keep no state between calls: clearing temporary files, grid
 * footers, pausing a mail task, GUID text and a tree built from dataset rows. BuildTreeFromDataset
 * and TreeNdInfo belong together: the first stores a shared TTreeNdInfo in a second user role of
 * each item, the second reads it back from that role. PauseMailTask has to stop the sender before
 * it reads the counts it writes to the task's row.
 */
#include "uShellRoutines.h"

#include "ISessionServices.h"
#include "TmhGridModel.h"
#include "TmhMailBatchSend.h"
#include "mhAppHome.h"
#include "mhDataSet.h"
#include "mhFormat.h"
#include "umhInfo.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QScopeGuard>
#include <QTreeWidget>

Q_DECLARE_METATYPE(std::shared_ptr<TTreeNdInfo>)

namespace
{
// How long a pause waits for the worker to finish the address it is sending.
constexpr int PauseWaitMs = 5000;
} // namespace

bool ClearTempDocFolder()
{
    QDir dir(mhhome::homePath(QStringLiteral("TempDoc")));
    bool cleared = true;
    // remove() stands before "cleared" so that && cannot skip it: after one failure the other
    // files are still tried. Subfolders are not listed and stay.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        cleared = dir.remove(name) && cleared;
    return cleared;
}

void SetFooterSummaries(TmhGridModel &grid, const TClientDataSet &aggData)
{
    if (aggData.State() != dsBrowse || aggData.IsEmpty())
        return;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        if (grid.Column(i)->SummaryKind() == TGridSummaryKind::None)
            continue;
        const QString field = QStringLiteral("AggCol_") + QString::number(i);
        if (aggData.FieldIndex(field) >= 0)
            grid.SetFooterValue(i, aggData.FieldValue(field));
    }
}

// Process is stored as a whole per cent, rounded down: 45 processed of 120 recipients give 37.
void PauseMailTask(TmhMailBatchSend &sender)
{
    sender.Pause();
    sender.WaitSuspended(PauseWaitMs);
    const int total = GetMailRecipientCount(&sender);
    TSqlInfo sql(
        QStringLiteral("Update s_mailtask set State = 1,TotalEmailCount = :Total,SentsuccessfulCount = "
                       ":Sent,SendFailureCount = :Failed,Process = :Process,AddCurrNdName = :Node,"
                       "ComplateTime = :Time where id = :ID"));
    TParameList *p = sql.GetParams();
    p->Add(QStringLiteral(":Total"), total);
    p->Add(QStringLiteral(":Sent"), sender.SentCount());
    p->Add(QStringLiteral(":Failed"), sender.FailedCount());
    // A task without recipients has nothing done.
    p->Add(QStringLiteral(":Process"), total > 0 ? sender.ProcessedCount() * 100 / total : 0);
    p->Add(QStringLiteral(":Node"), sender.CurrNodeName());
    p->Add(QStringLiteral(":Time"),
           FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), QDateTime::currentDateTime()));
    p->Add(QStringLiteral(":ID"), sender.TaskID());
    SessionServices()->DbExec()->ExecSql(sql);
}

bool MailTaskSuspended(const TmhMailBatchSend &sender)
{
    return sender.Worker() && sender.Suspended();
}

QString CompactGuidText(const QString &guid)
{
    // A 38-character text loses its two braces (36 left) and then its four dashes (32 left).
    return guid.mid(1, guid.size() - 2).remove(QLatin1Char('-'));
}

void BuildTreeFromDataset(TClientDataSet &dataSet, QTreeWidgetItem *root, QTreeWidget *tree,
                          const QString &selectID)
{
    dataSet.DisableControls();
    tree->setUpdatesEnabled(false);
    // Updates come back on when the method ends, also when reading a field throws.
    const auto restore = qScopeGuard([&] {
        tree->setUpdatesEnabled(true);
        dataSet.EnableControls();
    });
    QHash<QString, QTreeWidgetItem *> nodes;
    QTreeWidgetItem *selected = nullptr;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        auto info = std::make_shared<TTreeNdInfo>();
        info->ID = dataSet.AsString(QStringLiteral("ID"));
        info->Name = dataSet.AsString(QStringLiteral("Name"));
        info->ParentID = dataSet.AsString(QStringLiteral("ParentID"));
        info->ParentNo = dataSet.AsString(QStringLiteral("ParentNo"));
        info->TreeLevel = dataSet.FieldValue(QStringLiteral("TreeLevel")).toInt();
        QTreeWidgetItem *parent = nodes.value(info->ParentID, root);
        auto *node = new QTreeWidgetItem(parent, QStringList(info->Name));
        node->setData(0, Qt::UserRole, info->ID);
        node->setData(0, Qt::UserRole + 1, QVariant::fromValue(info));
        // A repeated ID replaces the earlier entry, so children read after that hang under the
        // newer node.
        nodes.insert(info->ID, node);
        if (!selectID.isEmpty() && info->ID == selectID)
            selected = node;
    }
    dataSet.Last();
    if (selected)
        tree->setCurrentItem(selected);
}

const TTreeNdInfo *TreeNdInfo(const QTreeWidgetItem *node)
{
    // The shared_ptr read here is a temporary; the item's own copy keeps the info alive, so the
    // pointer must not outlive the item.
    return node ? node->data(0, Qt::UserRole + 1).value<std::shared_ptr<TTreeNdInfo>>().get() : nullptr;
}
