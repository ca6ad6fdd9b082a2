#pragma once

// Driving the library's dialogs in tests as a user does, over a session on both engines: boxes are
// answered and kept, dialogs answered by the test's own hand in an active window.
#include "TmhCkTreeList.h"
#include "TmhGridView.h"
#include "formbank.h"
#include "mhLoader.h"
#include "mhModal.h"
#include "tstBoxes.h"
#include "tstSystemSession.h"
#include "ufrmSelDepUser.h"
#include "ufrmSelRltRc.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <functional>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tstform
{

inline void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

// Text as the input method commits it (Chinese included), in place of what a line box held.
inline void typeInto(QWidget *box, const QString &text)
{
    box->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

// A click on the row of Item, Offset from its left edge (past the images in front of the text).
inline void clickRow(QTreeWidget *tree, QTreeWidgetItem *item, QPoint offset = QPoint(40, 0))
{
    tree->scrollToItem(item);
    const QRect r = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left(), r.center().y()) + offset);
}

// Clicks the row of the record with that id on the page the related-record picker shows, then OK; false when
// the page does not hold it.
inline bool pickRecord(TfrmSelRltRc *dlg, const QString &id)
{
    const int field = dlg->CDSRc.FieldIndex(QStringLiteral("ID"));
    QTableView *table = dlg->gridTvRc->Table();
    for (int r = 0; r < dlg->CDSRc.RecordCount(); ++r)
        if (dlg->CDSRc.RowValue(r, field).toString() == id) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualRect(table->model()->index(r, 0)).center());
            click(dlg->btnOkBase);
            return true;
        }
    return false;
}

// As the window system delivers a double click: press, release, double click, release (QTest's own double
// click leaves the first press unreleased, which item views ignore).
inline void doubleClick(QWidget *viewport, QPoint at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(viewport, &dbl);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

// A click on the node's check image.
inline void tickBox(TmhCkTreeList *tree, QTreeWidgetItem *item)
{
    tree->scrollToItem(item);
    const QRect box = tree->CheckRect(item);
    ASSERT_FALSE(box.isEmpty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center() + QPoint(1, 0));
}

inline QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &caption, int column = 0)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, column);
    return found.isEmpty() ? nullptr : found.first();
}

// One user chosen in the user picker as the user does: his department, his name, then OK.
inline int pickUser(TfrmSelDepUser *picker, const QString &department, const QString &name)
{
    if (QTreeWidgetItem *d = findItem(picker->cklstDep, department))
        clickRow(picker->cklstDep, d);
    QTreeWidgetItem *user = findItem(picker->cklstUser, name, 1);
    EXPECT_NE(user, nullptr) << name.toStdString();
    if (user)
        clickRow(picker->cklstUser, user);
    click(picker->btnOkBase);
    return picker->result();
}

// The record form of the sheet through the library's record opener, as the pages open it.
inline bool modifyRecord(const QString &mdSheetId, const QString &recordId, const TParameList *values)
{
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    const auto modify = LoadDllProcAs<TPfrmSmModifyFrmProc>("formbank.dll", "Pfrm_SmModifyFrm", handle);
    EXPECT_NE(modify, nullptr);
    return modify && modify(nullptr, mdSheetId, recordId, values);
}

// Answers a form's open dialog as a user does: the file's path typed into the name box, then Return.
inline int openFile(QDialog *d, const QString &path)
{
    auto *files = qobject_cast<QFileDialog *>(d);
    EXPECT_NE(files, nullptr);
    auto *name = files ? files->findChild<QLineEdit *>("fileNameEdit") : nullptr;
    EXPECT_NE(name, nullptr);
    if (!name)
        return int(QDialog::Rejected);
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
    return files->result();
}

class TFormTest : public tstsystem::TSessionTest
{
protected:
    void SetUp() override
    {
        TSessionTest::SetUp();
        keepBoxes();
    }
    // Every box is answered with OK and its text kept in Boxes (a new session start answers them itself).
    void keepBoxes() { tstboxes::KeepBoxTexts(boxes); }
    void TearDown() override
    {
        SetModalHook(nullptr);
        TSessionTest::TearDown();
    }
    void answer(std::function<int(QDialog *)> user)
    {
        SetModalHook([user](QDialog *d) {
            QApplication::setActiveWindow(d);
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            return user(d);
        });
    }
    QStringList boxes;
};

} // namespace tstform
