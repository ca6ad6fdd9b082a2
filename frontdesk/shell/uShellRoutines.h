#pragma once

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class TClientDataSet;
class TmhGridModel;
class TmhMailBatchSend;

// The data of one tree node made by BuildTreeFromDataset (the item's Qt::UserRole holds its ID).
struct TTreeNdInfo {
    QString ParentNo;
    QString ParentID;
    int TreeLevel = 0;
    QString ID;
    QString Name;
};

// Deletes the files of the temporary document folder; files that cannot be deleted stay, and the result is
// false then.
bool ClearTempDocFolder();

// The footer values of a record list from its aggregate query: column I's summary gets field "AggCol_I".
void SetFooterSummaries(TmhGridModel &grid, const TClientDataSet &aggData);

// Pauses a running mail task and stores where it stopped, so a later start goes on from there.
void PauseMailTask(TmhMailBatchSend &sender);
bool MailTaskSuspended(const TmhMailBatchSend &sender);

// A braced GUID text without its braces and dashes: the 32 hexadecimal digits.
QString CompactGuidText(const QString &guid);

// Hangs a node per row under its parent's node (the row whose ID is this row's ParentID, else Root) and
// selects the node of SelectID. Rows come parents first; a child read before its parent hangs under Root.
// The dataset ends on its last row.
void BuildTreeFromDataset(TClientDataSet &dataSet, QTreeWidgetItem *root, QTreeWidget *tree,
                          const QString &selectID);
// The info of a node BuildTreeFromDataset made; nullptr for another node.
const TTreeNdInfo *TreeNdInfo(const QTreeWidgetItem *node);
