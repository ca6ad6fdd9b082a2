#pragma once

#include "mhExport.h"

#include <QWidget>

class QFrame;
class QLineEdit;
class QToolButton;
class QTreeWidgetItem;
class TmhCkTreeList;

// A box showing a chosen node's text, with a button that drops a tree down under it (storage places, goods
// types). The owner fills the tree when InitPopup is raised; a node double-clicked, or Enter on it, is the
// choice (CloseUp), and Escape or a click elsewhere closes the tree without one.
class MH_EXPORT TmhPopupTreeEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TmhPopupTreeEdit(QWidget *parent = nullptr);
    ~TmhPopupTreeEdit() override;

    TmhCkTreeList *Tree() const { return m_tree; }
    QLineEdit *Edit() const { return m_edit; }
    QToolButton *Button() const { return m_button; }
    QString Text() const;
    void SetText(const QString &text);

    void ShowPopup();
    void ClosePopup();
    bool PopupVisible() const;

signals:
    void InitPopup();
    void CloseUp(QTreeWidgetItem *node);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(QTreeWidgetItem *node);

    QLineEdit *m_edit;
    QToolButton *m_button;
    QFrame *m_popup;
    TmhCkTreeList *m_tree;
};
