#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidgetItem;
class TMdSheet;
class TmhCkTreeList;

// "数据共享": the users a record is shared with, the reason, and which related modules share along.
// Column 1 of a node is 0 "所属人员相关资料" or 1 "所有相关资料"; column 2 the child module's id and
// column 3 the relation's field.
class TShareUser : public QDialog
{
    Q_OBJECT
public:
    TShareUser(QWidget *owner, const QString &shareIds, const QString &shareNames, TMdSheet &sheet);
    ~TShareUser() override;

    QString ShareIds;
    QString ShareNames;
    TMdSheet &Sheet;
    QTreeWidgetItem *RootNode = nullptr;

    QString GetReason() const;
    // The choice of column 1 of a node: 0 or 1.
    int ShareContent(QTreeWidgetItem *node) const;

    QLineEdit *btnUsChange;
    QPlainTextEdit *cxmRemark;
    TmhCkTreeList *cklstShare;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QPushButton *btnClear;
    QPushButton *btnMore;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillTree();
    QTreeWidgetItem *addNode(const QString &caption, const QString &childMdId, const QString &relation,
                             bool checked);
    void pickUsers();
    void confirm();
    void askClear();
};
