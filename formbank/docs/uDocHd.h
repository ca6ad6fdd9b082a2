#pragma once

#include "mhExport.h"
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

class QStandardItemModel;
class TClientDataSet;

// Fills a document list with the rows of s_doc and keeps one shell icon per file extension. Index 0 is the
// folder icon; the small and the large list stay in step, so one index serves both views.
class MH_EXPORT TDocHd
{
public:
    // Item data roles of a list item: a document's ID and RcRule, or a folder's place in the caller's list.
    static constexpr int IdRole = 0x0100 + 1;
    static constexpr int RcRuleRole = 0x0100 + 2;
    static constexpr int FolderRole = 0x0100 + 3;

    TDocHd();

    // One row per document: caption FileName, then "大小", "上传日期", "所属人员", "所属部门".
    void FillDocListView(TClientDataSet &dataSet, QStandardItemModel &model);
    int GetFileIconIndex(const QString &ext);
    int AddExtIcons(const QString &ext);
    const QList<QIcon> &SmallImages() const { return m_small; }
    const QList<QIcon> &LargeImages() const { return m_large; }

private:
    QHash<QString, int> m_extIcons;
    QList<QIcon> m_small;
    QList<QIcon> m_large;
};
