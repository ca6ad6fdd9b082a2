/*
 * Builds the export dialog for a record list and runs the export when the user confirms. The
 * constructor turns the sheet's exportable fields into a tree, with each node holding the index of
 * its element in m_fields, and CheckedFields follows those indexes back to the elements still
 * ticked. On OK, the file name is checked, the chosen rows and ticked fields go into a new filter,
 * and ExportRecords writes the file from it. Leaving with an empty name or a failed export keeps
 * the dialog open for another try.
 */
#include "ufrmExportRc.h"

#include "IAppCache.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCkTreeList.h"
#include "TmhGridView.h"
#include "mhDataSet.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "uListSelection.h"
#include "umhFilter.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace
{

// Image index of a ticked node. The constructor gives it to every node, and CheckedFields leaves
// out a node showing any other index.
constexpr int Ticked = 2;

} // namespace

// The sheet, dataset and filter are kept as references and the grid as a plain pointer, so they
// must outlive the dialog; btnOkBaseClick reads them long after construction.
TfrmExportRc::TfrmExportRc(QWidget *owner, const TMdSheet &sheet, TmhGridView *view,
                           const TClientDataSet &dataSet, const TRcFilter &filter)
    : TDllfrmDlgBase(owner), btnFileName(new QLineEdit(this)),
      rbSelRc(new QRadioButton(QStringLiteral("选中的记录"), this)),
      rbCurrPage(new QRadioButton(QStringLiteral("当前页"), this)),
      rbAll(new QRadioButton(QStringLiteral("全部页"), this)), cklstField(new TmhCkTreeList(this)),
      m_sheet(sheet), m_view(view), m_dataSet(dataSet), m_filter(filter)
{
    setObjectName(QStringLiteral("frmExportRc"));
    setWindowTitle(QStringLiteral("导出") + sheet.GetCaption());
    btnFileName->setObjectName(QStringLiteral("btnFileName"));
    QAction *browse = btnFileName->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton),
                                             QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("btnFileNameButton"));
    rbSelRc->setObjectName(QStringLiteral("rbSelRc"));
    rbCurrPage->setObjectName(QStringLiteral("rbCurrPage"));
    rbAll->setObjectName(QStringLiteral("rbAll"));
    // Gives a new dialog a defined mode. It matches the fallback in btnOkBaseClick, which takes
    // the current page when neither of the other two buttons is checked.
    rbCurrPage->setChecked(true);
    cklstField->setObjectName(QStringLiteral("cklstField"));
    cklstField->setHeaderLabels({QStringLiteral("字段名称")});
    cklstField->SetAutoChecked(true);

    auto *pages = new QTabWidget(pnlCtrBase);
    auto *page = new QWidget(pages);
    pages->addTab(page, QStringLiteral("数据导出"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("文件名："), btnFileName);
    auto *modes = new QHBoxLayout;
    // The buttons start out as children of the dialog and move to the page once this layout is
    // nested in the page's own. They have to share one parent, because Qt makes radio buttons
    // exclude each other among siblings.
    for (QRadioButton *b : {rbSelRc, rbCurrPage, rbAll})
        modes->addWidget(b);
    form->addRow(QStringLiteral("导出方式："), modes);
    auto *fields = new QGroupBox(QStringLiteral("导出字段"), page);
    auto *fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->addWidget(cklstField);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(fields, 1);
    auto *outer = new QVBoxLayout(pnlCtrBase);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pages);

    QDomDocument columns;
    SessionServices()->AppCache()->GetGridColXml(sheet.ID, false, columns);
    m_fields = ExportFields(sheet, columns);
    RootNode = new QTreeWidgetItem(cklstField, {sheet.GetCaption()});
    // Nodes are added in m_fields order and start ticked, so an untouched dialog exports every
    // field offered.
    for (int i = 0; i < m_fields.size(); ++i) {
        auto *node = new QTreeWidgetItem(RootNode, {m_fields.at(i).attribute(QStringLiteral("Caption"))});
        // The node remembers a position and not the element itself. m_fields must therefore keep
        // its order and size for as long as the tree lives, or ticks would pick the wrong fields.
        node->setData(0, Qt::UserRole, i);
        TmhCkTreeList::SetImageIndex(node, Ticked);
    }
    TmhCkTreeList::SetImageIndex(RootNode, Ticked);
    RootNode->setExpanded(true);
    // A sheet with no exportable field leaves the root without children. child(0) is then null,
    // and the root itself is passed instead.
    cklstField->UpdateParents(RootNode->child(0) ? RootNode->child(0) : RootNode);

    connect(browse, &QAction::triggered, this,
            [this] { RunShowingErrors(this, [this] { btnFileNamePropertiesButtonClick(); }); });
}

// Looks at the direct children of RootNode only, as the tree is built one level deep. With three
// fields and the second unticked, the result holds m_fields 0 and 2.
QList<QDomElement> TfrmExportRc::CheckedFields() const
{
    QList<QDomElement> checked;
    for (int i = 0; i < RootNode->childCount(); ++i) {
        QTreeWidgetItem *node = RootNode->child(i);
        if (TmhCkTreeList::ImageIndex(node) == Ticked)
            checked << m_fields.at(node->data(0, Qt::UserRole).toInt());
    }
    return checked;
}

void TfrmExportRc::btnFileNamePropertiesButtonClick()
{
    QFileDialog dlgSave1(this);
    dlgSave1.setObjectName(QStringLiteral("dlgSave1"));
    dlgSave1.setAcceptMode(QFileDialog::AcceptSave);
    // Qt appends this suffix when the name entered in the file dialog has no extension, so "list"
    // comes back as "list.xls".
    dlgSave1.setDefaultSuffix(QStringLiteral("xls"));
    dlgSave1.setNameFilter(QStringLiteral("工作薄文档(*.xls)"));
    // Cancelling leaves a name entered earlier as it was.
    if (ExecModal(&dlgSave1) == QDialog::Accepted && !dlgSave1.selectedFiles().isEmpty())
        btnFileName->setText(dlgSave1.selectedFiles().first());
}

void TfrmExportRc::btnOkBaseClick()
{
    const QString fileName = btnFileName->text().trimmed();
    // The name is trimmed first, so one made of blanks counts as missing. Returning without
    // accept() keeps the dialog and its settings.
    if (fileName.isEmpty()) {
        ShowMsgBox(this, QStringLiteral("请选择生成的文件"), mkInfo);
        return;
    }
    const EExportRows rows = rbAll->isChecked()     ? EExportRows::All
                             : rbSelRc->isChecked() ? EExportRows::Selected
                                                    : EExportRows::CurrentPage;
    // Ids are collected only for the selected-rows mode; the other two modes pass an empty list
    // and are told apart by rows.
    const QStringList ids =
        rows == EExportRows::Selected ? SelectedRecordIds(m_view, m_dataSet) : QStringList();
    const std::unique_ptr<TRcFilter> filter = ExportRcFilter(m_sheet, m_filter, rows, ids, CheckedFields());
    if (!ExportRecords(fileName, *filter)) {
        ShowMsgBox(this, QStringLiteral("文件导出失败"), mkInfo);
        return;
    }
    // Set before the question below, so the caller learns of the written file whatever the user
    // answers there.
    Exported = true;
    if (ShowMsgBox(this, QStringLiteral("文件导出成功，是否要立即查看生成的文件"), mkInfo,
                   QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    // Reached for both answers: declining to open the file still closes the dialog as accepted.
    accept();
}
