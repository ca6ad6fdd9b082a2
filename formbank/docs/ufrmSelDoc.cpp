/*
 * Lets the user browse four document areas and returns the id of one document in SelectedId. Every
 * move, whether by area button, double-click, back, up or popup tree, ends in OpenFolder, which
 * records the previous place, sets m_folder and m_area and refills DocModel with subfolders and
 * then documents. Areas 0 and 3 have folder trees kept in m_roots; areas 1 and 2 are flat and work
 * with a null folder. Items tell folders from documents by whether FolderRole is set, and the list
 * and detail views share one model and one selection.
 */
#include "ufrmSelDoc.h"

#include "formbank.h"
#include "mhLoader.h"
#include "mhMsgBox.h"
#include "uDocChooser.h"
#include "uDocFolders.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

const QString DocSheetId = QStringLiteral("{4F31968C-91D9-481A-9E2F-CD7A32D25F5B}");
// The position is the area number used throughout: it also indexes m_roots and the area buttons,
// and is what m_area holds, so the order must not change alone.
const QString AreaCaptions[] = {QStringLiteral("我的文档"), QStringLiteral("受限访问"),
                                QStringLiteral("部门共享文档"), QStringLiteral("公共文档")};
// Data of the popup tree's nodes: area nodes carry KindRole with the area number, folder nodes
// carry FolderIndexRole with a position in m_popupFolders. tvDirClick tells them apart by whether
// FolderIndexRole is set.
constexpr int KindRole = Qt::UserRole;
constexpr int FolderIndexRole = Qt::UserRole + 1;

// The null test is needed because a null element has a null owner document, whose document element
// is null too, and two null nodes compare equal. Without it "no folder" would pass for the top of
// an area.
bool isRoot(const QDomElement &folder)
{
    return !folder.isNull() && folder.ownerDocument().documentElement() == folder;
}

} // namespace

