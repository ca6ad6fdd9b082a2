#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidgetItem;
class TMdSheet;
class TmhCkTreeList;

// "人员变更": the new owner of records, the reason, and the related modules whose records change owner
// with them. Each entry under "全部" carries the related sheet id (column 2) and the link field (column 3);
// "变更内容" (column 1) is "所属人员相关资料" or "所有相关资料".
class TChangeUser : public QDialog
{
    Q_OBJECT
public:
    TChangeUser(QWidget *owner, const TMdSheet *sheet);

    QLineEdit *btnUsChange;
    QToolButton *btnUsChangeEllipsis;
    QPlainTextEdit *cxmRemark;
    QPushButton *btnOk, *btnCancel, *btnMore;
    TmhCkTreeList *cklstChange;
    QTreeWidgetItem *RootEntry = nullptr;

    QString ChosenUserID;
    QString ChosenUserName;
    QString GetReason() const;
    QTreeWidgetItem *FirstRelatedEntry() const;
    // The "变更内容" choice of an entry.
    QComboBox *ContentBox(QTreeWidgetItem *entry) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillRelated();
    QTreeWidgetItem *addEntry(QTreeWidgetItem *parent, const QString &caption, const QString &sheetId,
                              const QString &linkField, int checkState);
    void pickUser();
    void okClick();

    const TMdSheet *m_sheet;
    bool m_filled = false;
};
