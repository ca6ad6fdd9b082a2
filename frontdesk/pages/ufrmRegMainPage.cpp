/*
 * Gives module pages their common frame: the toolbar, the advanced query bar, four standard
 * actions and a tab widget for the content. Messages from the main window come in through event
 * and are turned into action signals; the page answers by posting its action and query states to
 * MainHandle. InitPage reads the module node, loads the sheet, applies the rights and then posts
 * both states. Derived pages fill in the empty virtual methods and connect the actions to their
 * own handlers.
 */
#include "ufrmRegMainPage.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TQuickSearch.h"
#include "business.h"
#include "mhMessage.h"
#include "mhMsgBox.h"
#include "uGridHd.h"
#include "uPageMessages.h"
#include "uPageRegistry.h"

#include <QAction>
#include <QLineEdit>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>

namespace
{

TPageRegistration<TfrmRegMainPage> registration(QStringLiteral("TfrmRegMainPage"));

// The actions start disabled and hidden, so nothing is offered before the rights are known.
// ApplyRights changes only the visibility; enabling them is left to the derived page.
QAction *baseAction(QObject *owner, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(false);
    action->setVisible(false);
    return action;
}

bool shown(const QAction *action)
{
    return action->isEnabled() && action->isVisible();
}

} // namespace

// The Qt::Widget flag lets this QMainWindow sit inside its owner as a plain child; by default it
// would open as a window of its own.
TfrmRegMainPage::TfrmRegMainPage(QWidget *owner)
    : QMainWindow(owner, Qt::Widget), actNew(baseAction(this, "actNew", QStringLiteral("新建"))),
      actEdit(baseAction(this, "actEdit", QStringLiteral("编辑"))),
      actDelete(baseAction(this, "actDelete", QStringLiteral("删除"))),
      actRefashRc(baseAction(this, "actRefashRc", QStringLiteral("刷新数据"))),
      dxbrRegPage(new QToolBar(QStringLiteral("BarRegPage"), this)),
      BarAdvQuery(new QToolBar(QStringLiteral("BarAdvQuery"), this)), brdtmQuery(new QLineEdit(this)),
      mhCtrAdvQuery(new TQuickSearch(this)), PgFrmBorderBase(new QTabWidget(this))
{
    dxbrRegPage->setObjectName(QStringLiteral("dxbrRegPage"));
    BarAdvQuery->setObjectName(QStringLiteral("BarAdvQuery"));
    // The bars keep their place, and hiding their toggle actions keeps them out of the menu with
    // which QMainWindow lets the user switch toolbars off.
    for (QToolBar *bar : {dxbrRegPage, BarAdvQuery}) {
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->toggleViewAction()->setVisible(false);
    }
    setContextMenuPolicy(Qt::NoContextMenu);

    // Has to stay the first action added: the record page takes the first action of this bar as
    // the point before which it inserts new, edit and delete.
    dxBarAdvQuery = dxbrRegPage->addAction(QStringLiteral("更多查询"));
    dxBarAdvQuery->setObjectName(QStringLiteral("dxBarAdvQuery"));
    dxBarAdvQuery->setToolTip(QStringLiteral("更多查询"));
    dxBarAdvQuery->setCheckable(true);
    brdtmQuery->setObjectName(QStringLiteral("brdtmQuery"));
    brdtmQuery->setToolTip(QStringLiteral("快速查询"));
    brdtmQuery->setFixedWidth(155);
    QAction *queryButton = brdtmQuery->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                                 QLineEdit::TrailingPosition);
    queryButton->setObjectName(QStringLiteral("brdtmQueryButton"));
    dxbrRegPage->addWidget(brdtmQuery);
    brbtnShowAllRc = dxbrRegPage->addAction(QStringLiteral("显示全部"));
    brbtnShowAllRc->setObjectName(QStringLiteral("brbtnShowAllRc"));
    brbtnRefash = dxbrRegPage->addAction(QStringLiteral("刷新"));
    brbtnRefash->setObjectName(QStringLiteral("brbtnRefash"));
    addToolBar(Qt::TopToolBarArea, dxbrRegPage);
    // The break puts the advanced query bar on a row of its own below the main toolbar.
    addToolBarBreak(Qt::TopToolBarArea);
    mhCtrAdvQuery->setObjectName(QStringLiteral("mhCtrAdvQuery"));
    BarAdvQuery->addWidget(mhCtrAdvQuery);
    addToolBar(Qt::TopToolBarArea, BarAdvQuery);
    PgFrmBorderBase->setObjectName(QStringLiteral("PgFrmBorderBase"));
    setCentralWidget(PgFrmBorderBase);

    const auto search = [this] { RunShowingErrors(this, [this] { QuickQueryClick(); }); };
    connect(queryButton, &QAction::triggered, this, search);
    connect(brdtmQuery, &QLineEdit::returnPressed, this, search);
    // Painting is held back while the bar and the control in it change together, so no
    // half-changed layout is drawn.
    connect(dxBarAdvQuery, &QAction::toggled, this, [this](bool down) {
        setUpdatesEnabled(false);
        BarAdvQuery->setVisible(down);
        mhCtrAdvQuery->setVisible(down);
        setUpdatesEnabled(true);
    });
}