TfrmSelDoc::TfrmSelDoc(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("选择文件"));
    resize(640, 420);
    auto *main = new QHBoxLayout(this);
    auto *bar = new QVBoxLayout;
    // Addresses of the button members, in area order, so that one loop can create and connect all
    // four.
    QToolButton **buttons[] = {&btnMyDoc, &btnLimite, &btnDep, &btnCorp};
    for (int area = 0; area < 4; ++area) {
        auto *b = new QToolButton(this);
        b->setText(AreaCaptions[area]);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        connect(b, &QToolButton::clicked, this,
                [this, area] { RunShowingErrors(this, [&] { btnRootClick(area); }); });
        bar->addWidget(b);
        *buttons[area] = b;
    }
    bar->addStretch();
    main->addLayout(bar);

    auto *right = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查找范围："), this));
    cxpdtDir = new QLineEdit(this);
    cxpdtDir->setReadOnly(true);
    top->addWidget(cxpdtDir, 1);
    btnLookIn = new QToolButton(this);
    btnLookIn->setArrowType(Qt::DownArrow);
    top->addWidget(btnLookIn);
    btnPreDir = new QToolButton(this);
    btnPreDir->setToolTip(QStringLiteral("转到访问的上一个文件夹"));
    btnPreDir->setArrowType(Qt::LeftArrow);
    btnPreDir->setEnabled(false);
    top->addWidget(btnPreDir);
    btnParentDir = new QToolButton(this);
    btnParentDir->setToolTip(QStringLiteral("向上一级"));
    btnParentDir->setArrowType(Qt::UpArrow);
    btnParentDir->setEnabled(false);
    top->addWidget(btnParentDir);
    btnLvType = new QToolButton(this);
    btnLvType->setToolTip(QStringLiteral("“查看”菜单"));
    btnLvType->setText(QStringLiteral("查看"));
    pmViewType = new QMenu(this);
    btnLvType->setMenu(pmViewType);
    btnLvType->setPopupMode(QToolButton::InstantPopup);
    top->addWidget(btnLvType);
    right->addLayout(top);

    // As a Qt::Popup window the frame closes by itself when the user clicks outside it.
    pnlLookIn = new QFrame(this, Qt::Popup);
    pnlLookIn->setFrameShape(QFrame::Box);
    auto *popupLayout = new QVBoxLayout(pnlLookIn);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    tvDir = new QTreeWidget(pnlLookIn);
    tvDir->setHeaderHidden(true);
    popupLayout->addWidget(tvDir);
    connect(btnLookIn, &QToolButton::clicked, this, [this] {
        RunShowingErrors(this, [this] {
            cxpdtDirPropertiesInitPopup();
            pnlLookIn->move(cxpdtDir->mapToGlobal(QPoint(0, cxpdtDir->height())));
            pnlLookIn->show();
        });
    });
    connect(tvDir, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *node) { RunShowingErrors(this, [&] { tvDirClick(node); }); });

    DocModel = new QStandardItemModel(this);
    DocModel->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("大小"),
                                         QStringLiteral("上传日期"), QStringLiteral("所属人员"),
                                         QStringLiteral("所属部门")});
    pnlViews = new QStackedWidget(this);
    lvDoc = new QListView(pnlViews);
    lvDoc->setModel(DocModel);
    lvDoc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvDocReport = new QTreeView(pnlViews);
    lvDocReport->setModel(DocModel);
    // With a shared selection model both views have the same current item, so a selection survives
    // a change of view and mniDocProClick can ask lvDoc even while the details are shown.
    lvDocReport->setSelectionModel(lvDoc->selectionModel());
    lvDocReport->setRootIsDecorated(false);
    lvDocReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pnlViews->addWidget(lvDoc);
    pnlViews->addWidget(lvDocReport);
    right->addWidget(pnlViews, 1);

    pmDoc = new QMenu(this);
    QAction *properties = pmDoc->addAction(QStringLiteral("属性"));
    connect(properties, &QAction::triggered, this,
            [this] { RunShowingErrors(this, [this] { mniDocProClick(); }); });
    QMenu *views = pmDoc->addMenu(QStringLiteral("查看"));
    const QString viewCaptions[] = {QStringLiteral("图标"), QStringLiteral("列表"),
                                    QStringLiteral("详细信息")};
    for (int view = 0; view < 3; ++view) {
        // The same three view actions go into the menu of the view button and into the submenu of
        // the context menu.
        for (QMenu *menu : {pmViewType, views})
            connect(menu->addAction(viewCaptions[view]), &QAction::triggered, this,
                    [this, view] { PmLvTypeClick(view); });
    }
    for (QAbstractItemView *v :
         {static_cast<QAbstractItemView *>(lvDoc), static_cast<QAbstractItemView *>(lvDocReport)}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this,
                [this, v](const QPoint &pos) { pmDoc->popup(v->viewport()->mapToGlobal(pos)); });
        connect(v, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { lvDocClick(i); });
        connect(v, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex &i) { RunShowingErrors(this, [&] { lvDocDblClick(i); }); });
    }

    auto *form = new QFormLayout;
    cbbFileName = new QComboBox(this);
    cbbFileName->setEditable(true);
    form->addRow(QStringLiteral("文件名："), cbbFileName);
    cbbFileExt = new QComboBox(this);
    // ListDocuments passes on the position in this list, not the text. The list is filled before
    // the change signal is connected, so filling it lists nothing.
    cbbFileExt->addItems(TDocChooser::FileTypes);
    form->addRow(QStringLiteral("文件类型："), cbbFileExt);
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(form, 1);
    auto *okCancel = new QVBoxLayout;
    btnOk = new QPushButton(QStringLiteral("打开"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    okCancel->addWidget(btnOk);
    okCancel->addWidget(btnCancel);
    bottom->addLayout(okCancel);
    right->addLayout(bottom);
    main->addLayout(right, 1);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPreDir, &QToolButton::clicked, this,
            [this] { RunShowingErrors(this, [this] { btnPreDirClick(); }); });
    connect(btnParentDir, &QToolButton::clicked, this,
            [this] { RunShowingErrors(this, [this] { btnParentDirClick(); }); });
    connect(cbbFileExt, &QComboBox::currentIndexChanged, this,
            [this] { RunShowingErrors(this, [this] { cbbFileExtPropertiesChange(); }); });

    // Both trees are read once per dialog; m_roots[1] and m_roots[2] stay null documents because
    // those areas have no folders.
    m_roots[0] = TDocFolders::Personal(false);
    m_roots[3] = TDocFolders::Public(false);
}

TfrmSelDoc::~TfrmSelDoc() = default;

void TfrmSelDoc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show opens area 0; a dialog hidden and shown again keeps the folder it had.
    if (!m_shown) {
        m_shown = true;
        RunShowingErrors(this, [this] { FormShow(); });
    }
}

