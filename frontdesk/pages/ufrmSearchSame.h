#pragma once

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTreeWidgetItem;
class TMdSheet;
class TmhCkTreeList;

// "查重": the fields a duplicate search compares. On OK Fields holds the ticked fields' names in list order.
class TfrmSearchSame : public QDialog
{
    Q_OBJECT
public:
    TfrmSearchSame(QWidget *owner, const TMdSheet *sheet);

    TmhCkTreeList *cklstGridCol;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QTreeWidgetItem *RootEntry;
    QStringList Fields;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void okClick();

    const TMdSheet *m_sheet;
    bool m_filled = false;
};
