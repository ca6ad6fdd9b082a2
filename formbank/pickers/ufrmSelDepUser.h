#pragma once

#include "mhExport.h"

#include "uDepUserChoice.h"
#include "uDllfrmDlgBase.h"

#include <QVariant>

class QPushButton;
class QTreeWidgetItem;
class TmhCkTreeList;

// "选择人员": users the current user may query, listed by department (a department shows its own users
// and those of the departments below it). In multiple mode the ticked users stay chosen whichever
// department is shown. "选择空值" confirms with every answer empty. After OK read Ids, Names, OrgIds,
// OrgNames (one user) and ExtraValue.
class MH_EXPORT TfrmSelDepUser : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    // The third argument is not used.
    TfrmSelDepUser(QWidget *owner, const QString &extraFieldName, bool unused, bool multi);

    // Preselects a user (multiple mode).
    void AppendIdList(const QString &id) { m_choice.AppendIdList(id); }

    TmhCkTreeList *cklstDep = nullptr;
    TmhCkTreeList *cklstUser = nullptr;
    QPushButton *btnNull = nullptr;

    const QString ExtraFieldName;
    QVariant ExtraValue;
    QString Ids, Names, OrgNames, OrgIds;

protected:
    void showEvent(QShowEvent *event) override;
    void btnOkBaseClick() override;

private:
    void LoadDeps();
    void cklstDepClick();
    void cklstUserCheckedChange(QTreeWidgetItem *node);
    void btnNullClick();
    void takeAnswers();

    const bool m_multi;
    TDepUserChoice m_choice;
    QList<QTreeWidgetItem *> m_deps;
    bool m_loaded = false;
};