TfrmRegMainPage::~TfrmRegMainPage() = default;

// Posts both states again, since they may have been posted for another page in the meantime.
// PostQueryState is virtual, so a derived page reports its own query tools.
void TfrmRegMainPage::PageActivated()
{
    PostActionState();
    PostQueryState();
}

// Packs one bit per action, set only if the action is both enabled and visible. With new and
// refresh available and the other two not, the value is 1 + 8 = 9.
void TfrmRegMainPage::PostActionState()
{
    const int bits = (shown(actNew) ? 1 : 0) | (shown(actEdit) ? 2 : 0) | (shown(actDelete) ? 4 : 0) |
                     (shown(actRefashRc) ? 8 : 0);
    mhPostMessage(MainHandle, WM_PAGE_ACTION_STATE, bits, 0);
}

void TfrmRegMainPage::PostQueryState()
{
    mhPostMessage(MainHandle, WM_PAGE_QUERY_STATE, 0, 0);
}

// The codes 1, 2 and 3 must match those that event passes to runPageAction, or a button could be
// visible and its message still be refused. Refresh is hidden here, and a page that can reload
// shows it in its override.
void TfrmRegMainPage::ApplyRights()
{
    actNew->setVisible(bs_VerifyOpCtr(MdID, 1));
    actEdit->setVisible(bs_VerifyOpCtr(MdID, 2));
    actDelete->setVisible(bs_VerifyOpCtr(MdID, 3));
    actRefashRc->setVisible(false);
}

// MainHandle is set before anything is posted, and MdID and MdSheet before ApplyRights, whose
// overrides read them. A derived InitPage therefore calls this one first.
void TfrmRegMainPage::InitPage(const QDomElement &moduleNode, QObject *mainHandle)
{
    dxbrRegPage->setVisible(false);
    BarAdvQuery->setVisible(false);
    MainHandle = mainHandle;
    ModuleNode = moduleNode;
    bool ok = false;
    const int id = moduleNode.attribute(QStringLiteral("MdID")).toInt(&ok);
    // A missing or non-numeric attribute gives -1: "12" becomes 12, while "" and "abc" become -1,
    // not the 0 that toInt returns on failure.
    MdID = moduleNode.hasAttribute(QStringLiteral("MdID")) && ok ? id : -1;
    MdSheetID = moduleNode.attribute(QStringLiteral("MDSheetID"));
    // A module without a sheet ID is allowed and has a null MdSheet, so code that uses the sheet
    // tests for it or refuses the page, as the record page does.
    MdSheet = MdSheetID.isEmpty() ? nullptr : SessionServices()->AppCache()->GetMdSheet(MdSheetID, false);
    ApplyRights();
    PostActionState();
    PostQueryState();
}

