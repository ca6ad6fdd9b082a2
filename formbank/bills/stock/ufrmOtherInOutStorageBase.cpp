/*
 * Edits other in- and out-storage bills and imports their lines from a workbook. BillKind, set by
 * a derived constructor, decides the labels and is passed to the bill object. During an import the
 * bill reads the file and calls back for each progress step, which moves the bar in the panel laid
 * over the form; the rows it skipped are listed at the end. Editable governs the import commands
 * and is tested once more by the import itself.
 */
#include "ufrmOtherInOutStorageBase.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "uEdFormRegistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QToolBar>
#include <QVBoxLayout>

MH_REGISTER_EDFORM(TfrmEdOtherInOutStorageBase);

TfrmEdOtherInOutStorageBase::TfrmEdOtherInOutStorageBase(QWidget *owner) : TfrmEdStockLineBase(owner)
{
    setObjectName(QStringLiteral("frmEdOtherInOutStorageBase"));
    actInGoods = new QAction(QStringLiteral("导入商品明细"), this);
    actInGoods->setObjectName(QStringLiteral("actInGoods"));
    brsubAuditIn = dxbrmngr1->addMenu(QStringLiteral("Excel导入(&D)"));
    brsubAuditIn->setObjectName(QStringLiteral("brsubAuditIn"));
    brsubAuditIn->addAction(actInGoods);
    dxbrTools->addAction(actInGoods);
    connect(actInGoods, &QAction::triggered, this, [this] { actInGoodsExecute(); });

    // The progress of an import, over the middle of the form while it runs.
    pnlProcess = new QFrame(this);
    pnlProcess->setObjectName(QStringLiteral("pnlProcess"));
    pnlProcess->setFrameShape(QFrame::StyledPanel);
    // The panel lies over other controls outside the form's layouts; without a filled background
    // they would show through.
    pnlProcess->setAutoFillBackground(true);
    auto *process = new QVBoxLayout(pnlProcess);
    Label1 = new QLabel(QStringLiteral("请稍候..."), pnlProcess);
    Label1->setObjectName(QStringLiteral("Label1"));
    Pb1 = new QProgressBar(pnlProcess);
    Pb1->setObjectName(QStringLiteral("Pb1"));
    process->addWidget(Label1);
    process->addWidget(Pb1);
    pnlProcess->resize(320, 70);
    // A child widget not hidden explicitly would appear together with the form.
    pnlProcess->hide();
}

TfrmEdOtherInOutStorageBase::~TfrmEdOtherInOutStorageBase() = default;

std::unique_ptr<TBillObject> TfrmEdOtherInOutStorageBase::CreateBillObject()
{
    // DetailSheet is tested first because its table name is needed below. Sheet may be null as
    // well, and the message then has an empty caption.
    if (!DetailSheet || (BillKind != bkOtherInStorage && BillKind != bkOtherOutStorage))
        throw TMhRegError(904, 0,
                          QStringLiteral("单据[%1]不是其它出入库单据").arg(Sheet ? Sheet->GetCaption() : QString()));
    return std::make_unique<TOtherStorageBill>(BillKind, Sheet, DetailSheet->GetDtName());
}

TOtherStorageBill &TfrmEdOtherInOutStorageBase::OtherBill() const
{
    // CreateBillObject makes an other in/out bill.
    return static_cast<TOtherStorageBill &>(Bill());
}

TmhGridView *TfrmEdOtherInOutStorageBase::CreateDetailGrid(QWidget *parent)
{
    return MakeLinesGrid(parent, {{"GvColStorage", QStringLiteral("StorageID")}});
}

void TfrmEdOtherInOutStorageBase::UpdateCaption()
{
    TfrmEdStockLineBase::UpdateCaption();
    // A two-way choice: each kind other than bkOtherInStorage gets the out-storage wording.
    const bool in = BillKind == bkOtherInStorage;
    lblObjType->setText(in ? QStringLiteral("入库对象") : QStringLiteral("出库对象"));
    lblProposer->setText(QStringLiteral("经手人"));
    lblOccurDate->setText(in ? QStringLiteral("入库日期") : QStringLiteral("出库日期"));
}

