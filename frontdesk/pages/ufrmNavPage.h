#pragma once

#include "ufrmRegMainPage.h"

#include <QList>

class QLabel;
class QScrollArea;

// The page of a navigation node: its child modules as boxes with their descriptions; a click opens the
// module through the main window's navigation.
class TfrmNavPage : public TfrmRegMainPage
{
    Q_OBJECT
public:
    explicit TfrmNavPage(QWidget *owner = nullptr);

    QLabel *imgModule;
    QLabel *lblModule;
    QScrollArea *scrlbx;
    QWidget *flwpnl1;

    void InitPage(const QDomElement &moduleNode, QObject *mainHandle) override;
    // The child element a box stands for.
    QList<QDomElement> ChildModules() const { return m_children; }
    // What a click on a box's image or text does.
    void ChildClick(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QDomElement> m_children;
};