// Does nothing, so a page without a filterable list can be given a filter without harm.
void TfrmRegMainPage::ApplyFilter(TFilterBase *)
{
}

void TfrmRegMainPage::RefreshPage()
{
}

void TfrmRegMainPage::QuickQueryClick()
{
}

// Prepares the quick search box from the sheet and loads the fields of the advanced query. The box
// is usable only if the sheet names a quick query field; without a sheet both steps are skipped
// and the box stays disabled.
void TfrmRegMainPage::SetupQuickQuery()
{
    brdtmQuery->clear();
    brdtmQuery->setEnabled(false);
    QuickQryField = MdSheet ? MdSheet->RootNode.attribute(QStringLiteral("QuickQryName")) : QString();
    brdtmQuery->setEnabled(!QuickQryField.isEmpty());
    QDomElement field;
    if (!QuickQryField.isEmpty()) {
        // The field is first sought by element name in the main table, then among the related
        // tables by their mapping attribute. The loop ends once field is set, so the first match
        // wins.
        field = MdSheet->MstTbNode.firstChildElement(QuickQryField);
        for (QDomElement e = MdSheet->RltTbsNode.firstChildElement(); field.isNull() && !e.isNull();
             e = e.nextSiblingElement())
            if (e.attribute(QStringLiteral("RltDtMappingValuesFtName")) == QuickQryField)
                field = e;
    }
    // Cleared first, so a field that was not found leaves no prompt from an earlier call. The box
    // then still works and shows the general tooltip.
    QuickQryPrompt.clear();
    if (!field.isNull())
        QuickQryPrompt = QStringLiteral("请输入") + field.attribute(QStringLiteral("Caption"));
    // The prompt stands in the empty box without becoming its value, so a search never looks for it.
    brdtmQuery->setPlaceholderText(QuickQryPrompt);
    brdtmQuery->setToolTip(QuickQryPrompt.isEmpty() ? QStringLiteral("快速查询") : QuickQryPrompt);
    if (MdSheet) {
        QDomDocument columns;
        SessionServices()->AppCache()->GetGridColXml(MdSheetID, false, columns);
        mhCtrAdvQuery->LoadFields(MdSheet->XmlDoc, columns, TGridHd::HiddenPurchaseFields(MdSheetID));
    }
    BarAdvQuery->setVisible(false);
}

// Checks the right by opCtr, so the caller has to pass the code that belongs to the action. An
// action with nothing connected to it simply has no effect.
void TfrmRegMainPage::runPageAction(QAction *action, int opCtr)
{
    // A page message may arrive after the rights changed or for a hidden action: ask again.
    if (!bs_VerifyOpCtr(MdID, opCtr))
        return;
    // The execute handler runs also for a disabled action, as the main window's button asked for it.
    emit action->triggered(action->isChecked());
}

// The type is tested before the cast, since only then is the event a TMhMessage. Returning true
// marks a message as handled, and unknown ones go on to QMainWindow.
bool TfrmRegMainPage::event(QEvent *e)
{
    if (!TMhMessage::IsMhMessage(e))
        return QMainWindow::event(e);
    switch (static_cast<TMhMessage *>(e)->Msg()) {
    case WM_FRM_CLOSE:
        close();
        return true;
    case WM_PAGE_NEW:
        RunShowingErrors(this, [this] { runPageAction(actNew, 1); });
        return true;
    case WM_PAGE_EDIT:
        RunShowingErrors(this, [this] { runPageAction(actEdit, 2); });
        return true;
    case WM_PAGE_DELETE:
        RunShowingErrors(this, [this] { runPageAction(actDelete, 3); });
        return true;
    case WM_PAGE_REFRESH:
        // Refresh has no right of its own to check, so the signal is emitted directly and reaches
        // the handler even while the action is hidden.
        RunShowingErrors(this, [this] { emit actRefashRc->triggered(false); });
        return true;
    case WM_PAGE_ACTIVATED:
        RunShowingErrors(this, [this] { PageActivated(); });
        return true;
    default:
        return QMainWindow::event(e);
    }
}
