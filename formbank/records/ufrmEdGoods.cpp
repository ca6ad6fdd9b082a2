/*
 * Edits one goods record, including its units of measure and its picture. The widgets hold the
 * plain fields, while m_units and m_picture hold the units and the image; ShowUnits redraws the
 * grid from m_units and the two base rates. UpdateCaption must run first, because it creates the
 * code box and sets m_masked, which decides whether purchase prices and provider may be shown,
 * checked or written. AfterInit then resets the form and ShowRecord fills it from RowData. On
 * saving, ValidateRecord checks the input, CanSave stores a new picture, CollectGoodsValues turns
 * the form into values and unit posts, and AfterSave settles the units and the picture.
 */
#include "ufrmEdGoods.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCurrencyEdit.h"
#include "business.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "mhOpenDataSet.h"
#include "mhPinyin.h"
#include "uCustomEdCtrItemPnl.h"
#include "uEdFormRegistry.h"
#include "uEdFormParts.h"
#include "ufrmEdUnitageItem.h"
#include "umhDocFiles.h"
#include "umhGlobalRoutines.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

MH_REGISTER_EDFORM(TfrmEdGoods);

// UpdateCaption compares this with MdSheetID, so purchase data is masked on this sheet and not
// when the form serves another one.
const QString TfrmEdGoods::GoodsSheetID = QStringLiteral("{AD1F5C86-8E73-407B-8443-D94E5358B309}");
const QString TfrmEdGoods::ProviderSheetID = QStringLiteral("{A0D36C9D-21A8-4A5E-9B8B-5B9FD993D52E}");

namespace
{

// Stands in for the purchase rates and the provider name when the user may not see them.
const QString Masked = QStringLiteral("******");

// Reads a box as TCurrency, so that checks, unit prices and written values share one
// representation. A masked box holds a null value, so callers test m_masked before they pass a
// purchase box.
TCurrency moneyOf(const TmhCurrencyEdit *edit)
{
    return TCurrency::FromVariant(edit->Value());
}

} // namespace

