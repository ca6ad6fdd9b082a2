#pragma once

#include "mhExport.h"
#include "uDllfrmDlgBase.h"

class QTreeWidget;
class QTreeWidgetItem;

// "选择文档目录": picks the folder of an upload among the user's own folders and the public ones.
class MH_EXPORT TfrmSelDocDir : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    explicit TfrmSelDocDir(QWidget *owner);

    QTreeWidget *lstDir;
    // After OK: the captions from the top node down to the folder joined by "\", its id and type.
    QString Path;
    QString DirId;
    int DirType = 0;

    // Both top nodes and their folders; a first-time user and a fresh database get their empty rows.
    void BuildDirTree();
    static QString FolderPath(const QTreeWidgetItem *node);

protected:
    void showEvent(QShowEvent *event) override;
    void btnOkBaseClick() override;

private:
    bool m_built = false;
};
