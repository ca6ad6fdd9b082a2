/*
 * Gathers a document code, a list of local files and a target folder, and passes them to the
 * TDocUpload held in Upload. The two "..." buttons fill Files and the folder inside Upload; the
 * read-only edits beside them only display those choices. OK refuses an empty file list, copies
 * the edited code into Upload and closes the dialog only when the upload returns a non-empty
 * result.
 */
#include "ufrmPutDoc.h"

#include "mhModal.h"
#include "mhMsgBox.h"
#include "ufrmSelDocDir.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace
{

// Puts an edit and a "..." button in one form row; the button comes back through the reference so
// that the constructor can connect it.
QLineEdit *withButton(QWidget *parent, QFormLayout *form, const QString &label, QToolButton *&button)
{
    auto *row = new QHBoxLayout;
    auto *edit = new QLineEdit(parent);
    button = new QToolButton(parent);
    button->setText(QStringLiteral("..."));
    row->addWidget(edit);
    row->addWidget(button);
    form->addRow(label, row);
    return edit;
}

} // namespace

TfrmPutDoc::TfrmPutDoc(QWidget *owner, const TMdSheet &documentSheet)
    : TDllfrmDlgBase(owner), Upload(documentSheet)
{
    setWindowTitle(QStringLiteral("上传文档"));
    resize(460, 180);
    auto *form = new QFormLayout(pnlCtrBase);
    cxedtCode = new QLineEdit(Upload.Code, pnlCtrBase);
    cxedtCode->setReadOnly(!Upload.CodeEditable);
    form->addRow(QStringLiteral("文档编号："), cxedtCode);
    btnDocPath = withButton(pnlCtrBase, form, QStringLiteral("选择文件："), btnChooseFiles);
    btnDocPath->setReadOnly(true);
    btnDocDir = withButton(pnlCtrBase, form, QStringLiteral("上传目录："), btnChooseDir);
    btnDocDir->setReadOnly(true);
    btnDocDir->setText(Upload.DirCaption);
    connect(btnChooseFiles, &QToolButton::clicked, this,
            [this] { RunShowingErrors(this, [this] { btnDocPathPropertiesButtonClick(); }); });
    connect(btnChooseDir, &QToolButton::clicked, this,
            [this] { RunShowingErrors(this, [this] { btnDocDirPropertiesButtonClick(); }); });
}

void TfrmPutDoc::showEvent(QShowEvent *event)
{
    TDllfrmDlgBase::showEvent(event);
    FormShow();
}

void TfrmPutDoc::FormShow()
{
    // Upload is public, so its folder can be set between construction and showing; the caption is
    // therefore read again at each show.
    if (!Upload.DirId.isEmpty())
        btnDocDir->setText(Upload.DirCaption);
}

void TfrmPutDoc::btnDocPathPropertiesButtonClick()
{
    QFileDialog dialog(this, QStringLiteral("选择文件"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    Files = dialog.selectedFiles();
    QString text;
    // Two files a.txt and b c.txt appear as "a.txt" "b c.txt"; the full paths stay in Files.
    for (const QString &file : Files)
        text += QLatin1Char('"') + QFileInfo(file).fileName() + QStringLiteral("\" ");
    btnDocPath->setText(text);
}

void TfrmPutDoc::btnDocDirPropertiesButtonClick()
{
    TfrmSelDocDir dialog(this);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    Upload.ChooseFolder(dialog.Path, dialog.DirId, dialog.DirType);
    btnDocDir->setText(dialog.Path);
}

void TfrmPutDoc::btnOkBaseClick()
{
    if (Files.isEmpty()) {
        ShowMsgBox(this, QStringLiteral("请选择要上传的文件"), mkInfo);
        return;
    }
    // The edit is not bound to Upload.Code, so a changed number counts only if copied before the
    // upload starts.
    Upload.Code = cxedtCode->text();
    if (Upload.Upload(Files).isEmpty()) {
        ShowMsgBox(this, QStringLiteral("文档上传失败"), mkInfo);
        return;
    }
    accept();
}
