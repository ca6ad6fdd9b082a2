/*
 * Lets the user tick the fields that a duplicate search should compare. The constructor builds the
 * dialog with only a root entry, the first show adds one child for each eligible field of the
 * sheet, and okClick collects the ticked ones into Fields. Image index 1 marks an unticked entry
 * and 2 a ticked one.
 */
#include "ufrmSearchSame.h"

#include "TMdSheet.h"
#include "TmhCkTreeList.h"
#include "mhMsgBox.h"
#include "uGridHd.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The sheet is only pointed to and must outlive the first show. It may be null: the root caption
// is then empty and no fields are added.
TfrmSearchSame::TfrmSearchSame(QWidget *owner, const TMdSheet *sheet)
    : QDialog(owner), cklstGridCol(new TmhCkTreeList(this)),
      btnOk(new QPushButton(QStringLiteral("确定"), this)),
      btnCancel(new QPushButton(QStringLiteral("取消"), this)), m_sheet(sheet)
{
    setObjectName(QStringLiteral("frmSearchSame"));
    setWindowTitle(QStringLiteral("查重"));
    setFixedSize(298, 350);
    cklstGridCol->setObjectName(QStringLiteral("cklstGridCol"));
    cklstGridCol->setHeaderLabels({QStringLiteral("字段名称"), QStringLiteral("FieldName")});
    cklstGridCol->setColumnHidden(1, true);
    cklstGridCol->SetAutoChecked(true);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    RootEntry = new QTreeWidgetItem(cklstGridCol, {sheet ? sheet->GetCaption() : QString()});
    TmhCkTreeList::SetImageIndex(RootEntry, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请选择查重字段:"), this));
    layout->addWidget(cklstGridCol, 1);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] { okClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A dialog gets a show event each time it is shown, so m_filled keeps the fields from being added
// twice and the user's ticks from being lost.
void TfrmSearchSame::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_filled || !m_sheet)
        return;
    m_filled = true;
    // Records alike in a field the user may not see would tell him which share a value of it.
    const QStringList withheld = TGridHd::HiddenPurchaseFields(m_sheet->ID);
    for (QDomElement f = m_sheet->MstTbNode.firstChildElement(); !f.isNull(); f = f.nextSiblingElement()) {
        // Memo fields cannot be compared; hidden fields are not offered.
        if (f.attribute(QStringLiteral("FtVisible")) != QLatin1String("1") ||
            f.attribute(QStringLiteral("DBDataType")).toInt() == 16 ||
            withheld.contains(f.attribute(QStringLiteral("DBFieldName")), Qt::CaseInsensitive))
            continue;
        // The hidden second column carries the database field name, which okClick returns in place
        // of the caption.
        auto *entry = new QTreeWidgetItem(
            RootEntry, {f.attribute(QStringLiteral("Caption")), f.attribute(QStringLiteral("DBFieldName"))});
        TmhCkTreeList::SetImageIndex(entry, 1);
    }
    RootEntry->setExpanded(true);
}

// Fields is cleared first because OK can be pressed again after the message. With children A, B
// and C at image indexes 2, 1 and 2, Fields becomes A, C. With none ticked the dialog stays open.
void TfrmSearchSame::okClick()
{
    Fields.clear();
    for (int i = 0; i < RootEntry->childCount(); ++i)
        if (TmhCkTreeList::ImageIndex(RootEntry->child(i)) == 2)
            Fields << RootEntry->child(i)->text(1);
    if (Fields.isEmpty()) {
        ShowMsgBox(this, QStringLiteral("至少要选择一个字段"), mkInfo);
        return;
    }
    accept();
}
