/*
 * Drives the pager TmhRcPageNav as a user would, by pressing its labels and typing in its jump
 * box, and checks the page it lands on. The fixture records the page index at each
 * OnPageIndexChange, so a test compares both the final state and the exact sequence of signals.
 * Tables of cases cover page counting, the links, the jump box and ShowLastPage. SetRecordCount
 * fires a change itself, so tests that look only at later steps clear the record after it.
 */
#include "TmhRcPageNav.h"
#include "TmhSpinEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <ostream>

namespace
{

// A list window: the pager under an edit that can take the focus. Every page change is recorded.
class PageNav : public testing::Test
{
protected:
    void SetUp() override
    {
        auto *box = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        box->addWidget(other);
        nav = new TmhRcPageNav(&window);
        box->addWidget(nav);
        window.resize(700, 80);
        QObject::connect(nav, &TmhRcPageNav::OnPageIndexChange, nav, [this](TmhRcPageNav *sender) {
            EXPECT_EQ(sender, nav);
            // The index is read inside the signal, so the pager must have updated PageIndex before
            // it emits.
            pages.append(sender->PageIndex());
        });
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window; without this wait the hasFocus checks could fail
        // at random.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Finds a link by its exact text, so a changed caption fails here with its name. Returns null
    // after recording the failure.
    QLabel *label(const QString &text) const
    {
        for (QLabel *l : nav->findChildren<QLabel *>()) {
            if (l->text() == text)
                return l;
        }
        ADD_FAILURE() << "no label " << text.toStdString();
        return nullptr;
    }
    // These are found by object name because their texts change with the page and the record
    // count.
    QLabel *pageLabel() const { return nav->findChild<QLabel *>("lblPage"); }
    QLabel *totalLabel() const { return nav->findChild<QLabel *>("lblTotal"); }
    TmhSpinEdit *jumpBox() const { return nav->findChild<TmhSpinEdit *>("edtJump"); }

    void press(const QString &link) { QTest::mousePress(label(link), Qt::LeftButton); }

    // Focuses the jump box (which selects its text), clears it and types.
    void typeInJumpBox(const QString &text)
    {
        jumpBox()->setFocus();
        ASSERT_TRUE(jumpBox()->hasFocus());
        QTest::keyClick(jumpBox(), Qt::Key_Backspace);
        QTest::keyClicks(jumpBox(), text);
    }

    QWidget window;
    QLineEdit *other = nullptr;
    TmhRcPageNav *nav = nullptr;
    QList<int> pages;
};

TEST_F(PageNav, StartsWithEightyRecordsAPage)
{
    EXPECT_EQ(nav->PageRcCount(), 80);
    EXPECT_EQ(totalLabel()->text(), "共有0条记录");
    EXPECT_EQ(jumpBox()->text(), "1");
    EXPECT_TRUE(pages.isEmpty());
}

// The first three fields are the input, the rest is what the pager must show. For 161 records at
// 80 a page there are 3 pages, so a request for page 5 ends on page 3 with only the backward links
// enabled.
struct CountCase {
    int pageSize;
    int total;
    int page;
    int pageCount;
    int pageIndex;
    bool back;    // "首页" and "<上页"
    bool forward; // "下页>" and "末页"
};

// gtest prints the parameter with this when a case fails. It has to stand in the namespace of the
// struct to be found.
std::ostream &operator<<(std::ostream &os, const CountCase &c)
{
    return os << c.total << " records, page " << c.page << ", " << c.pageSize << " a page";
}

class PageNavCount : public PageNav, public testing::WithParamInterface<CountCase>
{
};

TEST_P(PageNavCount, CountsPagesAndEnablesTheLinks)
{
    const CountCase &c = GetParam();
    // The page size goes first because the recount divides by it. The single entry expected in
    // pages below also means that setting the size fires nothing and the recount fires exactly
    // once, even when it shows page 1.
    nav->SetPageRcCount(c.pageSize);
    nav->SetRecordCount(c.total, c.page);

    EXPECT_EQ(nav->TotalRecord(), c.total);
    EXPECT_EQ(nav->PageCount(), c.pageCount);
    EXPECT_EQ(nav->PageIndex(), c.pageIndex);
    EXPECT_EQ(pages, QList<int>{c.pageIndex});
    EXPECT_EQ(pageLabel()->text(), QString("第%1页/共%2页").arg(c.pageIndex).arg(c.pageCount));
    // The leading space belongs to the text written by a recount; the text at the start has none.
    EXPECT_EQ(totalLabel()->text(), QString(" 共有%1条记录").arg(c.total));
    EXPECT_EQ(label("首页")->isEnabled(), c.back);
    EXPECT_EQ(label("<上页")->isEnabled(), c.back);
    EXPECT_EQ(label("下页>")->isEnabled(), c.forward);
    EXPECT_EQ(label("末页")->isEnabled(), c.forward);
    // One direction being open means there is more than one page, which is when a jump makes
    // sense.
    EXPECT_EQ(jumpBox()->isEnabled(), c.back || c.forward);
    EXPECT_EQ(jumpBox()->MinValue(), QVariant(1));
    EXPECT_EQ(jumpBox()->MaxValue(), QVariant(c.pageCount));
}

// The totals sit on both sides of a full page: 80 records fill one page, 81 need two, 160 still
// two, 161 three. No records at all still count as one page.
INSTANTIATE_TEST_SUITE_P(
    AroundThePageSize, PageNavCount,
    testing::Values(CountCase{80, 0, 1, 1, 1, false, false}, CountCase{80, 1, 1, 1, 1, false, false},
                    CountCase{80, 79, 1, 1, 1, false, false}, CountCase{80, 80, 1, 1, 1, false, false},
                    CountCase{80, 81, 1, 2, 1, false, true}, CountCase{80, 81, 2, 2, 2, true, false},
                    CountCase{80, 160, 2, 2, 2, true, false}, CountCase{80, 161, 5, 3, 3, true, false},
                    CountCase{80, 8000, 50, 100, 50, true, true}, CountCase{5, 4, 1, 1, 1, false, false},
                    CountCase{5, 5, 1, 1, 1, false, false}, CountCase{5, 6, 2, 2, 2, true, false},
                    // A page below the first shows the first.
                    CountCase{80, 500, 0, 7, 1, false, true},
                    // Without a page size (the setting is missing) every record is on one page.
                    CountCase{-1, 500, 3, 1, 1, false, false}, CountCase{0, 500, 1, 1, 1, false, false}));

// With fires false the page must stay as it was and no signal may come.
struct NavCase {
    int startPage;
    const char *link;
    int pageIndex;
    bool fires;
};

std::ostream &operator<<(std::ostream &os, const NavCase &c)
{
    return os << '"' << c.link << "\" from page " << c.startPage;
}

class PageNavLinks : public PageNav, public testing::WithParamInterface<NavCase>
{
};

TEST_P(PageNavLinks, PressingALinkMovesThePage)
{
    const NavCase &c = GetParam();
    // 240 records at the default 80 a page. The recount records a page of its own, which the clear
    // drops so that only the press is left to compare.
    nav->SetRecordCount(240, c.startPage); // 3 pages
    pages.clear();
    press(QString::fromUtf8(c.link));
    EXPECT_EQ(nav->PageIndex(), c.pageIndex);
    EXPECT_EQ(pages, c.fires ? QList<int>{c.pageIndex} : QList<int>{});
    EXPECT_EQ(pageLabel()->text(), QString("第%1页/共3页").arg(c.pageIndex));
    // The links leave the jump box alone.
    EXPECT_EQ(jumpBox()->text(), "1");
}

INSTANTIATE_TEST_SUITE_P(ThreePages, PageNavLinks,
                         testing::Values(NavCase{2, "首页", 1, true}, NavCase{2, "<上页", 1, true},
                                         NavCase{2, "下页>", 3, true}, NavCase{2, "末页", 3, true},
                                         NavCase{1, "末页", 3, true}, NavCase{3, "首页", 1, true},
                                         NavCase{3, "<上页", 2, true},
                                         // Disabled links take no clicks.
                                         NavCase{1, "首页", 1, false}, NavCase{1, "<上页", 1, false},
                                         NavCase{3, "下页>", 3, false}, NavCase{3, "末页", 3, false}));

TEST_F(PageNav, LinksAreDeadOnASinglePage)
{
    nav->SetRecordCount(0, 1);
    pages.clear();
    for (const char *link : {"首页", "<上页", "下页>", "末页"})
        press(QString::fromUtf8(link));
    EXPECT_TRUE(pages.isEmpty());
    EXPECT_EQ(nav->PageIndex(), 1);
}

// box is the text expected in the jump box afterwards, which shows the corrected number rather
// than the typed one.
struct JumpCase {
    const char *typed;
    int pageIndex;
    const char *box;
};

std::ostream &operator<<(std::ostream &os, const JumpCase &c)
{
    return os << "typed \"" << c.typed << '"';
}

class PageNavJump : public PageNav, public testing::WithParamInterface<JumpCase>
{
};

TEST_P(PageNavJump, EnterJumpsToTheClampedPage)
{
    nav->SetRecordCount(161, 1); // 3 pages
    pages.clear();
    typeInJumpBox(QLatin1String(GetParam().typed));
    QTest::keyClick(jumpBox(), Qt::Key_Return);
    EXPECT_EQ(nav->PageIndex(), GetParam().pageIndex);
    EXPECT_EQ(jumpBox()->text(), QLatin1String(GetParam().box));
    // Exactly one signal is expected even when the jump ends on the page already open, as with
    // "0", which is raised to page 1.
    EXPECT_EQ(pages, QList<int>{GetParam().pageIndex});
}

TEST_P(PageNavJump, LeavingTheBoxJumps)
{
    nav->SetRecordCount(161, 1);
    pages.clear();
    typeInJumpBox(QLatin1String(GetParam().typed));
    // Tab takes the focus away, and leaving the box has to jump just as Enter does.
    QTest::keyClick(jumpBox(), Qt::Key_Tab);
    EXPECT_FALSE(jumpBox()->hasFocus());
    EXPECT_EQ(nav->PageIndex(), GetParam().pageIndex);
    EXPECT_EQ(jumpBox()->text(), QLatin1String(GetParam().box));
    EXPECT_EQ(pages, QList<int>{GetParam().pageIndex});
}

TEST_P(PageNavJump, TheJumpLinkJumps)
{
    nav->SetRecordCount(161, 1);
    pages.clear();
    typeInJumpBox(QLatin1String(GetParam().typed));
    // The box still has the focus when the label is pressed; the jump must be reported once, not
    // once for the press and again for the box.
    press("跳转至第");
    EXPECT_EQ(nav->PageIndex(), GetParam().pageIndex);
    EXPECT_EQ(jumpBox()->text(), QLatin1String(GetParam().box));
    EXPECT_EQ(pages, QList<int>{GetParam().pageIndex});
}

// The eleven-digit number does not fit a 32-bit int and must still end at the upper bound, not
// fall back to page 1. A lone "-" is no number and is replaced by 1, while an empty box also jumps
// to page 1 but stays empty.
INSTANTIATE_TEST_SUITE_P(ThreePages, PageNavJump,
                         testing::Values(JumpCase{"0", 1, "1"}, JumpCase{"99", 3, "3"}, JumpCase{"2", 2, "2"},
                                         JumpCase{"3", 3, "3"}, JumpCase{"-5", 1, "1"},
                                         JumpCase{"99999999999", 3, "3"}, JumpCase{"-", 1, "1"},
                                         // An empty box reads as its lower bound, which needs no correction.
                                         JumpCase{"", 1, ""}));

TEST_F(PageNav, LeavingTheBoxAsItWasDoesNotGoBack)
{
    nav->SetRecordCount(161, 1);
    pages.clear();
    typeInJumpBox("3");
    QTest::keyClick(jumpBox(), Qt::Key_Return);
    press("首页");
    // The box still holds the 3 of the earlier jump. Leaving it must not apply that 3 again and
    // undo the move to the first page.
    QTest::keyClick(jumpBox(), Qt::Key_Tab);
    EXPECT_EQ(nav->PageIndex(), 1);
    EXPECT_EQ(pages, (QList<int>{3, 1}));
}

TEST_F(PageNav, RecountKeepsThePageUnlessItIsGone)
{
    nav->SetRecordCount(400, 4);
    EXPECT_EQ(nav->PageIndex(), 4);
    // 400 records make 5 pages, so page 4 survives the recount; 100 make 2, so it drops to page 2.
    // The signal comes each time, also when the page stays the same, so a list can reload.
    nav->SetRecordCount(400, nav->PageIndex());
    EXPECT_EQ(nav->PageIndex(), 4);
    nav->SetRecordCount(100, nav->PageIndex());
    EXPECT_EQ(nav->PageIndex(), 2);
    EXPECT_EQ(pages, (QList<int>{4, 4, 2}));
}

TEST_F(PageNav, RecountToOnePageWhileTheBoxHasTheFocusFiresOnce)
{
    nav->SetRecordCount(400, 3);
    typeInJumpBox("4");
    pages.clear();
    // The typed 4 has not been applied yet. Going down to one page disables the box, and Qt takes
    // the focus from a disabled widget, so the box is left in the middle of the recount; that must
    // not add a jump of its own.
    nav->SetRecordCount(10, 1);
    EXPECT_FALSE(jumpBox()->isEnabled());
    EXPECT_EQ(pages, QList<int>{1});
}

struct LastCase {
    int total;
    int pageIndex;
    int pageCount;
};

std::ostream &operator<<(std::ostream &os, const LastCase &c)
{
    return os << c.total << " records";
}

class PageNavLast : public PageNav, public testing::WithParamInterface<LastCase>
{
};

TEST_P(PageNavLast, ShowLastPageOpensTheLastPage)
{
    // Only the total is passed; the page follows from it and the page size of 80, so 161 records
    // open page 3 and none open page 1.
    nav->ShowLastPage(GetParam().total);
    EXPECT_EQ(nav->PageIndex(), GetParam().pageIndex);
    EXPECT_EQ(nav->PageCount(), GetParam().pageCount);
    EXPECT_EQ(pages, QList<int>{GetParam().pageIndex});
}

INSTANTIATE_TEST_SUITE_P(Counts, PageNavLast,
                         testing::Values(LastCase{0, 1, 1}, LastCase{1, 1, 1}, LastCase{80, 1, 1},
                                         LastCase{81, 2, 2}, LastCase{161, 3, 3}));

} // namespace
