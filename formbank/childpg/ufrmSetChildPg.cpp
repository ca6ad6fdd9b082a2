#include "ufrmSetChildPg.h"

#include "TMdSheet.h"
#include "TmhCkTreeList.h"
#include "mhMsgBox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// The check image is drawn in column 0, so the caption is there and the id hidden after it.
constexpr int CaptionColumn = 0;
constexpr int IdColumn = 1;
constexpr int Unticked = 1;
constexpr int Ticked = 2;

} // namespace

TfrmSetChildPg::TfrmSetChildPg(QWidget *owner, const TMdSheet &sheet) : TDllfrmDlgBase(owner), m_sheet(sheet)
{
    setWindowTitle(QStringLiteral("从属分页设置"));
    resize(593, 363);
    auto *layout = new QHBoxLayout(pnlCtrBase);
    cklstChildPg = new TmhCkTreeList(pnlCtrBase);
    cklstChildPg->SetAutoChecked(true);
    cklstChildPg->setColumnCount(2);
    cklstChildPg->setHeaderLabels({QStringLiteral("名称"), QString()});
    cklstChildPg->setColumnHidden(IdColumn, true);
    layout->addWidget(cklstChildPg);
    auto *buttons = new QVBoxLayout;
    btnUp = new QPushButton(QStringLiteral("向上移动"), pnlCtrBase);
    btnDown = new QPushButton(QStringLiteral("向下移动"), pnlCtrBase);
    buttons->addWidget(btnUp);
    buttons->addWidget(btnDown);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnUp, &QPushButton::clicked, this, [this] { move(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { move(1); });
}

TfrmSetChildPg *TfrmSetChildPg::CreateForUser(QWidget *owner, const QDomDocument &setting,
                                              const TMdSheet &sheet)
{
    auto *dialog = new TfrmSetChildPg(owner, sheet);
    dialog->m_root = new QTreeWidgetItem(dialog->cklstChildPg);
    dialog->m_root->setText(CaptionColumn, sheet.GetCaption() + QStringLiteral("从属分页"));
    TmhCkTreeList::SetImageIndex(dialog->m_root, Unticked);
    for (const TChildPgRow &row : TChildPgChoice::UserRows(sheet, setting)) {
        auto *item = new QTreeWidgetItem(dialog->m_root);
        item->setText(IdColumn, row.Id);
        item->setText(CaptionColumn, row.Caption);
        TmhCkTreeList::SetImageIndex(item, row.Ticked ? Ticked : Unticked);
    }
    if (dialog->m_root->childCount() > 0)
        dialog->cklstChildPg->UpdateParents(dialog->m_root->child(0));
    dialog->m_root->setExpanded(true);
    return dialog;
}

QList<TChildPgRow> TfrmSetChildPg::Rows() const
{
    QList<TChildPgRow> rows;
    for (int i = 0; m_root && i < m_root->childCount(); ++i) {
        const QTreeWidgetItem *item = m_root->child(i);
        TChildPgRow row;
        row.Id = item->text(IdColumn);
        row.Caption = item->text(CaptionColumn);
        row.Ticked = TmhCkTreeList::ImageIndex(item) == Ticked;
        rows.append(row);
    }
    return rows;
}

void TfrmSetChildPg::move(int step)
{
    QTreeWidgetItem *item = cklstChildPg->currentItem();
    QTreeWidgetItem *parent = item ? item->parent() : nullptr;
    if (!parent)
        return;
    const int from = parent->indexOfChild(item);
    const int to = from + step;
    if (to < 0 || to >= parent->childCount())
        return;
    parent->takeChild(from);
    parent->insertChild(to, item);
    cklstChildPg->setCurrentItem(item);
}

void TfrmSetChildPg::btnOkBaseClick()
{
    bool saved = false;
    RunShowingErrors(this, [&] { saved = TChildPgChoice::SaveUserChoice(m_sheet.ID, Rows()); });
    if (!saved) {
        ShowMsgBox(this, QStringLiteral("从属分页设置失败"), mkInfo);
        return;
    }
    ShowMsgBox(this, QStringLiteral("从属分页设置保存成功"), mkInfo);
    accept();
}
