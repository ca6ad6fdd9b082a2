/*
 * Shows the personal and the public folders as two branches of one tree and hands back the chosen
 * node. Each node keeps its folder id and type as item data, so the OK handler needs only the
 * current node to fill DirId and DirType, and its chain of parents to build Path. The caller reads
 * these three after the dialog was accepted.
 */
#include "ufrmSelDocDir.h"

#include "mhMsgBox.h"
#include "uDocFolders.h"

#include <QDomElement>
#include <QFrame>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

constexpr int IdRole = Qt::UserRole;
constexpr int TypeRole = Qt::UserRole + 1;

// With a parent given, tree is not used and may be null; without one, the node becomes a top node
// of tree.
QTreeWidgetItem *addNode(QTreeWidgetItem *parent, QTreeWidget *tree, const QString &caption,
                         const QString &id, int type)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    node->setText(0, caption);
    node->setData(0, IdRole, id);
    node->setData(0, TypeRole, type);
    return node;
}

void addDirNodes(QTreeWidgetItem *parent, const QDomElement &element)
{
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // A missing or non-numeric DirType becomes 0, as toInt gives 0 on failure.
        QTreeWidgetItem *node = addNode(parent, nullptr, e.tagName(), e.attribute(QStringLiteral("DirID")),
                                        e.attribute(QStringLiteral("DirType")).toInt());
        addDirNodes(node, e);
    }
}

} // namespace

TfrmSelDocDir::TfrmSelDocDir(QWidget *owner) : TDllfrmDlgBase(owner)
{
    setWindowTitle(QStringLiteral("选择文档目录"));
    resize(360, 400);
    auto *layout = new QVBoxLayout(pnlCtrBase);
    lstDir = new QTreeWidget(pnlCtrBase);
    lstDir->setHeaderLabels({QStringLiteral("文件目录")});
    layout->addWidget(lstDir);
}

void TfrmSelDocDir::showEvent(QShowEvent *event)
{
    TDllfrmDlgBase::showEvent(event);
    // The tree is built at the first show only, so a later show keeps the selection.
    if (!m_built) {
        m_built = true;
        RunShowingErrors(this, [this] { BuildDirTree(); });
    }
}

void TfrmSelDocDir::BuildDirTree()
{
    lstDir->clear();
    // The top nodes can be chosen too: they give an empty DirId, with type 0 for personal and 3
    // for public.
    QTreeWidgetItem *mine = addNode(nullptr, lstDir, QStringLiteral("我的文档"), QString(), 0);
    addDirNodes(mine, TDocFolders::Personal(true).documentElement());
    QTreeWidgetItem *pub = addNode(nullptr, lstDir, QStringLiteral("公共文档"), QString(), 3);
    addDirNodes(pub, TDocFolders::Public(true).documentElement());
    lstDir->expandAll();
}

QString TfrmSelDocDir::FolderPath(const QTreeWidgetItem *node)
{
    QStringList captions;
    // Walks upwards, so each caption goes in front: b under a under 我的文档 gives 我的文档\a\b.
    for (; node; node = node->parent())
        captions.prepend(node->text(0));
    return captions.join(QLatin1Char('\\'));
}

void TfrmSelDocDir::btnOkBaseClick()
{
    const QTreeWidgetItem *node = lstDir->currentItem();
    if (!node) {
        ShowMsgBox(this, QStringLiteral("请选择上传目录"), mkInfo);
        return;
    }
    Path = FolderPath(node);
    DirId = node->data(0, IdRole).toString();
    DirType = node->data(0, TypeRole).toInt();
    accept();
}