void TfrmSelDoc::FormShow()
{
    btnRootClick(0);
}

void TfrmSelDoc::btnRootClick(int area)
{
    DocModel->removeRows(0, DocModel->rowCount());
    // Areas 1 and 2 get a null element, which OpenFolder and the listing methods take as "no
    // folder".
    OpenFolder(area == 0 || area == 3 ? m_roots[area].documentElement() : QDomElement(), area);
}

// Folder and area by value: the previous ones, which this changes, are passed in themselves.
void TfrmSelDoc::OpenFolder(QDomElement folder, int area)
{
    // One step of history is kept, and opening the place already shown, as a change of file type
    // does, leaves it alone. After A and then B, going back opens A and remembers B, so a second
    // click returns to B. On the very first open m_shownFolder is still false, so the back button
    // stays disabled.
    if (folder != m_folder || area != m_area || !m_shownFolder) {
        btnPreDir->setEnabled(m_shownFolder);
        m_prevFolder = m_folder;
        m_prevArea = m_area;
    }
    m_folder = folder;
    m_area = area;
    m_shownFolder = true;
    btnParentDir->setEnabled(!folder.isNull() && !isRoot(folder));
    // Only a folder below the top is shown by its tag name; the top of a tree and the flat areas
    // show the area's caption. qBound keeps the index within the four captions.
    if ((area == 0 || area == 3) && !folder.isNull() && !isRoot(folder))
        cxpdtDir->setText(folder.tagName());
    else
        cxpdtDir->setText(AreaCaptions[qBound(0, area, 3)]);
    // Rows and m_listedFolders are emptied together because each folder item holds a position in
    // that list; clearing only one would make items open the wrong folder.
    DocModel->removeRows(0, DocModel->rowCount());
    m_listedFolders.clear();
    ListSubFolders();
    ListDocuments();
}

void TfrmSelDoc::ListSubFolders()
{
    // A null m_folder has no child elements, so the flat areas add no folder rows.
    for (QDomElement e = m_folder.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        auto *item = new QStandardItem(m_docHd.LargeImages().at(0), e.tagName());
        // The size is read before the append, so it is the position the folder is about to take: 0
        // for the first, 1 for the second.
        item->setData(int(m_listedFolders.size()), TDocHd::FolderRole);
        item->setEditable(false);
        m_listedFolders.append(e);
        DocModel->appendRow(item);
    }
}

void TfrmSelDoc::ListDocuments()
{
    // The top of an area and the flat areas ask with an empty folder id; only a folder below the
    // top gives its DirID.
    const QString dirId =
        m_folder.isNull() || isRoot(m_folder) ? QString() : m_folder.attribute(QStringLiteral("DirID"));
    TClientDataSet docs = TDocChooser::ListDocuments(m_area, dirId, cbbFileExt->currentIndex());
    m_docHd.FillDocListView(docs, *DocModel);
}

void TfrmSelDoc::btnPreDirClick()
{
    // OpenFolder overwrites m_prevFolder and m_prevArea with the place being left, so calling this
    // repeatedly switches between two places.
    OpenFolder(m_prevFolder, m_prevArea);
}

void TfrmSelDoc::btnParentDirClick()
{
    if (m_folder.isNull() || isRoot(m_folder))
        return;
    // The parent of a first-level folder is the document element, so going up from there lands at
    // the top of the same area.
    OpenFolder(m_folder.parentNode().toElement(), m_area);
}

void TfrmSelDoc::PmLvTypeClick(int view)
{
    // Details are a separate widget, while icons and list are two modes of lvDoc; views 0 and 1
    // must therefore set the mode as well as bring lvDoc to the front.
    if (view == 2) {
        pnlViews->setCurrentWidget(lvDocReport);
        return;
    }
    lvDoc->setViewMode(view == 0 ? QListView::IconMode : QListView::ListMode);
    pnlViews->setCurrentWidget(lvDoc);
}

void TfrmSelDoc::lvDocClick(const QModelIndex &index)
{
    // In the details view the click may fall on any column, but the name, id and folder number are
    // read from column 0. A click on a folder leaves the file name and SelectedId as they were.
    const QModelIndex name = index.siblingAtColumn(0);
    if (!name.isValid() || name.data(TDocHd::FolderRole).isValid())
        return;
    cbbFileName->setEditText(name.data().toString());
    SelectedId = name.data(TDocHd::IdRole).toString();
}