// Builds both pages, the actions and the type popup, then connects them. The code box is missing
// here: UpdateCaption adds it later, in the grid row left free for it.
TfrmEdGoods::TfrmEdGoods(QWidget *owner) : TfrmCustomEdBase(owner)
{
    setObjectName(QStringLiteral("frmEdGoods"));
    resize(640, 460);
    pgTabGoodsPro = new QWidget(PgEdit);
    pgTabGoodsPro->setObjectName(QStringLiteral("pgTabGoodsPro"));
    auto *grid = new QGridLayout(pgTabGoodsPro);
    img1 = new QLabel(QStringLiteral("无图片"), pgTabGoodsPro);
    img1->setToolTip(QStringLiteral("双击更换图片"));
    img1->setFixedSize(120, 120);
    img1->setFrameShape(QFrame::StyledPanel);
    img1->setAlignment(Qt::AlignCenter);
    // QLabel has no double-click signal, so the form watches the label's events and eventFilter
    // starts the picture choice.
    img1->installEventFilter(this);
    grid->addWidget(img1, 0, 4, 4, 1);
    // Row 0 is kept for the code box. The picture sits in column 4 over rows 0 to 3, clear of the
    // field columns 0 to 3.
    int row = 1;
    // Adds one grid row with up to two label and editor pairs; a null right leaves columns 2 and 3
    // empty. Label names are "lbl" plus the field, so "Specs" gives "lblSpecs".
    const auto addRow = [&](const char *field, QWidget *left, const char *field2, QWidget *right) {
        grid->addWidget(FieldLabel(pgTabGoodsPro, (QByteArray("lbl") + field).constData(), field), row, 0);
        grid->addWidget(left, row, 1);
        if (right) {
            grid->addWidget(FieldLabel(pgTabGoodsPro, (QByteArray("lbl") + field2).constData(), field2), row, 2);
            grid->addWidget(right, row, 3);
        }
        ++row;
    };
    const auto money = [this](const char *name) {
        auto *edit = new TmhCurrencyEdit(pgTabGoodsPro);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    edtName = new QLineEdit(pgTabGoodsPro);
    edtUnitage = new QLineEdit(pgTabGoodsPro);
    addRow("Name", edtName, "UnitageName", edtUnitage);
    crdtStandardRate = money("crdtStandardRate");
    edtSpec = new QLineEdit(pgTabGoodsPro);
    addRow("StandardSellRate", crdtStandardRate, "Specs", edtSpec);
    auto *type = new QWidget(pgTabGoodsPro);
    auto *typeRow = PickerRow(type, cxpdtType, cxpdtTypeButton);
    typeRow->setContentsMargins(0, 0, 0, 0);
    type->setLayout(typeRow);
    edtInvoiceGoodsName = new QLineEdit(pgTabGoodsPro);
    addRow("GoodsTypeIDValues", type, "InvoiceName", edtInvoiceGoodsName);
    crdtPurRate = money("crdtPurRate");
    crdtMinRate = money("crdtMinRate");
    addRow("StandardPurchRate", crdtPurRate, "MinSellRate", crdtMinRate);
    crdtMaxRate = money("crdtMaxRate");
    auto *provider = new QWidget(pgTabGoodsPro);
    auto *providerRow = PickerRow(provider, btnEdtProvider, btnProvider);
    providerRow->setContentsMargins(0, 0, 0, 0);
    provider->setLayout(providerRow);
    addRow("MaxPurchRate", crdtMaxRate, "ProviderIDValues", provider);
    crdtMinStor = money("crdtMinStor");
    crdtMaxStor = money("crdtMaxStor");
    addRow("MinStorCount", crdtMinStor, "MaxStorCount", crdtMaxStor);
    auto *checks = new QHBoxLayout;
    // The pairs carry the addresses of the member pointers, so the loop fills the members
    // themselves. The order of the pairs is the order of the boxes on screen.
    for (auto [box, field] : {std::pair{&chkbxforcibly, "ForciblyStandardRate"}, std::pair{&chkbxReadOnly, "RcReadOnly"},
                              std::pair{&chkbxActived, "Actived"}, std::pair{&chkbxRateCheck, "RateCheck"}}) {
        *box = new QCheckBox(QString::fromLatin1(field), pgTabGoodsPro);
        (*box)->setProperty("mhTag", 1);
        checks->addWidget(*box);
    }
    // Six field rows have used rows 1 to 6, so the check boxes land in row 7, and the empty row 8
    // after them takes up the spare height.
    grid->addLayout(checks, row++, 0, 1, 4);
    grid->setRowStretch(row, 1);
    PgEdit->addTab(pgTabGoodsPro, QStringLiteral("基本信息"));

    pgTabUnitageItem = new QWidget(PgEdit);
    pgTabUnitageItem->setObjectName(QStringLiteral("pgTabUnitageItem"));
    auto *units = new QVBoxLayout(pgTabUnitageItem);
    gridTvUnit = new QTableWidget(0, 6, pgTabUnitageItem);
    gridTvUnit->setHorizontalHeaderLabels({QStringLiteral("默认"), QStringLiteral("名称"), QStringLiteral("基础单位"),
                                           QStringLiteral("转换数量"), QStringLiteral("标准销售价"),
                                           QStringLiteral("标准采购价")});
    gridTvUnit->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridTvUnit->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridTvUnit->setSelectionMode(QAbstractItemView::SingleSelection);
    gridTvUnit->setContextMenuPolicy(Qt::ActionsContextMenu);
    units->addWidget(gridTvUnit);
    PgEdit->addTab(pgTabUnitageItem, QStringLiteral("计量单位"));

    actNewUnitItem = new QAction(QStringLiteral("新建计量单位"), this);
    actEditUnitItem = new QAction(QStringLiteral("编辑计量单位"), this);
    actUpdateImg = new QAction(QStringLiteral("更新图片"), this);
    actShowImg = new QAction(QStringLiteral("查看原图"), this);
    actShowImg->setEnabled(false);
    gridTvUnit->addAction(actNewUnitItem);
    gridTvUnit->addAction(actEditUnitItem);
    dxbrTools->insertAction(actClose, actUpdateImg);
    dxbrTools->insertAction(actClose, actShowImg);

    // A Qt::Popup window closes on a click outside it. That leaves the type unchanged, because a
    // choice is taken over on double-click alone.
    m_typePopup = new QFrame(this, Qt::Popup);
    m_typePopup->setFrameShape(QFrame::StyledPanel);
    auto *popup = new QVBoxLayout(m_typePopup);
    popup->setContentsMargins(0, 0, 0, 0);
    lstType = new QTreeWidget(m_typePopup);
    lstType->setColumnCount(2);
    lstType->setHeaderLabels({QStringLiteral("商品类别"), QStringLiteral("LstColID")});
    // The hidden column carries the type's ID, which cxpdtTypePropertiesCloseUp reads back
    // together with the visible name.
    lstType->setColumnHidden(1, true);
    popup->addWidget(lstType);

    // Wraps a member handler in a slot that runs through RunShowingErrors, since Qt does not
    // support exceptions escaping from a slot. The handler is captured by value because the slot
    // outlives this constructor.
    const auto run = [this](void (TfrmEdGoods::*handler)()) {
        return [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(actNewUnitItem, &QAction::triggered, this, run(&TfrmEdGoods::actNewUnitItemExecute));
    connect(actEditUnitItem, &QAction::triggered, this, run(&TfrmEdGoods::actEditUnitItemExecute));
    connect(actUpdateImg, &QAction::triggered, this, run(&TfrmEdGoods::actUpdateImgExecute));
    connect(actShowImg, &QAction::triggered, this, run(&TfrmEdGoods::actShowImgExecute));
    connect(btnProvider, &QToolButton::clicked, this, run(&TfrmEdGoods::btnEdtProviderPropertiesButtonClick));
    connect(edtUnitage, &QLineEdit::editingFinished, this, run(&TfrmEdGoods::edtUnitagePropertiesEditValueChanged));
    // Unit prices in the grid are derived from these two rates, so a change to either redraws all
    // rows.
    for (TmhCurrencyEdit *e : {crdtStandardRate, crdtPurRate})
        connect(e, &TmhCurrencyEdit::ValueChanged, this, [this] { ShowUnits(); });
    connect(cxpdtTypeButton, &QToolButton::clicked, this, [this] {
        m_typePopup->resize(std::max(cxpdtType->width(), 220), 240);
        m_typePopup->move(cxpdtType->mapToGlobal(QPoint(0, cxpdtType->height())));
        m_typePopup->show();
        lstType->setFocus();
    });
    connect(lstType, &QTreeWidget::itemDoubleClicked, this, [this] {
        cxpdtTypePropertiesCloseUp();
        m_typePopup->hide();
    });
    // The default column reacts to a single click, so a double-click there must not open the unit
    // dialog as well. The slot made by run is called at once.
    connect(gridTvUnit, &QTableWidget::cellDoubleClicked, this, [this, run](int, int column) {
        if (column != GvColDef && actEditUnitItem->isEnabled())
            run(&TfrmEdGoods::actEditUnitItemExecute)();
    });
    connect(gridTvUnit, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == GvColDef)
            GvColDefPropertiesEditValueChanged(row);
    });
    // Row 0 cannot be edited through the dialog, and a current row of -1, when nothing is
    // selected, disables the action too.
    connect(gridTvUnit, &QTableWidget::currentCellChanged, this,
            [this](int row) { actEditUnitItem->setEnabled(row > 0 && row < m_units.Count()); });
}

// Empties the box so that the null text shows instead of a number. The read-only state also acts
// as a mark: AfterInit skips such boxes, which keeps its zeros from replacing the mask.
void TfrmEdGoods::mask(TmhCurrencyEdit *edit)
{
    edit->SetNullString(Masked);
    edit->SetValue(QVariant());
    edit->setReadOnly(true);
}

// Does more than the caption: it creates the code box, applies the number formats and decides on
// masking. The other methods rely on edtCode and m_masked being set here.
void TfrmEdGoods::UpdateCaption()
{
    TfrmCustomEdBase::UpdateCaption();
    // The caption may be updated repeatedly, but a second panel in the same grid row would cover
    // the first.
    if (!edtCode) {
        // The code box sits in a form row of its own on the grid of the page.
        auto *box = new QWidget(pgTabGoodsPro);
        new QFormLayout(box);
        box->layout()->setContentsMargins(0, 0, 0, 0);
        static_cast<QGridLayout *>(pgTabGoodsPro->layout())->addWidget(box, 0, 0, 1, 4);
        edtCode = AddCodePanel(*this, box);
    }
    const std::pair<TmhCurrencyEdit *, const char *> formats[] = {
        {crdtStandardRate, "StandardSellRate"}, {crdtMinRate, "MinSellRate"}, {crdtPurRate, "StandardPurchRate"},
        {crdtMaxRate, "MaxPurchRate"}, {crdtMaxStor, "MaxStorCount"}, {crdtMinStor, "MinStorCount"}};
    for (const auto &[edit, field] : formats) {
        TCurrencyEditProperties properties = edit->Properties();
        SetNumberFormat(properties, Sheet->MstTbNode.firstChildElement(QString::fromLatin1(field)));
        edit->SetProperties(properties);
    }
    // Masking needs three things at once: the goods sheet, an existing record and a user without
    // the right. A new record stays open, since its purchase data has yet to be entered.
    m_masked = MdSheetID.compare(GoodsSheetID, Qt::CaseInsensitive) == 0 && IsExisting && !bs_VerifyOpCtr(31, 29);
    if (m_masked) {
        mask(crdtPurRate);
        mask(crdtMaxRate);
        btnEdtProvider->setText(Masked);
        btnProvider->setEnabled(false);
    }
    gridTvUnit->setColumnHidden(GvColPuchRate, m_masked);
}

// Brings the form to the state of an empty record: amounts 0, flags off except Actived, no
// provider and no picture. The goods type is the exception, taken from RowData here and not again
// in ShowRecord, so RowData must be filled beforehand.
void TfrmEdGoods::AfterInit()
{
    TfrmCustomEdBase::AfterInit();
    // A new record gets its ID now instead of on saving, because the units created next are tied
    // to it.
    if (!IsExisting)
        RecordID = TEdRecordPost::NewRecordID();
    m_units = TGoodsUnits(RecordID);
    m_picture = std::make_unique<TGoodsPicture>();
    {
        // Keeps the standard rate from redrawing the grid while the fields are half reset;
        // ShowUnits at the end does that.
        const QSignalBlocker a(edtUnitage), b(crdtStandardRate);
        for (QLineEdit *e : {edtName, edtUnitage, edtSpec, edtInvoiceGoodsName})
            e->clear();
        if (!m_masked)
            btnEdtProvider->clear();
        for (TmhCurrencyEdit *e : {crdtStandardRate, crdtMinRate, crdtPurRate, crdtMaxRate, crdtMinStor, crdtMaxStor})
            if (!e->isReadOnly())
                e->SetValue(0);
        for (QCheckBox *c : {chkbxforcibly, chkbxReadOnly, chkbxRateCheck})
            c->setChecked(false);
        chkbxActived->setChecked(true);
    }
    m_typeId = RowData.AsString(QStringLiteral("GoodsTypeID"));
    m_typeName = RowData.AsString(QStringLiteral("GoodsTypeIDValues"));
    cxpdtType->setText(m_typeName);
    m_providerId.clear();
    m_providerName.clear();
    img1->setPixmap(QPixmap());
    img1->setText(QStringLiteral("无图片"));
    actShowImg->setEnabled(false);
    ShowUnits();
}

// Fills the widgets from RowData on top of the defaults set by AfterInit. With no stored picture,
// or one that cannot be read, the placeholder from there stays.
void TfrmEdGoods::ShowRecord()
{
    TfrmCustomEdBase::ShowRecord();
    const auto text = [this](const char *field) { return RowData.AsString(QString::fromLatin1(field)); };
    const auto flag = [this](const char *field) { return RowFlag(RowData, field); };
    edtName->setText(text("Name"));
    {
        // The units are loaded further down, so a change of the sales rate should not redraw the
        // grid yet.
        const QSignalBlocker a(edtUnitage), b(crdtStandardRate);
        chkbxReadOnly->setChecked(flag("RcReadOnly"));
        chkbxActived->setChecked(flag("Actived"));
        chkbxRateCheck->setChecked(flag("RateCheck"));
        edtUnitage->setText(text("UnitageName"));
        crdtStandardRate->SetValue(RowData.FieldValue(QStringLiteral("StandardSellRate")));
    }
    // What the user may not see never reaches a widget.
    if (!m_masked) {
        crdtPurRate->SetValue(RowData.FieldValue(QStringLiteral("StandardPurchRate")));
        crdtMaxRate->SetValue(RowData.FieldValue(QStringLiteral("MaxPurchRate")));
        m_providerId = text("ProviderID");
        m_providerName = text("ProviderIDValues");
        btnEdtProvider->setText(m_providerName);
    }
    crdtMinRate->SetValue(RowData.FieldValue(QStringLiteral("MinSellRate")));
    crdtMinStor->SetValue(RowData.FieldValue(QStringLiteral("MinStorCount")));
    crdtMaxStor->SetValue(RowData.FieldValue(QStringLiteral("MaxStorCount")));
    chkbxforcibly->setChecked(flag("ForciblyStandardRate"));
    edtSpec->setText(text("Specs"));
    edtInvoiceGoodsName->setText(text("InvoiceName"));
    m_picture = std::make_unique<TGoodsPicture>(text("ImgFileGuid"), text("ImgFileName"));
    const QString local = m_picture->FetchStored();
    if (!local.isEmpty())
        showPicture(local);
    m_units.Load(RecordID);
    ShowUnits();
}

// A file that cannot be read as an image leaves the label and the action as they were. Scaling
// keeps the proportions: 400 by 200 pixels become 120 by 60 in the 120 by 120 label.
void TfrmEdGoods::showPicture(const QString &path)
{
    const QPixmap pixmap(path);
    if (pixmap.isNull())
        return;
    img1->setPixmap(pixmap.scaled(img1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    actShowImg->setEnabled(true);
}

// Rebuilds the whole grid. Row i shows unit i of m_units, and the click and edit handlers rely on
// this match when they use a row number as an index.
void TfrmEdGoods::ShowUnits()
{
    const TCurrency sell = moneyOf(crdtStandardRate);
    const TCurrency purchase = m_masked ? TCurrency() : moneyOf(crdtPurRate);
    // Changing the row count can move the current cell. Its signal is held back, so the edit
    // action is set again at the end.
    const QSignalBlocker blocker(gridTvUnit);
    gridTvUnit->setRowCount(m_units.Count());
    for (int i = 0; i < m_units.Count(); ++i) {
        const TGoodsUnit &u = m_units.At(i);
        auto *def = new QTableWidgetItem;
        // Without the user-checkable flag a click does not flip the tick by itself. The cell
        // handler changes m_units and the redraw sets the tick, so the two cannot drift apart.
        def->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        def->setCheckState(u.DefaultUnit ? Qt::Checked : Qt::Unchecked);
        gridTvUnit->setItem(i, GvColDef, def);
        // The five texts go to columns 1 to 5 in header order. A masked purchase price is left
        // blank even though its column is hidden too.
        const QString cells[] = {u.Name, u.BaseUnitName, QString::number(u.ConverNum),
                                 u.PriceOf(sell).ToString(2), m_masked ? QString() : u.PriceOf(purchase).ToString(2)};
        for (int c = 0; c < 5; ++c)
            gridTvUnit->setItem(i, c + 1, new QTableWidgetItem(cells[c]));
    }
    actEditUnitItem->setEnabled(gridTvUnit->currentRow() > 0);
}

void TfrmEdGoods::showEvent(QShowEvent *event)
{
    TfrmCustomEdBase::showEvent(event);
    if (!m_typesLoaded)
        LoadGoodsTypes();
}

// Goes through the action, so a double-click gets the same error handling as the toolbar button.
bool TfrmEdGoods::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == img1 && event->type() == QEvent::MouseButtonDblClick) {
        actUpdateImg->trigger();
        return true;
    }
    return TfrmCustomEdBase::eventFilter(watched, event);
}

// Builds the type tree in one pass. Sorting by TreeLevel is meant to bring parents before their
// children; a row whose parent has not been read yet becomes a top-level entry.
void TfrmEdGoods::LoadGoodsTypes()
{
    // Set before the query, so a failed load is not repeated each time the form is shown.
    m_typesLoaded = true;
    lstType->clear();
    try {
        TClientDataSet ds = OpenDataSet(*SessionServices()->DbExec(),
                                        QStringLiteral("Select * from s_goodstype Order By TreeLevel,Serial"));
        QHash<QString, QTreeWidgetItem *> nodes;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QTreeWidgetItem *parent = nodes.value(ds.AsString(QStringLiteral("ParentID")));
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(lstType);
            item->setText(0, ds.AsString(QStringLiteral("Name")));
            item->setText(1, ds.AsString(QStringLiteral("ID")));
            nodes.insert(item->text(1), item);
        }
        if (QTreeWidgetItem *current = nodes.value(m_typeId))
            lstType->setCurrentItem(current);
    } catch (const std::exception &) {
        // Without goods types the type stays as it is.
    }
}

