/*
 * Asks for the new owner of records, the reason, and which related sheets are to follow. The
 * dialog changes no records itself: after OK its caller reads the chosen user, the reason and the
 * entries of the list. The related sheets are loaded when the dialog is first shown, as children
 * of one root entry. Each entry carries its sheet ID and link field in hidden columns and has a
 * combo box for the extent of the change.
 */
#include "uChangeUser.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCkTreeList.h"
#include "corehub.h"
#include "formbank.h"
#include "mhDataSet.h"
#include "mhLoader.h"
#include "mhMsgBox.h"
#include "uRcPageActions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// These texts are both the items of the combo boxes and the values in column 1, so code that
// compares that column depends on their exact wording.
const QString OwnRecords = QStringLiteral("所属人员相关资料");
const QString AllRecords = QStringLiteral("所有相关资料");
// A related sheet whose records never change owner with their master.
const QString FixedOwnerSheet = QStringLiteral("{ED7AB9D3-3B2A-4A76-8EB8-51AF37420325}");

} // namespace

TChangeUser::TChangeUser(QWidget *owner, const TMdSheet *sheet)
    : QDialog(owner), btnUsChange(new QLineEdit(this)), btnUsChangeEllipsis(new QToolButton(this)),
      cxmRemark(new QPlainTextEdit(this)), btnOk(new QPushButton(QStringLiteral("确定"), this)),
      btnCancel(new QPushButton(QStringLiteral("取消"), this)),
      btnMore(new QPushButton(QStringLiteral("更多>>"), this)), cklstChange(new TmhCkTreeList(this)),
      m_sheet(sheet)
{
    setObjectName(QStringLiteral("ChangeUser"));
    setWindowTitle(QStringLiteral("人员变更"));
    btnUsChange->setObjectName(QStringLiteral("btnUsChange"));
    // Read-only, so the name shown can change only through pickUser, which sets the ID along with
    // it.
    btnUsChange->setReadOnly(true);
    btnUsChangeEllipsis->setObjectName(QStringLiteral("btnUsChangeEllipsis"));
    btnUsChangeEllipsis->setText(QStringLiteral("..."));
    cxmRemark->setObjectName(QStringLiteral("cxmRemark"));
    cxmRemark->setPlainText(QStringLiteral("(无)"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnMore->setObjectName(QStringLiteral("btnMore"));
    cklstChange->setObjectName(QStringLiteral("cklstChange"));
    cklstChange->setHeaderLabels({QStringLiteral("模块名称"), QStringLiteral("变更内容"),
                                  QStringLiteral("MdSheetID"), QStringLiteral("关联关系")});
    // The sheet ID and the link field are data for the code that evaluates the entries, not for
    // the user.
    cklstChange->setColumnHidden(2, true);
    cklstChange->setColumnHidden(3, true);
    cklstChange->SetAutoChecked(true);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("变更后人员："), this), 0, 0);
    auto *owner_ = new QHBoxLayout;
    owner_->addWidget(btnUsChange, 1);
    owner_->addWidget(btnUsChangeEllipsis);
    grid->addLayout(owner_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("变更原因："), this), 1, 0, Qt::AlignTop);
    grid->addWidget(cxmRemark, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnMore);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(cklstChange, 1);

    connect(btnUsChangeEllipsis, &QToolButton::clicked, this,
            [this] { RunShowingErrors(this, [this] { pickUser(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { okClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnMore, &QPushButton::clicked, this, [this] {
        // The button's caption is the only record of the state: "更多>>" means the window is low.
        // The list stays in the layout throughout, and only the window's height changes, between
        // 256 and 480.
        const bool more = btnMore->text() == QStringLiteral("更多>>");
        btnMore->setText(more ? QStringLiteral("收起<<") : QStringLiteral("更多>>"));
        resize(width(), more ? 480 : 256);
    });
}

QString TChangeUser::GetReason() const
{
    return cxmRemark->toPlainText();
}

// Null while there is no root entry or the root has no children.
QTreeWidgetItem *TChangeUser::FirstRelatedEntry() const
{
    return RootEntry && RootEntry->childCount() ? RootEntry->child(0) : nullptr;
}

// Null for an entry without a combo box in column 1, so callers have to test the result.
QComboBox *TChangeUser::ContentBox(QTreeWidgetItem *entry) const
{
    return qobject_cast<QComboBox *>(cklstChange->itemWidget(entry, 1));
}

void TChangeUser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    resize(width(), 256);
    if (m_filled)
        return;
    // Set before the fill, so that showing the dialog again does not add the entries twice. A fill
    // that failed is not repeated either.
    m_filled = true;
    RunShowingErrors(this, [this] { fillRelated(); });
}

// Without a parent the entry becomes a top-level one. The check state is the image index of the
// tree list: 2 is ticked, and fillRelated passes 0 for entries that cannot be ticked.
QTreeWidgetItem *TChangeUser::addEntry(QTreeWidgetItem *parent, const QString &caption,
                                       const QString &sheetId, const QString &linkField, int checkState)
{
    auto *entry = parent ? new QTreeWidgetItem(parent, {caption, AllRecords, sheetId, linkField})
                         : new QTreeWidgetItem(cklstChange, {caption, AllRecords, sheetId, linkField});
    TmhCkTreeList::SetImageIndex(entry, checkState);
    auto *content = new QComboBox(cklstChange);
    content->addItems({OwnRecords, AllRecords});
    // Index 1 is AllRecords, the text the entry was created with. The signal is connected only
    // afterwards, so this first selection does not run the handler.
    content->setCurrentIndex(1);
    cklstChange->setItemWidget(entry, 1, content);
    connect(content, &QComboBox::currentTextChanged, this, [this, entry](const QString &text) {
        // The item's text is kept equal to the box, so the extent can be read from the entry
        // without its widget.
        entry->setText(1, text);
        // A change at the root is passed down to its direct children, whose own handlers then
        // update their texts. A change at a child stops here, so single sheets can differ from the
        // root.
        if (entry != RootEntry)
            return;
        for (int i = 0; i < RootEntry->childCount(); ++i)
            if (QComboBox *box = ContentBox(RootEntry->child(i)))
                box->setCurrentText(text);
    });
    return entry;
}

void TChangeUser::fillRelated()
{
    RootEntry = addEntry(nullptr, QStringLiteral("全部"), QString(), QString(), 2);
    // Without a sheet the list holds the root entry alone.
    if (m_sheet) {
        const std::shared_ptr<IAppCache> cache = SessionServices()->AppCache();
        TClientDataSet rows = cache->GetMdSheetRltsOf(m_sheet->ID, false);
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const QString childId = rows.AsString(QStringLiteral("ChildMdId"));
            const int rltType = rows.FieldValue(QStringLiteral("RltType")).toInt();
            // The link field depends on the kind of relation as well as on the mapped field name.
            // It may come back empty, which is tested further down.
            const QString link =
                RelationLinkField(rltType, rows.AsString(QStringLiteral("RltDtMappingFtName")));
            QDomElement module;
            ag_GetModuleXmlNd(module, childId);
            bool listed = !module.isNull();
            // A child sheet that is no module of the user is still listed when it is a detail
            // sheet. Otherwise, or when the cache does not know it, the relation is left out.
            if (!listed) {
                const TMdSheet *child = cache->GetMdSheet(childId, false);
                listed = child && child->GetIsDetialObj();
            }
            if (!listed)
                continue;
            // Many-to-many links and the fixed-owner sheet are listed but cannot be ticked; so is a relation
            // that names no field to follow.
            const bool tickable =
                rltType != 3 && childId.compare(FixedOwnerSheet, Qt::CaseInsensitive) != 0 && !link.isEmpty();
            // A relation of type 3, for example, is added with state 0, while one of another type
            // with a link field starts ticked, unless it leads to the fixed-owner sheet.
            addEntry(RootEntry, rows.AsString(QStringLiteral("ChildCaption")), childId, link,
                     tickable ? 2 : 0);
        }
    }
    RootEntry->setExpanded(true);
}

void TChangeUser::pickUser()
{
    // The handle and its guard are declared before the function is fetched and live to the end of
    // the method, so they are still there while the picker runs.
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    const auto pick = RequireDllProcAs<TPfrmSmSelDepUserProc>("formbank.dll", "Pfrm_SmSelDepUser", handle);
    // The picker works on local copies, starting from the present choice, so cancelling leaves the
    // earlier user untouched.
    QString id = ChosenUserID;
    QString name;
    if (!pick(this, id, name, 0, 1, QString()))
        return;
    // ID, name and display text change together; okClick looks only at the text and relies on the
    // ID belonging to it.
    ChosenUserID = id;
    ChosenUserName = name;
    btnUsChange->setText(name);
}

void TChangeUser::okClick()
{
    // The user is the only required entry; the reason and the ticks are accepted as they stand.
    if (btnUsChange->text().trimmed().isEmpty()) {
        ShowMsgBox(this, QStringLiteral("请选择人员"), mkInfo);
        return;
    }
    accept();
}
