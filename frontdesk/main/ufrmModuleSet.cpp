/*
 * Shows the user's module tree with tick marks and turns the ticks back into a stored choice. The
 * constructor parses the module XML, reads the stored choice and fills the tree; OK walks the
 * tree, collects the elements of the ticked nodes and saves them. The map from node to element
 * links the two directions. Its elements point into the member document, which therefore has to
 * live as long as the dialog.
 */
#include "ufrmModuleSet.h"

#include "TmhCkTreeList.h"
#include "corehub.h"
#include "mhMsgBox.h"
#include "uModuleChoice.h"
#include "uNavTree.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

void expandAll(QTreeWidgetItem *node)
{
    node->setExpanded(true);
    for (int i = 0; i < node->childCount(); ++i)
        expandAll(node->child(i));
}

} // namespace

TfrmModuleSet::TfrmModuleSet(QWidget *owner)
    : QDialog(owner), tlModule(new TmhCkTreeList(this)),
      btnDefault(new QPushButton(QStringLiteral("恢复到初始"), this)),
      btnOk(new QPushButton(QStringLiteral("确定"), this)),
      btnCancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("frmModuleSet"));
    setWindowTitle(QStringLiteral("模块设置"));
    resize(320, 460);
    tlModule->setObjectName(QStringLiteral("tlModule"));
    tlModule->setHeaderLabels({QStringLiteral("功能模块")});
    tlModule->SetAutoChecked(true);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDefault);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tlModule, 1);
    layout->addLayout(buttons);

    // The user's own module tree, as the navigation shows it.
    if (const QByteArray *modules = ag_CurrUsMdStrm())
        m_modules.setContent(*modules);
    // A local document is enough here, since the choice is needed only while the tree is being
    // filled.
    QDomDocument stored;
    const QDomElement choice = ReadModuleChoice(stored);
    FillModuleTree(nullptr, m_modules.documentElement().firstChildElement(), choice);
    // Only the first top-level node is opened with its whole subtree; further ones keep their
    // default state.
    if (QTreeWidgetItem *first = tlModule->topLevelItem(0))
        expandAll(first);

    connect(btnOk, &QPushButton::clicked, this, [this] { RunShowingErrors(this, [this] { okClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog closes only when the removal went through; after an error it stays open.
    connect(btnDefault, &QPushButton::clicked, this, [this] {
        if (RunShowingErrors(this, [] { ClearModuleChoice(); }))
            accept();
    });
}

// Hidden elements are skipped with their subtree, as in BuildNavTree, so the dialog offers no
// module that the navigation would leave out anyway.
void TfrmModuleSet::FillModuleTree(QTreeWidgetItem *parent, const QDomElement &first,
                                   const QDomElement &choice)
{
    for (QDomElement e = first; !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("ShowInNav")) != QLatin1String("1"))
            continue;
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tlModule);
        node->setText(0, e.tagName());
        m_elements.insert(node, e);
        // Without a stored choice nothing is ticked, although the navigation then shows every
        // module.
        const bool ticked =
            !choice.isNull() &&
            !choice.firstChildElement(QStringLiteral("MdID_") + QString::number(ModuleIdOf(e))).isNull();
        TmhCkTreeList::SetImageIndex(node, ticked ? 2 : 1);
        const QDomElement child = e.firstChildElement();
        // The parents are updated from the childless elements only, after the element's own mark
        // is set.
        if (child.isNull())
            tlModule->UpdateParents(node);
        else
            FillModuleTree(node, child, choice);
    }
}

// Parents are collected before their children. The walk does not go below an unticked node, which
// matches BuildNavTree, where an unchosen element hides its whole subtree.
void TfrmModuleSet::AddChosenModules(QTreeWidgetItem *parent, QList<QDomElement> &chosen) const
{
    const int count = parent ? parent->childCount() : tlModule->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *node = parent ? parent->child(i) : tlModule->topLevelItem(i);
        // Ticked or grey: the module is shown, and so are its ticked children.
        if (TmhCkTreeList::ImageIndex(node) < 2)
            continue;
        chosen.append(m_elements.value(node));
        AddChosenModules(node, chosen);
    }
}

void TfrmModuleSet::okClick()
{
    QList<QDomElement> chosen;
    AddChosenModules(nullptr, chosen);
    // An empty choice is not the same as none: it would be stored as a root without children, and
    // the navigation would then show no module.
    if (chosen.isEmpty()) {
        ShowMsgBox(this, QStringLiteral("请至少选择一个模块"), mkInfo);
        return;
    }
    // When saving raises, accept is not reached and the ticks stay on the screen.
    SaveModuleChoice(BuildChoiceXml(chosen));
    accept();
}
