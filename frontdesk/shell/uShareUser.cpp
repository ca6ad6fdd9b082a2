/*
 * Asks with whom a record's data is shared, why, and which related modules go along. The people
 * come from formbank's user picker, and the tree of related modules is rebuilt from the sheet's
 * relations at each show. OK accepts the dialog when names are present and otherwise goes to the
 * same question as the clear button. Accepting with empty ShareIds and ShareNames is therefore the
 * result that means the sharing is to be removed.
 */
#include "uShareUser.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCkTreeList.h"
#include "formbank.h"
#include "mhLoader.h"
#include "mhMsgBox.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace
{

// Heights of the dialog with the module tree folded away and opened.
constexpr int FoldedHeight = 256;
constexpr int OpenHeight = 480;

// Image indexes of the check-box tree.
constexpr int Unticked = 1;
constexpr int Ticked = 2;

} // namespace

TShareUser::TShareUser(QWidget *owner, const QString &shareIds, const QString &shareNames, TMdSheet &sheet)
    : QDialog(owner), ShareIds(shareIds), ShareNames(shareNames), Sheet(sheet),
      btnUsChange(new QLineEdit(this)), cxmRemark(new QPlainTextEdit(QStringLiteral("(无)"), this)),
      cklstShare(new TmhCkTreeList(this)), btnOk(new QPushButton(QStringLiteral("确定"), this)),
      btnCancel(new QPushButton(QStringLiteral("取消"), this)),
      btnClear(new QPushButton(QStringLiteral("清除共享"), this)),
      btnMore(new QPushButton(QStringLiteral("更多>>"), this))
{
    setObjectName(QStringLiteral("ShareUser"));
    setWindowTitle(QStringLiteral("数据共享"));
    btnUsChange->setObjectName(QStringLiteral("btnUsChange"));
    // Read-only, so the names cannot drift from ShareIds by typing; they change through the
    // picker.
    btnUsChange->setReadOnly(true);
    btnUsChange->setText(ShareNames);
    QAction *pick = btnUsChange->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                           QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("btnUsChangeButton"));
    cxmRemark->setObjectName(QStringLiteral("cxmRemark"));
    cklstShare->setObjectName(QStringLiteral("cklstShare"));
    cklstShare->setColumnCount(4);
    cklstShare->setHeaderLabels(
        {QStringLiteral("模块名称"), QStringLiteral("共享内容"), QString(), QStringLiteral("关联关系")});
    // The two hidden columns carry the child module's ID and the relation for each node.
    cklstShare->setColumnHidden(2, true);
    cklstShare->setColumnHidden(3, true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("共享人员："), btnUsChange);
    form->addRow(QStringLiteral("共享原因："), cxmRemark);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnMore);
    buttons->addWidget(btnClear);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(cklstShare, 1);

    connect(pick, &QAction::triggered, this, [this] { RunShowingErrors(this, [this] { pickUsers(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { RunShowingErrors(this, [this] { confirm(); }); });
    connect(btnClear, &QPushButton::clicked, this,
            [this] { RunShowingErrors(this, [this] { askClear(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The caption itself is the open or folded state. The first click finds "更多>>", changes it to
    // "收起<<" and sets the height to 480; the next one goes back to 256. A changed caption must be
    // changed in the constructor's initialiser too.
    connect(btnMore, &QPushButton::clicked, this, [this] {
        const bool open = btnMore->text() == QStringLiteral("更多>>");
        btnMore->setText(open ? QStringLiteral("收起<<") : QStringLiteral("更多>>"));
        resize(width(), open ? OpenHeight : FoldedHeight);
    });
}

TShareUser::~TShareUser() = default;

// Returns the text as it stands: "(无)" if the user left it alone, an empty string if he emptied
// it.
QString TShareUser::GetReason() const
{
    return cxmRemark->toPlainText();
}

// Gives the index in the node's combo box: 0 for the related data of the owning people, 1 for all
// related data. A node without a box counts as 0.
int TShareUser::ShareContent(QTreeWidgetItem *node) const
{
    const auto *box = qobject_cast<QComboBox *>(cklstShare->itemWidget(node, 1));
    return box ? box->currentIndex() : 0;
}

void TShareUser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    resize(width(), FoldedHeight);
    RunShowingErrors(this, [this] { fillTree(); });
}

// Adds a top-level node while RootNode is null and a child of RootNode afterwards, so the root has
// to be made first. The combo box is set last because the tree accepts an item widget only for an
// item it already contains.
QTreeWidgetItem *TShareUser::addNode(const QString &caption, const QString &childMdId,
                                     const QString &relation, bool checked)
{
    auto *node = RootNode ? new QTreeWidgetItem(RootNode) : new QTreeWidgetItem(cklstShare);
    node->setText(0, caption);
    node->setText(2, childMdId);
    node->setText(3, relation);
    TmhCkTreeList::SetImageIndex(node, checked ? Ticked : Unticked);
    auto *content = new QComboBox(cklstShare);
    content->addItems({QStringLiteral("所属人员相关资料"), QStringLiteral("所有相关资料")});
    cklstShare->setItemWidget(node, 1, content);
    return node;
}

void TShareUser::fillTree()
{
    cklstShare->clear();
    // clear() has deleted the old items, so the pointer must be reset; otherwise addNode would
    // attach the new root to a deleted one.
    RootNode = nullptr;
    RootNode = addNode(QStringLiteral("全部"), QString(), QString(), true);
    auto *rootContent = qobject_cast<QComboBox *>(cklstShare->itemWidget(RootNode, 1));
    // A choice at the root is copied to all children, but a child's own choice does not change the
    // root, so single modules can differ from it afterwards.
    connect(rootContent, &QComboBox::currentIndexChanged, this, [this](int index) {
        for (int i = 0; i < RootNode->childCount(); ++i)
            if (auto *box = qobject_cast<QComboBox *>(cklstShare->itemWidget(RootNode->child(i), 1)))
                box->setCurrentIndex(index);
    });

    const std::shared_ptr<ISessionServices> session = SessionServices();
    const std::shared_ptr<IAppCache> cache = session->AppCache();
    TClientDataSet rlts = cache->GetMdSheetRltsOf(Sheet.ID, false);
    for (rlts.First(); !rlts.Eof(); rlts.Next()) {
        const QString childId = rlts.AsString(QStringLiteral("ChildMdId"));
        const QString caption = rlts.AsString(QStringLiteral("ChildCaption"));
        const int rltType = rlts.FieldValue(QStringLiteral("RltType")).toInt();
        // For a child with a module node, RltType 1 takes the mapped field's name as relation, 0
        // and 2 take "MstRcID", and other values leave it empty. Type 3 is the one that starts
        // unticked.
        if (!session->ModuleXmlNd(childId).isNull()) {
            QString relation;
            if (rltType == 1)
                relation = rlts.AsString(QStringLiteral("RltDtMappingFtName"));
            else if (rltType == 0 || rltType == 2)
                relation = QStringLiteral("MstRcID");
            addNode(caption, childId, relation, rltType != 3);
        } else if (const TMdSheet *child = cache->GetMdSheet(childId, false);
                   child && child->GetIsDetialObj()) {
            // A child without a module node is listed only if its sheet is a detail object. Its
            // relation column then holds the type number as text, for example "2", and it starts
            // ticked. Other children are left out.
            addNode(caption, childId, QString::number(rltType), true);
        }
    }
    RootNode->setExpanded(true);
}

// The picker gets the current IDs and names to start from, and the box shows the new names only
// when it returns true.
void TShareUser::pickUsers()
{
    void *handle = nullptr;
    const auto pick = RequireDllProcAs<TPfrmSmSelDepUserProc>("formbank.dll", "Pfrm_SmSelDepUser", handle);
    const TDllHandleGuard guard(handle);
    if (pick(this, ShareIds, ShareNames, 1, 1, QString()))
        btnUsChange->setText(ShareNames);
}

// Any answer but Yes leaves the dialog open with the chosen people unchanged.
void TShareUser::askClear()
{
    if (ShowMsgBox(this, QStringLiteral("是否清空数据共享?"), mkInfo, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    ShareIds.clear();
    ShareNames.clear();
    accept();
}

// Goes by the displayed names, and a text of blanks counts as empty. OK without people is thus a
// request to clear the sharing, and it is confirmed first.
void TShareUser::confirm()
{
    if (!btnUsChange->text().trimmed().isEmpty()) {
        accept();
        return;
    }
    askClear();
}
