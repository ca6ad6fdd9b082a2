#pragma once

#include "mhExport.h"
#include "uDllfrmDlgBase.h"
#include "uQueryScope.h"

#include <QHash>
#include <QString>

class QFrame;
class QPlainTextEdit;
class QTreeWidgetItem;
class TmhCkTreeList;

// "查询权限设置": whose records the members of a right group may query in one module. Set DeptIds and
// UserIds (id lists) before showing; after OK read them with DeptNames and UserNames.
class MH_EXPORT TfrmSetlDepUsRule : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    explicit TfrmSetlDepUsRule(QWidget *owner);

    QString DeptIds;
    QString DeptNames;
    QString UserIds;
    QString UserNames;

    // Columns of lstDepUs; the check images are drawn in the caption column.
    enum { colCaption = 0, colUser = 1, colId = 2, colUserIds = 3 };

    QPlainTextEdit *mmoNote = nullptr;
    TmhCkTreeList *lstDepUs = nullptr;
    // The user cell's pop-up and its user tree.
    QFrame *pnlUserPopup = nullptr;
    TmhCkTreeList *lstUser = nullptr;

    // Opens the user pop-up of the focused department (the user cell's button).
    void cxtrlstclmnUserPropertiesInitPopup();
    // Takes the users ticked in the pop-up and closes it.
    void cxtrlstclmnUserPropertiesCloseUp();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void btnOkBaseClick() override;

private:
    void BuildTree();
    void lstDepUsCheckedChange(QTreeWidgetItem *item);
    void showDept(QTreeWidgetItem *item);
    TQueryScope::TDept *deptOf(QTreeWidgetItem *item) const;

    TQueryScope m_scope;
    QHash<QTreeWidgetItem *, TQueryScope::TDept *> m_depts;
    QTreeWidgetItem *m_popupItem = nullptr;
    bool m_built = false;
};
