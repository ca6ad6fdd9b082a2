#pragma once

// Working dialogs as a user does in the widget tests: clicks into the real controls and answers to the
// dialogs shown through ExecModal, in an active window so that the focus follows the clicks. Needs
// Qt6::Test.

#include "mhModal.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace tstuser
{

inline void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

// A click on the row of Item, Offset from its left edge (past the images in front of the text).
inline void clickRow(QTreeWidget *tree, QTreeWidgetItem *item, QPoint offset = QPoint(40, 0))
{
    tree->scrollToItem(item);
    const QRect r = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left(), r.center().y()) + offset);
}

// As the window system delivers a double click: press, release, double click, release (QTest's own double
// click leaves the first press unreleased, which item views ignore).
inline void doubleClick(QWidget *viewport, QPoint at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &dbl);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

// Answers the next dialogs through User, which returns the dialog's result.
inline void SetUserHook(std::function<int(QDialog *)> user)
{
    SetModalHook([user](QDialog *d) {
        QApplication::setActiveWindow(d);
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        return user(d);
    });
}

} // namespace tstuser