void TfrmEdGoods::cxpdtTypePropertiesCloseUp()
{
    QTreeWidgetItem *item = lstType->currentItem();
    if (!item)
        return;
    m_typeId = item->text(1);
    m_typeName = item->text(0);
    cxpdtType->setText(m_typeName);
}

void TfrmEdGoods::btnEdtProviderPropertiesButtonClick()
{
    QString ids, values;
    if (!SelectRelatedRecords(ProviderSheetID, QString(), ids, nullptr, false, values))
        return;
    m_providerId = ids;
    m_providerName = values;
    btnEdtProvider->setText(values);
}

// Takes the typed name as the base unit. editingFinished also fires when nothing was changed, so
// an equal name is ignored. An empty box keeps the old base unit here, and ValidateRecord refuses
// it on saving.
void TfrmEdGoods::edtUnitagePropertiesEditValueChanged()
{
    const QString name = edtUnitage->text().trimmed();
    if (name.isEmpty() || (m_units.BaseIndex() >= 0 && m_units.At(m_units.BaseIndex()).Name == name))
        return;
    m_units.SetBaseUnitName(name);
    ShowUnits();
}

// The default can be moved to another unit but not switched off: a click on the current default
// does nothing.
void TfrmEdGoods::GvColDefPropertiesEditValueChanged(int row)
{
    if (row < 0 || row >= m_units.Count() || m_units.At(row).DefaultUnit)
        return;
    m_units.SetDefault(row);
    ShowUnits();
}

