#pragma once

#include "mhExport.h"

#include <QWidget>

class QLabel;
class TmhSpinEdit;

// The pager bar under a record list. The owner counts its records, calls SetRecordCount and loads the page
// named by PageIndex whenever OnPageIndexChange fires; that happens on every SetRecordCount and every
// navigation, so the handler must not call SetRecordCount itself.
class MH_EXPORT TmhRcPageNav : public QWidget
{
    Q_OBJECT
public:
    explicit TmhRcPageNav(QWidget *parent = nullptr);
    ~TmhRcPageNav() override;

    int TotalRecord() const { return m_totalRecord; }
    int PageRcCount() const { return m_pageRcCount; }
    void SetPageRcCount(int count) { m_pageRcCount = count; }
    int PageIndex() const { return m_pageIndex; }
    int PageCount() const { return m_pageCount; }

    void SetRecordCount(int total, int page);
    // Lists that show the newest records last open on their last page.
    void ShowLastPage(int total);

signals:
    void OnPageIndexChange(TmhRcPageNav *sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *addLink(const QString &text, const char *name);
    void Navigate(QLabel *link);
    void Refresh();
    void Jump();
    void jumpKeyDown(TmhSpinEdit *sender, int &key, Qt::KeyboardModifiers shift);
    void showPageLabel();
    int pagesFor(int total) const;

    int m_totalRecord = 0;
    int m_pageRcCount = 80;
    int m_pageIndex = 1;
    int m_pageCount = 1;

    QLabel *m_lblTotal = nullptr;
    QLabel *m_lnkFirst = nullptr;
    QLabel *m_lnkPrior = nullptr;
    QLabel *m_lnkNext = nullptr;
    QLabel *m_lnkLast = nullptr;
    QLabel *m_lblPage = nullptr;
    QLabel *m_lnkJump = nullptr;
    TmhSpinEdit *m_edtJump = nullptr;
    bool m_jumpTyped = false; // the user changed the box since the last jump
    QLabel *m_lblPageUnit = nullptr;
};
