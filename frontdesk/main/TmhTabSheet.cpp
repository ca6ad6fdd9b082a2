/*
 * Hosts one page widget that fills the tab and passes show, resize and destruction on to it.
 * PageForm is a QPointer, so it turns null when the page is destroyed first, and the handlers then
 * leave the page out.
 */
#include "TmhTabSheet.h"

#include "mhMessage.h"
#include "uPageMessages.h"
#include "ufrmRegMainPage.h"

#include <QResizeEvent>
#include <QTabWidget>

TmhTabSheet::TmhTabSheet(QTabWidget *pageControl, TfrmMain *mainForm)
    : QWidget(pageControl), MainForm(mainForm)
{
    setObjectName(QStringLiteral("mhTabSheet"));
}

TmhTabSheet::~TmhTabSheet()
{
    if (PageForm) {
        // The page saves and lets go of what it holds; what it raises must not stop the tab from closing.
        try {
            mhSendMessage(PageForm, WM_FRM_CLOSE, 0, 0);
        } catch (...) {
        }
    }
}

void TmhTabSheet::SetPage(TfrmRegMainPage *page)
{
    PageForm = page;
    page->setParent(this);
    page->setWindowFlags(Qt::Widget);
    page->setGeometry(0, 0, width(), height());
    // setParent hides the widget, so it has to be shown again.
    page->show();
}

void TmhTabSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (PageForm)
        mhPostMessage(PageForm, WM_PAGE_ACTIVATED, 0, 0);
}

void TmhTabSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (PageForm) {
        PageForm->setGeometry(0, 0, event->size().width(), event->size().height());
        PageForm->show();
    }
}