// Other units are defined by conversion from the base unit, so one must exist first. The dialog
// works on m_units directly, which is why a redraw is enough after it is accepted.
void TfrmEdGoods::actNewUnitItemExecute()
{
    if (m_units.BaseIndex() < 0) {
        ShowMsgBox(this, QStringLiteral("请输入商品基本计量单位"), mkInfo);
        return;
    }
    TfrmEdUnitageItem dialog(this, m_units);
    if (ExecModal(&dialog) == QDialog::Accepted)
        ShowUnits();
}

// The root base unit is refused here because its name is edited in edtUnitage on the first page.
void TfrmEdGoods::actEditUnitItemExecute()
{
    const int row = gridTvUnit->currentRow();
    if (row <= 0 || row >= m_units.Count() || m_units.At(row).IsRootBase)
        return;
    TfrmEdUnitageItem dialog(this, m_units, row);
    if (ExecModal(&dialog) == QDialog::Accepted)
        ShowUnits();
}

// Remembers and shows an acceptable file. It is not stored until CanSave, so closing the form
// without saving leaves the stored picture alone.
bool TfrmEdGoods::ChoosePicture(const QString &path)
{
    const QString refusal = TGoodsPicture::Refusal(path);
    if (!refusal.isEmpty()) {
        ShowMsgBox(this, refusal, mkInfo);
        return false;
    }
    m_picture->Choose(path);
    showPicture(path);
    return true;
}

