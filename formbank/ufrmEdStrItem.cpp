/*
 * Keeps an ordered list of texts as top-level rows of a tree, which is the only place the list is
 * stored. Descendants fill it with SetItems and read it with Items. Moving a row takes the texts
 * out, reorders them and rebuilds all rows, so row pointers don't outlast a move.
 */
#include "ufrmEdStrItem.h"

#include "uOptionList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmEdStrItem::TfrmEdStrItem(QWidget *owner) : TDllfrmDlgBase(owner)
{
    btnOkBase->setText(QStringLiteral("保存"));
    auto *layout = new QHBoxLayout(pnlCtrBase);
    tvOption = new QTreeWidget(pnlCtrBase);
    tvOption->setColumnCount(1);
    tvOption->header()->hide();
    tvOption->setRootIsDecorated(false);
    tvOption->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    layout->addWidget(tvOption, 1);
    auto *side = new QVBoxLayout();
    layout->addLayout(side);
    const auto button = [&](const QString &text, void (TfrmEdStrItem::*handler)()) {
        auto *b = new QPushButton(text, pnlCtrBase);
        // Otherwise Enter, pressed to finish typing a name, could press one of these buttons in
        // the dialog.
        b->setAutoDefault(false);
        side->addWidget(b);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    btnNew = button(QStringLiteral("新增选项"), &TfrmEdStrItem::btnNewClick);
    btnRemove = button(QStringLiteral("移除选项"), &TfrmEdStrItem::btnRemoveClick);
    btnRename = button(QStringLiteral("重命名"), &TfrmEdStrItem::btnRenameClick);
    btnUP = button(QStringLiteral("向上移动"), &TfrmEdStrItem::btnUPClick);
    btnDown = button(QStringLiteral("向下移动"), &TfrmEdStrItem::btnDownClick);
    side->addStretch(1);
}

QStringList TfrmEdStrItem::Items() const
{
    QStringList items;
    for (int i = 0; i < tvOption->topLevelItemCount(); ++i)
        items << tvOption->topLevelItem(i)->text(0);
    return items;
}

void TfrmEdStrItem::SetItems(const QStringList &items)
{
    // This deletes the existing rows and with them the current selection, so callers select again
    // afterwards.
    tvOption->clear();
    for (const QString &text : items) {
        auto *row = new QTreeWidgetItem(tvOption, QStringList{text});
        // Tree items are not editable by default, and without this flag neither double-click nor
        // the rename button could open an editor.
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
}

void TfrmEdStrItem::btnNewClick()
{
    // Giving the tree as parent appends the row at the end, wherever the selection was.
    auto *row = new QTreeWidgetItem(tvOption, QStringList{QStringLiteral("新建选项")});
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    tvOption->setCurrentItem(row);
}

void TfrmEdStrItem::btnRemoveClick()
{
    // With no current row this deletes a null pointer, which does nothing; deleting an item also
    // takes it out of the tree.
    delete tvOption->currentItem();
}

void TfrmEdStrItem::btnRenameClick()
{
    if (QTreeWidgetItem *row = tvOption->currentItem()) {
        tvOption->setFocus();
        tvOption->editItem(row, 0);
    }
}

void TfrmEdStrItem::move(bool up)
{
    QTreeWidgetItem *row = tvOption->currentItem();
    if (!row)
        return;
    // The index is taken before the rebuild, because SetItems deletes the row it came from.
    const int index = tvOption->indexOfTopLevelItem(row);
    QStringList items = Items();
    if (!(up ? optionlist::MoveUp(items, index) : optionlist::MoveDown(items, index)))
        return;
    SetItems(items);
    // Selecting the moved text lets repeated presses carry it on: from index 2, up selects 1 and
    // down selects 3.
    tvOption->setCurrentItem(tvOption->topLevelItem(up ? index - 1 : index + 1));
}

void TfrmEdStrItem::btnUPClick()
{
    move(true);
}

void TfrmEdStrItem::btnDownClick()
{
    move(false);
}
