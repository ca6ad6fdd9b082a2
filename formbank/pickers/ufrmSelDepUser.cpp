/*
 * Shows departments beside their users and turns what is picked there into the dialog's answers.
 * The data is loaded at the first show, not in the constructor. Making a department current
 * refills the user list from m_choice, and ticks are written back to m_choice at once, so the list
 * can be cleared without losing them. OK and the empty-value button both settle the choice in
 * m_choice, copy the answers out and accept.
 */
#include "ufrmSelDepUser.h"

#include "ISessionServices.h"
#include "TmhCkTreeList.h"
#include "corehub.h"
#include "mhMsgBox.h"
#include "mhOpenDataSet.h"
#include "uFrmSelDep.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>

namespace
{

// The order must match the header labels and the texts cklstDepClick gives an item.
enum TUserColumn { ucCode, ucName, ucOrgName, ucID, ucOrgID };

} // namespace

TfrmSelDepUser::TfrmSelDepUser(QWidget *owner, const QString &extraFieldName, bool, bool multi)
    : TDllfrmDlgBase(owner), ExtraFieldName(extraFieldName), m_multi(multi)
{
    setWindowTitle(QStringLiteral("选择人员"));
    setSizeGripEnabled(true);
    setMinimumSize(550, 350);
    auto *layout = new QHBoxLayout(pnlCtrBase);
    auto *split = new QSplitter(pnlCtrBase);
    layout->addWidget(split);
    cklstDep = new TmhCkTreeList(split);
    cklstDep->setColumnCount(3);
    cklstDep->setHeaderLabels({QStringLiteral("部门名称"), QStringLiteral("ID"), QStringLiteral("ParentNo")});
    cklstDep->setColumnHidden(1, true);
    cklstDep->setColumnHidden(2, true);
    cklstDep->SetShowCheck(false);
    cklstUser = new TmhCkTreeList(split);
    cklstUser->setRootIsDecorated(false);
    cklstUser->setColumnCount(5);
    cklstUser->setHeaderLabels({QStringLiteral("编码"), QStringLiteral("人员姓名"),
                                QStringLiteral("所属部门"), QStringLiteral("ID"),
                                QStringLiteral("OwnerOrgId")});
    cklstUser->setColumnHidden(ucID, true);
    cklstUser->setColumnHidden(ucOrgID, true);
    cklstUser->SetShowCheck(multi);
    split->setStretchFactor(1, 2);
    btnNull = new QPushButton(QStringLiteral("选择空值"), pnlBtnBase);
    static_cast<QHBoxLayout *>(pnlBtnBase->layout())->insertWidget(0, btnNull);
    resize(600, 400);

    connect(cklstDep, &QTreeWidget::currentItemChanged, this,
            [this] { RunShowingErrors(this, [this] { cklstDepClick(); }); });
    connect(cklstUser, &TmhCkTreeList::OnCheckedChange, this, &TfrmSelDepUser::cklstUserCheckedChange);
    // In multiple mode a double click confirms the ticked users, not the clicked row, since it
    // takes the same path as OK.
    connect(cklstUser, &QTreeWidget::itemDoubleClicked, this,
            [this] { RunShowingErrors(this, [this] { btnOkBaseClick(); }); });
    connect(btnNull, &QPushButton::clicked, this, &TfrmSelDepUser::btnNullClick);
}

void TfrmSelDepUser::showEvent(QShowEvent *event)
{
    TDllfrmDlgBase::showEvent(event);
    if (!m_loaded)
        RunShowingErrors(this, [this] { LoadDeps(); });
}

void TfrmSelDepUser::LoadDeps()
{
    // Set before the queries, so a load that raises is not run again by a later show event.
    m_loaded = true;
    QString allowed;
    ag_CurrUsQueryDepIds(allowed);
    const std::shared_ptr<ISessionServices> session = SessionServices();
    m_choice.Load(
        OpenDataSet(*session->DbExec(), QStringLiteral("select * from s_org Order By TreeLevel,Serial")),
        session->AppCache()->GetQueryUsers(false), allowed);
    // m_deps must be filled before an item is made current: cklstDepClick looks the item up in it
    // and passes the position to UsersOf as the node index.
    m_deps = FillRightTree(cklstDep, m_choice.Tree(), false);
    if (QTreeWidgetItem *first = cklstDep->topLevelItem(0)) {
        first->setExpanded(true);
        // Selecting the first department lists its users at once.
        cklstDep->setCurrentItem(first);
    }
}

void TfrmSelDepUser::cklstDepClick()
{
    const TClientDataSet users = m_choice.UsersOf(int(m_deps.indexOf(cklstDep->currentItem())));
    TClientDataSet rows(users);
    // Without the block, clearing and setting images could reach cklstUserCheckedChange as if the
    // user had ticked something.
    QSignalBlocker block(cklstUser);
    cklstUser->clear();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString id = rows.AsString(QStringLiteral("ID"));
        auto *item = new QTreeWidgetItem(cklstUser, {rows.AsString(QStringLiteral("Code")),
                                                     rows.AsString(QStringLiteral("Name")),
                                                     rows.AsString(QStringLiteral("OwnerOrgIDValues")), id,
                                                     rows.AsString(QStringLiteral("OwnerOrgID"))});
        // Multiple mode shows 2 for a chosen user and 1 for one that is not; single mode has no
        // ticks and uses 0.
        TmhCkTreeList::SetImageIndex(item, m_multi ? (m_choice.IsChosen(id) ? 2 : 1) : 0);
    }
    if (cklstUser->topLevelItemCount() > 0)
        cklstUser->setCurrentItem(cklstUser->topLevelItem(0));
}

void TfrmSelDepUser::cklstUserCheckedChange(QTreeWidgetItem *node)
{
    m_choice.SetChosen(node->text(ucID), TmhCkTreeList::ImageIndex(node) == 2);
}

void TfrmSelDepUser::btnOkBaseClick()
{
    if (m_multi) {
        m_choice.ChooseChosen(ExtraFieldName);
    } else {
        // A department without users leaves no current item, and ChooseOne then gets an empty id.
        QTreeWidgetItem *user = cklstUser->currentItem();
        m_choice.ChooseOne(user ? user->text(ucID) : QString(), ExtraFieldName);
    }
    takeAnswers();
    accept();
}

void TfrmSelDepUser::btnNullClick()
{
    // The dialog is accepted here too, so a caller tells this from a picked user by the empty
    // answers.
    m_choice.ChooseNone();
    takeAnswers();
    accept();
}

void TfrmSelDepUser::takeAnswers()
{
    Ids = m_choice.Ids;
    Names = m_choice.Names;
    OrgIds = m_choice.OrgIds;
    OrgNames = m_choice.OrgNames;
    ExtraValue = m_choice.ExtraValue;
}