void TfrmEdGoods::actUpdateImgExecute()
{
    const QString path = PickPictureFile(
        this,
        QStringLiteral(
            "所有支持的文件(*.jpg *.jpeg *.bmp *.ico *.gif);;图像(*.jpg *.jpeg *.bmp *.gif);;光标(*.ico)"));
    if (!path.isEmpty())
        ChoosePicture(path);
}

// A newly chosen picture is opened from its local path, because RowData still names the previous
// one.
void TfrmEdGoods::actShowImgExecute()
{
    // Only pictures are shown, with the desktop's viewer; a stored one is fetched under its plain name.
    const bool shown = m_picture->Changed()
                           ? QDesktopServices::openUrl(QUrl::fromLocalFile(m_picture->Path()))
                           : ViewDocument(RowData.AsString(QStringLiteral("ImgFileGuid")),
                                          RowData.AsString(QStringLiteral("ImgFileName")));
    if (!shown)
        ShowMsgBox(this, QStringLiteral("查看指定文件失败，或指定文件不存在"), mkInfo);
}

// Reports the first problem found, in the order of the checks. With RateCheck ticked, a minimum
// sales price or maximum purchase price of 0 is refused; without it, zeros pass.
bool TfrmEdGoods::ValidateRecord()
{
    if (!TfrmCustomEdBase::ValidateRecord())
        return false;
    QString problem;
    // The masked box is empty, so the stored limit is checked instead. Otherwise a user without
    // the right would be stopped by a value they can neither see nor change.
    const TCurrency maxPurchase =
        m_masked ? TCurrency::FromVariant(RowData.FieldValue(QStringLiteral("MaxPurchRate"))) : moneyOf(crdtMaxRate);
    if (edtName->text().trimmed().isEmpty())
        problem = QStringLiteral("请输入商品名称");
    else if (edtUnitage->text().trimmed().isEmpty())
        problem = QStringLiteral("请输入商品基本计量单位");
    else if (chkbxRateCheck->isChecked() && moneyOf(crdtMinRate).Units() == 0)
        problem = QStringLiteral("最低销售限价不能为0");
    else if (chkbxRateCheck->isChecked() && maxPurchase.Units() == 0)
        problem = QStringLiteral("最高采购限价不能为0");
    if (problem.isEmpty())
        return true;
    ShowMsgBox(this, problem, mkInfo);
    // All the checked fields are on this page, while the user may be on the units page.
    PgEdit->setCurrentWidget(pgTabGoodsPro);
    return false;
}