void TfrmSelDoc::lvDocDblClick(const QModelIndex &index)
{
    const QModelIndex name = index.siblingAtColumn(0);
    if (!name.isValid())
        return;
    // The number is taken out before OpenFolder removes the rows; after that call index and name
    // no longer point to an item and must not be used.
    const QVariant folder = name.data(TDocHd::FolderRole);
    if (folder.isValid()) {
        OpenFolder(m_listedFolders.value(folder.toInt()), m_area);
        return;
    }
    // Sets SelectedId before the dialog closes, so the caller finds the id even if no single click
    // was handled first.
    lvDocClick(name);
    accept();
}

void TfrmSelDoc::btnOkClick()
{
    // The decision rests on SelectedId, which lvDocClick sets, and not on the text in cbbFileName.
    if (SelectedId.isEmpty()) {
        ShowMsgBox(this, QStringLiteral("请选择文件"), mkInfo);
        return;
    }
    accept();
}

void TfrmSelDoc::cbbFileExtPropertiesChange()
{
    // Reopens the same place to list it with the new type; before the first folder is shown there
    // is nothing to refresh.
    if (m_shownFolder)
        OpenFolder(m_folder, m_area);
}

// Rebuilds the popup at each opening with the four areas and, under the current one, only the
// chain of folders down to the one shown. The old nodes and m_popupFolders go together, since the
// nodes hold positions in that list.
void TfrmSelDoc::cxpdtDirPropertiesInitPopup()
{
    pnlLookIn->setFixedWidth(cxpdtDir->width() + btnLookIn->width());
    tvDir->clear();
    m_popupFolders.clear();
    QTreeWidgetItem *areaRoots[4];
    for (int area = 0; area < 4; ++area) {
        areaRoots[area] = new QTreeWidgetItem(tvDir, {AreaCaptions[area]});
        areaRoots[area]->setData(0, KindRole, area);
    }
    if ((m_area == 0 || m_area == 3) && !m_folder.isNull())
        LoadPopDir(m_folder, areaRoots[m_area]);
    else
        tvDir->setCurrentItem(areaRoots[qBound(0, m_area, 3)]);
}

// Climbs to the root element first and creates nodes on the way back, so parents exist before
// their children. For folder b inside a, the root call returns areaRoot, a gets position 0 and b
// position 1. Each level sets the current item after its recursive call, so the deepest folder
// ends up selected.
QTreeWidgetItem *TfrmSelDoc::LoadPopDir(const QDomElement &folder, QTreeWidgetItem *areaRoot)
{
    if (isRoot(folder)) {
        tvDir->setCurrentItem(areaRoot);
        return areaRoot;
    }
    QTreeWidgetItem *parent = LoadPopDir(folder.parentNode().toElement(), areaRoot);
    auto *node = new QTreeWidgetItem(parent, {folder.tagName()});
    node->setData(0, FolderIndexRole, int(m_popupFolders.size()));
    m_popupFolders.append(folder);
    parent->setExpanded(true);
    tvDir->setCurrentItem(node);
    return node;
}

void TfrmSelDoc::tvDirClick(QTreeWidgetItem *node)
{
    const QVariant folder = node->data(0, FolderIndexRole);
    if (folder.isValid()) {
        // Folder nodes are created only under the area that was current when the popup opened, so
        // m_area is the right area for them.
        OpenFolder(m_popupFolders.value(folder.toInt()), m_area);
    } else {
        const int area = node->data(0, KindRole).toInt();
        OpenFolder(area == 0 || area == 3 ? m_roots[area].documentElement() : QDomElement(), area);
    }
    pnlLookIn->hide();
}

void TfrmSelDoc::mniDocProClick()
{
    // Folder rows are left out because they carry no document id to open.
    const QModelIndex current = lvDoc->currentIndex().siblingAtColumn(0);
    if (!current.isValid() || current.data(TDocHd::FolderRole).isValid())
        return;
    void *handle = nullptr;
    // Declared ahead of the load so that it lives until modify has returned; the library's code
    // must stay loaded for the whole time the editor is open.
    const TDllHandleGuard guard(handle);
    const auto modify = RequireDllProcAs<TPfrmSmModifyFrmProc>(QStringLiteral("formbank.dll"),
                                                               QStringLiteral("Pfrm_SmModifyFrm"), handle);
    modify(this, DocSheetId, current.data(TDocHd::IdRole).toString(), nullptr);
}
