#pragma once

#include <QDialog>
#include <QDomDocument>
#include <QHash>

class QPushButton;
class QTreeWidgetItem;
class TmhCkTreeList;

// "模块设置": the user ticks the modules the navigation shows. OK stores the choice; "恢复到初始" removes
// it so that every module is shown again; both close with OK.
class TfrmModuleSet : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmModuleSet(QWidget *owner);

    TmhCkTreeList *tlModule;
    QPushButton *btnDefault;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    // The module element of a node.
    QDomElement ElementOf(QTreeWidgetItem *node) const { return m_elements.value(node); }

private:
    void FillModuleTree(QTreeWidgetItem *parent, const QDomElement &first, const QDomElement &choice);
    void AddChosenModules(QTreeWidgetItem *parent, QList<QDomElement> &chosen) const;
    void okClick();

    QDomDocument m_modules;
    QHash<QTreeWidgetItem *, QDomElement> m_elements;
};
