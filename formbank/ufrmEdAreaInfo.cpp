/*
 * Edits a list of areas, provinces or cities in a grid backed by a TAreaEditRows object. Init must
 * run before the dialog is used, since it creates that object and fills the grid. Edits in the
 * grid go straight to the row object; adding, deleting and moving change the row object first and
 * then rebuild the grid from it. Row numbers are therefore the link between the two, and they have
 * to stay in step.
 */
#include "ufrmEdAreaInfo.h"

#include "mhMsgBox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

constexpr int NameColumn = 0;
constexpr int ParentColumn = 1;

struct TKindText {
    const char *Title;
    const char *Name;
    const char *Parent;
};

// Indexed directly by kind, so the order must stay 0 areas, 1 provinces, 2 cities.
const TKindText KindTexts[] = {
    {"编辑区域", "区域", ""},
    {"编辑省份", "省份", "所属区域"},
    {"编辑城市", "城市", "所属省份"},
};

} // namespace

TfrmEdAreaInfo::TfrmEdAreaInfo(QWidget *owner, std::shared_ptr<IDBExec> exec)
    : TDllfrmDlgBase(owner), m_exec(std::move(exec))
{
    setWindowTitle(QStringLiteral("区域省份城市"));
    resize(460, 360);
    btnOkBase->setText(QStringLiteral("保存修改"));
    // Nothing can be saved until changed() enables the button.
    btnOkBase->setEnabled(false);
    auto *layout = new QHBoxLayout(pnlCtrBase);
    grdInfo = new QTableWidget(0, 2, pnlCtrBase);
    grdInfo->verticalHeader()->hide();
    grdInfo->horizontalHeader()->setStretchLastSection(true);
    grdInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    grdInfo->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    layout->addWidget(grdInfo, 1);
    auto *side = new QVBoxLayout();
    layout->addLayout(side);
    // The handler runs inside RunShowingErrors, so the buttons that may reach the database share
    // one way of reporting errors.
    const auto button = [&](const QString &text, auto handler) {
        auto *b = new QPushButton(text, pnlCtrBase);
        // Keeps Enter from pressing a side button, which a QDialog would otherwise allow.
        b->setAutoDefault(false);
        side->addWidget(b);
        connect(b, &QPushButton::clicked, this,
                [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); });
        return b;
    };
    btnNew = button(QStringLiteral("新增"), &TfrmEdAreaInfo::btnNewClick);
    btnRename = button(QStringLiteral("重命名"), &TfrmEdAreaInfo::btnRenameClick);
    btnDel = button(QStringLiteral("删除"), &TfrmEdAreaInfo::btnDelClick);
    btnUP = new QPushButton(QStringLiteral("向上移动"), pnlCtrBase);
    btnDown = new QPushButton(QStringLiteral("向下移动"), pnlCtrBase);
    for (QPushButton *b : {btnUP, btnDown}) {
        b->setAutoDefault(false);
        side->addWidget(b);
    }
    connect(btnUP, &QPushButton::clicked, this, [this] { move(true); });
    connect(btnDown, &QPushButton::clicked, this, [this] { move(false); });
    side->addStretch(1);
    connect(grdInfo, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Filling the grid also raises itemChanged, so m_showing keeps those signals from being
        // taken for renames. Before Init there are no rows to rename.
        if (m_showing || !m_rows || item->column() != NameColumn)
            return;
        m_rows->Rename(item->row(), item->text());
        changed();
    });
}

// Kind must be 0 to 2, because it selects the headings without a range check.
void TfrmEdAreaInfo::Init(int kind, const QString &provinceName, const QString &provinceId)
{
    m_rows = std::make_unique<TAreaEditRows>(m_exec, kind, provinceId, provinceName);
    const TKindText &t = KindTexts[kind];
    setWindowTitle(QString::fromUtf8(t.Title));
    grdInfo->setHorizontalHeaderLabels({QString::fromUtf8(t.Name), QString::fromUtf8(t.Parent)});
    grdInfo->setColumnHidden(ParentColumn, kind == 0);
    // Areas and provinces have no order of their own: only cities move.
    btnUP->setVisible(kind == 2);
    btnDown->setVisible(kind == 2);
    m_rows->Load();
    showRows(0);
}

void TfrmEdAreaInfo::showRows(int current)
{
    m_showing = true;
    // Dropping to zero rows first discards the old items and parent boxes, so none survives into
    // the new fill.
    grdInfo->setRowCount(0);
    const QList<TAreaEditRows::TRow> &rows = m_rows->Rows();
    grdInfo->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        grdInfo->setItem(r, NameColumn, new QTableWidgetItem(rows[r].Name));
        if (m_rows->Kind() == 0)
            continue;
        auto *parent = new QComboBox(grdInfo);
        for (const TAreaEditRows::TChoice &c : m_rows->ParentChoices())
            parent->addItem(c.Name, c.ID);
        // An unknown parent gives index -1, which leaves the box blank instead of showing a wrong
        // parent.
        parent->setCurrentIndex(parent->findData(rows[r].ParentID));
        // The activated signal comes only from a user's choice, so the preselection above does not
        // count as a change.
        connect(parent, &QComboBox::activated, this, [this, parent] {
            // The row of the box is looked up at the change: rows move when others are deleted.
            for (int row = 0; row < grdInfo->rowCount(); ++row)
                if (grdInfo->cellWidget(row, ParentColumn) == parent)
                    m_rows->SetParent(row, parent->currentData().toString());
            changed();
        });
        grdInfo->setCellWidget(r, ParentColumn, parent);
    }
    // The wanted row is clamped to the list: after deleting row 4 of rows 0 to 4, current 4
    // becomes 3.
    if (!rows.isEmpty())
        grdInfo->setCurrentCell(qBound(0, current, int(rows.size()) - 1), NameColumn);
    m_showing = false;
}

void TfrmEdAreaInfo::changed()
{
    // Once enabled the button stays so, even if Changed() later returns false.
    btnOkBase->setEnabled(m_rows->Changed() || btnOkBase->isEnabled());
}

void TfrmEdAreaInfo::btnNewClick()
{
    const int row = m_rows->Add(QString());
    // The grid is rebuilt before editing starts, because the rename needs the new row's item to
    // exist and be current.
    showRows(row);
    changed();
    btnRenameClick();
}

void TfrmEdAreaInfo::btnRenameClick()
{
    if (QTableWidgetItem *item = grdInfo->item(grdInfo->currentRow(), NameColumn)) {
        grdInfo->setFocus();
        grdInfo->editItem(item);
    }
}

void TfrmEdAreaInfo::btnDelClick()
{
    const int row = grdInfo->currentRow();
    if (row < 0)
        return;
    if (ShowMsgBox(this, QStringLiteral("删除后将无法恢复,您确定要删除？"), mkInfo,
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    m_rows->Delete(row);
    showRows(row);
    changed();
}

void TfrmEdAreaInfo::move(bool up)
{
    const int row = grdInfo->currentRow();
    // A refused move returns before the grid is touched; otherwise the selection follows the moved
    // row, so row 2 moved up is selected as row 1.
    if (!(up ? m_rows->MoveUp(row) : m_rows->MoveDown(row)))
        return;
    showRows(up ? row - 1 : row + 1);
    changed();
}

void TfrmEdAreaInfo::btnOkBaseClick()
{
    // Saving comes before accept, so an exception here leaves the dialog open.
    m_rows->Save();
    accept();
}