// The base class decides first, so a save it refuses does not store a picture.
void TfrmEdGoods::CanSave(bool &allowed)
{
    TfrmCustomEdBase::CanSave(allowed);
    // The picture is stored before the row names it; the old one stays until the row is written.
    if (allowed && !m_picture->Store()) {
        ShowMsgBox(this, QStringLiteral("图片保存失败"), mkInfo);
        allowed = false;
    }
}

// Shared by insert and update. Fields go to ChangedValues, while the units are queued in
// ExtraPosts as posts of their own.
void TfrmEdGoods::CollectGoodsValues()
{
    // The base unit typed last is taken even when the box still has the focus.
    edtUnitagePropertiesEditValueChanged();
    // Must follow the line above, or the queued units would still carry the old base unit name.
    m_units.QueuePosts(ExtraPosts);
    const auto set = [this](const char *name, const QVariant &value) {
        TEdRecordPost::SetValue(ChangedValues, QString::fromLatin1(name), value);
    };
    const auto number = [](const TmhCurrencyEdit *e) { return moneyOf(e).ToVariant(); };
    const QString name = edtName->text().trimmed();
    set("PYCode", GetPYCode(name));
    set("Name", name);
    set("Code", edtCode->GetValue().toString());
    set("RcReadOnly", chkbxReadOnly->isChecked() ? 1 : 0);
    set("Actived", chkbxActived->isChecked() ? 1 : 0);
    set("RateCheck", chkbxRateCheck->isChecked() ? 1 : 0);
    set("UnitageName", edtUnitage->text().trimmed());
    set("StandardSellRate", number(crdtStandardRate));
    set("MinSellRate", number(crdtMinRate));
    set("MinStorCount", number(crdtMinStor));
    set("MaxStorCount", number(crdtMaxStor));
    // Masked values were never read, so they are not written either.
    if (!m_masked) {
        set("StandardPurchRate", number(crdtPurRate));
        set("MaxPurchRate", number(crdtMaxRate));
        set("ProviderID", m_providerId);
        set("ProviderIDValues", m_providerName);
    }
    set("ForciblyStandardRate", chkbxforcibly->isChecked() ? 1 : 0);
    set("Specs", edtSpec->text());
    set("InvoiceName", edtInvoiceGoodsName->text());
    set("GoodsTypeID", m_typeId);
    set("GoodsTypeIDValues", m_typeName);
    // The goods row repeats the default unit's ID, name and conversion number. With no default
    // unit these columns are left out of the values.
    const int def = m_units.DefaultIndex();
    if (def >= 0) {
        set("DefUnitageId", m_units.At(def).ID);
        set("DefUnitageName", m_units.At(def).Name);
        set("DefUnitageRootNum", m_units.At(def).RootBaseNumber);
    }
    // An unchanged picture is left out, so the row keeps naming the file it has.
    if (m_picture->Changed()) {
        set("ImgFileGuid", m_picture->Guid());
        set("ImgFileName", m_picture->Name());
    }
}

// Stock and booked counts start at 0 on insert. BeforeUpdatePost does not set them, so editing a
// record does not reset its counts.
void TfrmEdGoods::BeforeNewPost()
{
    TfrmCustomEdBase::BeforeNewPost();
    CollectGoodsValues();
    TEdRecordPost::SetValue(ChangedValues, QStringLiteral("StorageCount"), 0);
    TEdRecordPost::SetValue(ChangedValues, QStringLiteral("BookCount"), 0);
}

void TfrmEdGoods::BeforeUpdatePost()
{
    TfrmCustomEdBase::BeforeUpdatePost();
    CollectGoodsValues();
}

// The units and the picture are told here, after the save, that their changes are stored. Doing it
// earlier would mark them as saved even if writing the row failed.
void TfrmEdGoods::AfterSave()
{
    TfrmCustomEdBase::AfterSave();
    m_units.MarkStored();
    m_picture->Committed();
}
