#pragma once

#include <QPointer>
#include <QWidget>

class QTabWidget;
class TfrmMain;
class TfrmRegMainPage;

// One module tab of the main window: the page of one module, sized to the tab. Showing the tab tells the
// page it is active; destroying the tab closes the page first.
class TmhTabSheet : public QWidget
{
    Q_OBJECT
public:
    TmhTabSheet(QTabWidget *pageControl, TfrmMain *mainForm);
    ~TmhTabSheet() override;

    int MdID = -1;
    // Index of the navigation node that opened it (re-mapped by module when the tree is rebuilt).
    int NavNode = -1;
    QPointer<TfrmRegMainPage> PageForm;
    TfrmMain *MainForm;

    // Takes the page into the tab.
    void SetPage(TfrmRegMainPage *page);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
