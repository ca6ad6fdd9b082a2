/*
 * Checks THintControl against a real window: a hint appears under the edit it is given, goes away
 * by timer, by HideHint or by an empty text, and is not restarted when the same text is shown
 * again. The fixture builds a new window, edit and hint for each test. The tests then call
 * ShowHint and read the result back through HintWindow and HideTimer.
 */
#include "THintControl.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

class Hint : public testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        editor = new QLineEdit(&window);
        editor->setGeometry(40, 50, 120, 24);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    QLineEdit *editor = nullptr;
    // Declared after the window, so it is destroyed first, while the edits it was shown for still
    // exist.
    THintControl hint;
};

TEST_F(Hint, ShowsUnderTheEditorAndStartsTheTimer)
{
    EXPECT_FALSE(hint.HintWindow()->isVisible());
    hint.ShowHint("请输入客户名称", editor);
    EXPECT_TRUE(hint.HintWindow()->isVisible());
    EXPECT_EQ(hint.HintWindow()->text(), "请输入客户名称");
    EXPECT_EQ(hint.HintWindow()->pos(), editor->mapToGlobal(QPoint(0, editor->height())));
    EXPECT_TRUE(hint.HideTimer()->isActive());
    EXPECT_EQ(hint.HideTimer()->interval(), 2500);
}

TEST_F(Hint, HideHintStopsTheTimer)
{
    hint.ShowHint("请输入客户名称", editor);
    hint.HideHint();
    EXPECT_FALSE(hint.HintWindow()->isVisible());
    EXPECT_FALSE(hint.HideTimer()->isActive());
}

TEST_F(Hint, TheTimerHidesTheHint)
{
    // ShowHint must start the timer with the interval found on it: zero lets it fire as soon as
    // qWaitFor runs the event loop.
    hint.HideTimer()->setInterval(0);
    hint.ShowHint("请输入客户名称", editor);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hint.HintWindow()->isVisible(); }));
    EXPECT_FALSE(hint.HideTimer()->isActive());
}

TEST_F(Hint, EmptyTextHides)
{
    hint.ShowHint("请输入客户名称", editor);
    hint.ShowHint(QString(), editor);
    EXPECT_FALSE(hint.HintWindow()->isVisible());
}

TEST_F(Hint, SameTextWhileShownDoesNotRestartTheTimer)
{
    hint.ShowHint("请输入客户名称", editor);
    hint.HideTimer()->stop(); // stands for the time that has already run
    hint.ShowHint("请输入客户名称", editor);
    EXPECT_TRUE(hint.HintWindow()->isVisible());
    EXPECT_FALSE(hint.HideTimer()->isActive());

    // A new text starts the timer again although the hint is still up.
    hint.ShowHint("请输入联系电话", editor);
    EXPECT_EQ(hint.HintWindow()->text(), "请输入联系电话");
    EXPECT_TRUE(hint.HideTimer()->isActive());
}

TEST_F(Hint, SameTextAfterHidingShowsAgain)
{
    hint.ShowHint("请输入客户名称", editor);
    hint.HideHint();
    hint.ShowHint("请输入客户名称", editor);
    EXPECT_TRUE(hint.HintWindow()->isVisible());
    EXPECT_TRUE(hint.HideTimer()->isActive());
}

TEST_F(Hint, FollowsTheEditorItIsGiven)
{
    auto *second = new QLineEdit(&window);
    second->setGeometry(40, 120, 120, 24);
    hint.ShowHint("请输入客户名称", editor);
    hint.ShowHint("请输入联系电话", second);
    EXPECT_EQ(hint.HintWindow()->pos(), second->mapToGlobal(QPoint(0, second->height())));
}

} // namespace