void TfrmEdOtherInOutStorageBase::SetAuditActions(quint8 state)
{
    TfrmEdStockLineBase::SetAuditActions(state);
    // The action is switched separately because it also sits on the toolbar, which disabling the
    // menu does not reach.
    brsubAuditIn->setEnabled(Editable());
    actInGoods->setEnabled(Editable());
}

void TfrmEdOtherInOutStorageBase::actInGoodsExecute()
{
    RunShowingErrors(this, [this] {
        // The method is public and can be called without the action, so a disabled action alone
        // would not keep a locked bill unchanged.
        if (!Editable())
            return;
        QFileDialog OpenDialog(this, QStringLiteral("导入商品明细"));
        OpenDialog.setObjectName(QStringLiteral("OpenDialog"));
        OpenDialog.setFileMode(QFileDialog::ExistingFile);
        OpenDialog.setNameFilter(QStringLiteral("Excel电子表格(*.xls)"));
        OpenDialog.setDefaultSuffix(QStringLiteral("xls"));
        OpenDialog.setOption(QFileDialog::DontUseNativeDialog);
        // Cancelling and accepting without a file both give an empty string and end in the same
        // message.
        const QString file = ExecModal(&OpenDialog) == QDialog::Accepted && !OpenDialog.selectedFiles().isEmpty()
                                 ? OpenDialog.selectedFiles().constFirst()
                                 : QString();
        if (file.isEmpty()) {
            ShowMsgBox(this, QStringLiteral("请选择导入的数据源文件。"), mkInfo);
            return;
        }
        Label1->setText(QStringLiteral("正在导入数据，请稍候....."));
        // A range of 0 to 0 makes the bar show a busy indicator until the first callback brings
        // the row count.
        Pb1->setRange(0, 0);
        // Worked out for each import, as the form may have been resized: a form 1000 by 600 puts
        // the 320 by 70 panel at (340, 265).
        pnlProcess->move((width() - pnlProcess->width()) / 2, (height() - pnlProcess->height()) / 2);
        pnlProcess->raise();
        pnlProcess->show();
        QList<TSkippedRow> skipped;
        try {
            skipped = OtherBill().ImportXls(*SessionServices()->DbExec(), file, [this](int row, int count) {
                Label1->setText(QStringLiteral("正在导入第%1/%2条记录").arg(row).arg(count));
                Pb1->setRange(0, count);
                Pb1->setValue(row);
                // Lets the panel repaint while the import holds the event loop. User input is held
                // back, so no click can edit the lines or start a second import halfway through.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        } catch (const std::exception &e) {
            // The lines imported until then stay.
            pnlProcess->hide();
            // TMhRegError carries its text as a QString; for other exceptions the pointer is null
            // and the bytes of what() are decoded in the local encoding.
            const auto *reg = dynamic_cast<const TMhRegError *>(&e);
            ShowMsgBox(this,
                       QStringLiteral("请检查数据源文件是否正在使用或\r您所录入的密码是否正确。\n") +
                           (reg ? reg->Message() : QString::fromLocal8Bit(e.what())),
                       mkInfo);
            return;
        }
        pnlProcess->hide();
        if (skipped.isEmpty())
            return;
        // One line for each skipped row: row 5 naming "A" reads 第5行商品[A]不存在.
        QStringList report;
        for (const TSkippedRow &row : skipped)
            report << QStringLiteral("第%1行商品[%2]不存在").arg(row.Row).arg(row.Name);
        ShowMsgBox(this, QStringLiteral("以下商品未导入：\n") + report.join(QLatin1Char('\n')), mkInfo);
    });
}
