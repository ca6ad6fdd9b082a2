/*
 * Builds a record form from a sheet definition, fills it from one row and posts what the user
 * changed. InitEdit loads the sheet and layout, creates m_post, reads the row into RowData, builds
 * the pages and then the panels, and shows the values. A save runs through ValidateRecord,
 * CheckValues and CanSave to PostNew or PostUpdate, chosen by IsExisting. CheckValues collects the
 * panels' values into ChangedValues; the record's write goes to the front of ExtraPosts, a history
 * entry is added, and the queue is posted in one call. RecordID, IsExisting and m_previewCode
 * carry state from one save to the next.
 */
#include "ufrmCustomEdBase.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "business.h"
#include "mhLoader.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "mhPinyin.h"
#include "pressroom.h"
#include "uCodeRuleHd.h"
#include "uCustomEdCtrItemPnl.h"
#include "uEdFormRegistry.h"
#include "uPrintTemplates.h"
#include "ufrmPrintRcInfo.h"
#include "umhFilter.h"
#include "umhSheetCaptions.h"
#include "umhUtils.h"

#include <QAction>
#include <QFrame>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

MH_REGISTER_EDFORM(TfrmCustomEdBase);

namespace
{

// Records of these two sheets get a PYCode derived from their name in CheckValues, and new ones
// are held to an ownership limit in ValidateRecord.
const QString CustomerSheet = QStringLiteral("{7D7ED0F7-4059-457E-A45C-5172EC78803A}");
const QString PotentialCustomerSheet = QStringLiteral("{FAD55BC9-49FB-4B4C-9201-073474CE496E}");

int intAttr(const QDomElement &e, const char *name, int def)
{
    return VarToIntDef(e.attribute(QString::fromLatin1(name)), def);
}

bool sameName(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The text of a validation error: the resource text of its code with the message put in, or the message.
QString errorText(const TMhRegError &e)
{
    const QString resource = TMhRegError::ResourceText(e.Code());
    // A resource text without a placeholder is dropped in favour of the message. With "Field %s is
    // empty" and the message "Name" the result is "Field Name is empty"; replace() fills each %s,
    // not just the first.
    return resource.contains(QStringLiteral("%s"))
               ? QString(resource).replace(QStringLiteral("%s"), e.Message())
               : e.Message();
}

// Writes a value into the form's copy of the row, appending the row of a new record first.
void setRowValue(TClientDataSet &row, int field, const QVariant &value)
{
    // The first value of a new record appends the row and later ones edit that same row, so
    // several defaults and the code end up together in one row.
    if (row.IsEmpty())
        row.Append();
    else
        row.Edit();
    row.SetFieldValue(field, value);
    row.Post();
}

} // namespace

TfrmCustomEdBase::TfrmCustomEdBase(QWidget *owner) : QDialog(owner), ChangedValues(QString())
{
    setObjectName(QStringLiteral("frmCustomEdBase"));

    actSaveAndNew = new QAction(QStringLiteral("保存并新增"), this);
    actSaveAndClose = new QAction(QStringLiteral("保存并关闭(&S)"), this);
    actSave = new QAction(QStringLiteral("保存"), this);
    actClose = new QAction(QStringLiteral("关闭(&C)"), this);
    actPrint = new QAction(QStringLiteral("打印(&P)"), this);
    actPrintSet = new QAction(QStringLiteral("打印设置"), this);
    actSaveAndNew->setObjectName(QStringLiteral("actSaveAndNew"));
    actSaveAndClose->setObjectName(QStringLiteral("actSaveAndClose"));
    actSave->setObjectName(QStringLiteral("actSave"));
    actClose->setObjectName(QStringLiteral("actClose"));
    actPrint->setObjectName(QStringLiteral("actPrint"));
    actPrintSet->setObjectName(QStringLiteral("actPrintSet"));
    // actSaveAndNewExecute is virtual, so going through the lambda reaches the override of the
    // class that was created.
    connect(actSaveAndNew, &QAction::triggered, this, [this] { actSaveAndNewExecute(); });
    connect(actSaveAndClose, &QAction::triggered, this, [this] { actSaveAndCloseExecute(); });
    connect(actSave, &QAction::triggered, this, [this] { actSaveExecute(); });
    connect(actClose, &QAction::triggered, this, [this] { actCloseExecute(); });
    connect(actPrint, &QAction::triggered, this, [this] { actPrintExecute(); });
    connect(actPrintSet, &QAction::triggered, this, [this] { actPrintSetExecute(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    dxbrmngr1 = new QMenuBar(this);
    brsubFile = dxbrmngr1->addMenu(QStringLiteral("文件(&F)"));
    brsubFile->addAction(actSaveAndClose);
    brsubFile->addAction(actSaveAndNew);
    brsubFile->addAction(actSave);
    brsubFile->addSeparator();
    brsubFile->addAction(actPrint);
    brsubFile->addAction(actPrintSet);
    layout->setMenuBar(dxbrmngr1);

    dxbrTools = new QToolBar(QStringLiteral("工具栏"), this);
    dxbrTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    dxbrTools->addAction(actSaveAndClose);
    dxbrTools->addAction(actPrint);
    // The expanding spacer pushes the close action to the right end of the toolbar.
    auto *spacer = new QWidget(dxbrTools);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    dxbrTools->addWidget(spacer);
    dxbrTools->addAction(actClose);
    layout->addWidget(dxbrTools);

    pnlCtrBase = new QFrame(this);
    pnlCtrBase->setObjectName(QStringLiteral("pnlCtrBase"));
    auto *inner = new QVBoxLayout(pnlCtrBase);
    inner->setContentsMargins(6, 6, 6, 6);
    PgEdit = new QTabWidget(pnlCtrBase);
    PgEdit->setObjectName(QStringLiteral("PgEdit"));
    inner->addWidget(PgEdit);
    layout->addWidget(pnlCtrBase, 1);

    // The menu bar and toolbar heights are added on top, so the 293 pixels are left for the panel.
    // BuildPages resizes the form again when there is a layout.
    resize(495, 293 + dxbrmngr1->sizeHint().height() + dxbrTools->sizeHint().height());
}

TfrmCustomEdBase::~TfrmCustomEdBase() = default;

void TfrmCustomEdBase::InitEdit(const QString &mdSheetID, const QString &recordID,
                                const TParameList *initValues)
{
    ExtraPosts.Clear();
    AreaPanelList.clear();
    Saved = 0;
    MdSheetID = mdSheetID;

    const std::shared_ptr<ISessionServices> session = SessionServices();
    const std::shared_ptr<IAppCache> cache = session->AppCache();
    Sheet = cache->GetMdSheet(mdSheetID, false);
    // This test must stay ahead of m_post, which is built from the dereferenced sheet.
    if (!Sheet)
        throw TMhRegError(1, 2, QStringLiteral("模块[%1]不存在").arg(mdSheetID));
    cache->GetEdFrmXml(mdSheetID, false, LayoutDoc);
    m_post = std::make_unique<TEdRecordPost>(*Sheet);

    // MdID stays -1 when the session has no node for the module; SetPrintActions passes it on as
    // it is.
    MdID = -1;
    const QDomElement module = session->ModuleXmlNd(mdSheetID);
    if (!module.isNull())
        MdID = intAttr(module, "MdID", -1);

    // An ID made up of spaces counts as blank, so "  " opens the form for a new record.
    RecordID = recordID.trimmed();
    InitValues = initValues;
    ChangedValues.SetName(Sheet->GetDtName());
    ChangedValues.Clear();
    PanelList.clear();
    IsExisting = RecordID.isEmpty() ? 0 : 1;
    // Needs m_post and the trimmed RecordID. The row is read for a new record too, because
    // ApplyDefaultValues looks up its target fields in RowData.
    readRow();
    if (IsExisting && RowData.IsEmpty())
        throw TMhRegError(1, 0, QStringLiteral("该记录已不存在，可能已被其他用户删除"));
    // Defaults go into RowData before ShowValues runs, so the panels show them like stored values.
    if (!IsExisting)
        ApplyDefaultValues();

    ApplyMdSheetToControls(PgEdit, Sheet);
    // Pages must be complete before the panels are made: a field's PageIndex is a tab position,
    // and BuildPages still adds and moves tabs.
    BuildPages();
    BuildFieldPanels();
    ShowValues();
    // A form may set CodeEditor in this hook, so it has to run before ShowRecord, DoCodeRule and
    // InitNewRecord, which do nothing with the code while that pointer is null.
    UpdateCaption();
    AfterInit();
    if (IsExisting) {
        // A record that cannot be shown in full must not open as if loaded: a save would overwrite it.
        ShowRecord();
        // With false no code is produced; this just applies the rule's CanModify setting to the
        // editor.
        DoCodeRule(false);
    } else {
        InitNewRecord();
    }
}

void TfrmCustomEdBase::InitPreview(TMdSheet *sheet, const QDomDocument &layout)
{
    // m_post is created in InitEdit and not here. Save tests this flag first and returns before
    // its checks could reach m_post.
    PreviewMode = 1;
    Sheet = sheet;
    LayoutDoc = layout;
    MdSheetID = sheet->ID;
    PanelList.clear();
    AreaPanelList.clear();
    ApplyMdSheetToControls(PgEdit, Sheet);
    BuildPages();
    BuildFieldPanels();
    for (QAction *a : {actSave, actSaveAndNew, actSaveAndClose})
        a->setEnabled(false);
    setWindowTitle(QStringLiteral("预览") + Sheet->GetCaption());
}

void TfrmCustomEdBase::readRow()
{
    RowData = m_post->ReadRow(RecordID);
}

TCustomEdCtrItemPnl *TfrmCustomEdBase::PanelOf(const QString &fieldName) const
{
    // Names match without regard to case and the first hit wins. Panels of related tables are
    // listed under their RltDtMappingFtName.
    for (const auto &[name, panel] : PanelList)
        if (name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return panel;
    return nullptr;
}

// --- layout ---

void TfrmCustomEdBase::BuildPages()
{
    // Without a layout the designed tabs and the current size stay as they are.
    if (LayoutDoc.isNull())
        return;
    const QDomElement root = LayoutDoc.documentElement();
    // The layout is activated first so that pnlCtrBase has its real size, which the following
    // lines measure.
    layout()->activate();
    const int height = intAttr(root, "FrmHeight", pnlCtrBase->height());
    const int width = intAttr(root, "FrmWidth", pnlCtrBase->width());
    // FrmWidth and FrmHeight describe the panel, not the window, so the form grows by the
    // difference. With a form 350 high, a panel of 293 and FrmHeight 400, the form becomes 350 +
    // 400 - 293 = 457 and the bars keep their 57.
    resize(this->width() + width - pnlCtrBase->width(), this->height() + height - pnlCtrBase->height());

    int position = 0;
    for (QDomElement page = root.firstChildElement(); !page.isNull();
         page = page.nextSiblingElement(), ++position) {
        // A TcxTabSheet element refers to a designed tab, found by its object name and moved into
        // place. Other page types are created new. The position advances for each element, even
        // when no designed tab matches.
        if (page.attribute(QStringLiteral("PageType")) != QStringLiteral("TcxTabSheet")) {
            AddPage(page.tagName(), page.attribute(QStringLiteral("PageCaption")), position);
            continue;
        }
        for (int i = 0; i < PgEdit->count(); ++i) {
            if (PgEdit->widget(i)->objectName() == page.tagName()) {
                movePage(PgEdit->widget(i), position > 1000 ? 0 : position);
                break;
            }
        }
    }
    // Inserting and moving tabs can change the current one, so the form is set back to its first
    // page.
    if (PgEdit->count() > 0)
        PgEdit->setCurrentIndex(0);
}

TCustomEdTab *TfrmCustomEdBase::AddPage(const QString &name, const QString &caption, int index)
{
    auto *page = new TCustomEdTab(PgEdit);
    page->setObjectName(name);
    // QTabWidget appends the page when the index is beyond the last tab, so a position larger than
    // the tab count does no harm.
    PgEdit->insertTab(index, page, caption);
    return page;
}

void TfrmCustomEdBase::movePage(QWidget *page, int index)
{
    const int from = PgEdit->indexOf(page);
    if (from < 0 || from == index)
        return;
    // removeTab keeps the page widget but loses the tab's caption and visibility, so both are
    // saved here and restored after the insert.
    const QString caption = PgEdit->tabText(from);
    const bool visible = PgEdit->isTabVisible(from);
    PgEdit->removeTab(from);
    // The count is taken after the removal. With three tabs, moving the first to position 5 gives
    // min(5, 2) = 2, the new last place; insertTab returns the index actually used.
    const int at = PgEdit->insertTab(std::min(index, PgEdit->count()), page, caption);
    PgEdit->setTabVisible(at, visible);
}

void TfrmCustomEdBase::BuildFieldPanels()
{
    for (QDomElement field = Sheet->MstTbNode.firstChildElement(); !field.isNull();
         field = field.nextSiblingElement()) {
        // Both attributes default to 0, so a field lacking either one gets no panel.
        if (intAttr(field, "Visible", 0) != 1 || intAttr(field, "FtDragCtr", 0) != 1)
            continue;
        const int pageIndex = intAttr(field, "PageIndex", 0);
        // A field whose page does not exist is skipped. It is then missing from PanelList too, so
        // CheckValues neither checks nor collects it. A missing PageIndex means the first page.
        if (pageIndex < 0 || pageIndex >= PgEdit->count())
            continue;
        auto *panel = new TCustomEdCtrItemPnl(PgEdit->widget(pageIndex), IsExisting, field, MdSheetID);
        panel->show();
        const QString name = field.attribute(QStringLiteral("DBFieldName"));
        PanelList.append({name, panel});
        // These editors are kept apart for direct access. CodeEditor decides whether the code rule
        // applies at all.
        if (sameName(name, "Code"))
            CodeEditor = panel->GetEditor();
        else if (sameName(name, "AuditState"))
            AuditStateEditor = panel->GetEditor();
        const int ftType = intAttr(field, "FtType", 0);
        // Types 1 to 3 are the area, province and city fields that FillAreaFields fills from one
        // another. They get that handler in place of the uniqueness warning, so a duplicate in
        // them is first reported by CheckValues.
        if (ftType >= 1 && ftType <= 3) {
            AreaPanelList.append({name, panel});
            connect(panel, &TCustomEdCtrItemPnl::OnValueChanged, this,
                    [this](TCustomEdCtrItemPnl *p) { FillAreaFields(p); });
        } else {
            connect(panel, &TCustomEdCtrItemPnl::OnValueChanged, this,
                    [this](TCustomEdCtrItemPnl *p) { CheckUniqueOnChange(p); });
        }
    }
    for (QDomElement field = Sheet->RltTbsNode.firstChildElement(); !field.isNull();
         field = field.nextSiblingElement()) {
        // Panels of related tables need just Visible, and no change handler is connected to them.
        if (intAttr(field, "Visible", 0) != 1)
            continue;
        const int pageIndex = intAttr(field, "PageIndex", 0);
        if (pageIndex < 0 || pageIndex >= PgEdit->count())
            continue;
        auto *panel = new TRltEdCtrItemPnl(PgEdit->widget(pageIndex), false, field, MdSheetID);
        panel->show();
        PanelList.append({field.attribute(QStringLiteral("RltDtMappingFtName")), panel});
    }
}

void TfrmCustomEdBase::ShowValues()
{
    for (const auto &[name, panel] : PanelList) {
        panel->Modified = false;
        // Each panel has its own try block, so one value that fails to load is reported and the
        // remaining panels are still filled.
        try {
            // A related panel takes two row fields: the one it maps to and the one that holds its
            // values for display.
            if (auto *related = qobject_cast<TRltEdCtrItemPnl *>(panel)) {
                related->ShowRelatedValue(
                    RowData.AsString(panel->FieldNode.attribute(QStringLiteral("RltDtMappingFtName"))),
                    RowData.AsString(panel->FieldNode.attribute(QStringLiteral("RltDtMappingValuesFtName"))));
            } else {
                panel->ShowValue(RowData.FieldValue(panel->FieldName));
            }
        } catch (const std::exception &) {
            ShowMsgBox(this, QStringLiteral("[") + name + QStringLiteral("]加载错误!"), mkInfo);
        }
    }
}

QWidget *TfrmCustomEdBase::pageOf(TCustomEdCtrItemPnl *panel) const
{
    // The walk starts at the panel and goes up, so it also finds the page when containers lie
    // between them. The result is null when no ancestor is a tab page.
    for (QWidget *w = panel; w; w = w->parentWidget())
        if (PgEdit->indexOf(w) >= 0)
            return w;
    return nullptr;
}

// --- values ---

bool TfrmCustomEdBase::IsValueUnique(const QString &fieldName, const QVariant &value, bool excludeSelf) const
{
    // Passing the record's own ID keeps an existing record from being counted as a duplicate of
    // itself; a blank ID excludes no record.
    return m_post->IsValueUnique(fieldName, value, excludeSelf ? RecordID : QString());
}

bool TfrmCustomEdBase::CheckValues()
{
    // Collection starts afresh on each attempt, because a refused save leaves the values gathered
    // up to the failing panel.
    ChangedValues.Clear();
    const bool customers = MdSheetID.compare(CustomerSheet, Qt::CaseInsensitive) == 0 ||
                           MdSheetID.compare(PotentialCustomerSheet, Qt::CaseInsensitive) == 0;
    for (const auto &[name, panel] : PanelList) {
        QString failure;
        try {
            const QVariant value = panel->GetValue();
            // A blank value is no value another record could hold.
            if (panel->Uniquely && !IsBlankValue(value) &&
                !IsValueUnique(panel->FieldName, value, IsExisting))
                throw std::runtime_error(QStringLiteral("系统中已有[%1]为[%2]的记录")
                                             .arg(panel->GetCaption(), value.toString())
                                             .toStdString());
            panel->CollectValue(ChangedValues);
            // PYCode is set whenever the form has a Name panel, whether or not the name was
            // edited.
            if (customers && !qobject_cast<TRltEdCtrItemPnl *>(panel) &&
                panel->FieldName == QStringLiteral("Name"))
                TEdRecordPost::SetValue(ChangedValues, QStringLiteral("PYCode"), GetPYCode(value.toString()));
        } catch (const TMhRegError &e) {
            failure = errorText(e);
        } catch (const std::exception &e) {
            failure = QString::fromStdString(e.what());
        }
        if (!failure.isEmpty()) {
            ShowMsgBox(this, failure, mkInfo);
            // The page holding the refused field is brought to the front, since the panel may be
            // on a tab the user is not looking at.
            if (QWidget *page = pageOf(panel))
                PgEdit->setCurrentWidget(page);
            return false;
        }
    }
    return true;
}

void TfrmCustomEdBase::CheckUniqueOnChange(TCustomEdCtrItemPnl *panel)
{
    // The user's entry is left in place here; CheckValues is what refuses a duplicate.
    if (!panel->Uniquely)
        return;
    try {
        const QVariant value = panel->GetValue();
        if (!IsBlankValue(value) && !IsValueUnique(panel->FieldName, value, IsExisting))
            ShowMsgBox(this,
                       QStringLiteral("系统中已有[") + panel->GetCaption() + QStringLiteral("]为[") +
                           value.toString() + QStringLiteral("]的记录"),
                       mkInfo);
    } catch (const std::exception &) {
        // Only a warning while typing; the save checks again.
    }
}

void TfrmCustomEdBase::FillAreaFields(TCustomEdCtrItemPnl *panel)
{
    panel->Modified = true;
    // The cast gives null when the panel's handler is not an area picker. The panel is then just
    // marked as modified and no other field is filled.
    const auto *picked = dynamic_cast<const TCtrForAreaInfoHd *>(panel->Handler.get());
    if (!picked)
        return;
    const QDomElement related = panel->FieldNode.firstChildElement(QStringLiteral("AreaInfoRltFts"));
    for (QDomElement e = related.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Each child tag under AreaInfoRltFts names a field to fill, and the target's own FtType
        // picks the part it gets. A tag matching a panel with FtType 2 receives picked->Province.
        // Panels outside AreaPanelList are not found.
        for (const auto &[name, target] : AreaPanelList) {
            if (name.compare(e.tagName(), Qt::CaseInsensitive) != 0 || !target->Handler)
                continue;
            switch (intAttr(target->FieldNode, "FtType", 0)) {
            case 1:
                target->Handler->SetEditValue(picked->Area);
                break;
            case 2:
                target->Handler->SetEditValue(picked->Province);
                break;
            case 3:
                target->Handler->SetEditValue(picked->City);
                break;
            default:
                break;
            }
            target->Modified = true;
        }
    }
}

// --- code numbers ---

void TfrmCustomEdBase::DoCodeRule(bool generate)
{
    if (!CodeEditor)
        return;
    ApplyCodeRule(generate);
    if (!generate)
        return;
    // The code did not come from typing, so the panel is marked as modified by hand.
    if (TCustomEdCtrItemPnl *panel = PanelOf(QStringLiteral("Code")))
        panel->Modified = true;
    const int field = RowData.FieldIndex(QStringLiteral("Code"));
    // The form's copy of the row follows the code shown. Sheets without a Code field skip this.
    if (field >= 0)
        setRowValue(RowData, field, codeText());
}

void TfrmCustomEdBase::ApplyCodeRule(bool generate)
{
    if (generate) {
        // The number is drawn when the record is saved, so a form closed unsaved leaves no gap; until then
        // the form shows what the rule gives.
        QString code;
        // The true argument asks for a preview; takeCodeNumber passes false to draw the number for
        // good.
        TCodeRuleHd::GetCode(Sheet->CodeRuleNode, true, code);
        // Remembering the shown code lets takeCodeNumber tell later whether the user replaced it.
        // In preview mode it stays empty, so no number is pending.
        m_previewCode = PreviewMode ? QString() : code;
        setCodeText(code);
    }
    const QString canModify = Sheet->CodeRuleNode.attribute(QStringLiteral("CanModify"));
    // The current state is part of the condition, so this can lock the editor but not unlock one
    // disabled elsewhere. A missing CanModify allows editing; the value "0" forbids it.
    CodeEditor->setEnabled(CodeEditor->isEnabled() &&
                           (canModify.isEmpty() || canModify != QStringLiteral("0")));
}

void TfrmCustomEdBase::takeCodeNumber()
{
    if (m_previewCode.isEmpty())
        return;
    // If the form showed "A-7" and the user typed "B-1", the typed code stands and no number is
    // drawn. If "A-7" is still there, a number is drawn, and it may be "A-8" when another record
    // took "A-7" in the meantime.
    if (codeText() != m_previewCode) {
        m_previewCode.clear();
        return;
    }
    QString code;
    TCodeRuleHd::GetCode(Sheet->CodeRuleNode, false, code);
    setCodeText(code);
    // CheckValues has already collected the previewed code, so the drawn one must replace it in
    // ChangedValues as well as in the editor.
    TEdRecordPost::SetValue(ChangedValues, QStringLiteral("Code"), code);
    m_previewCode.clear();
}

QString TfrmCustomEdBase::codeText() const
{
    // A field panel with a handler comes before a designed line edit. setCodeText follows the same
    // order, so the comparison in takeCodeNumber reads the control that was written. The result is
    // empty when there is neither.
    if (TCustomEdCtrItemPnl *panel = PanelOf(QStringLiteral("Code")); panel && panel->Handler)
        return panel->GetValue().toString();
    if (auto *edit = qobject_cast<QLineEdit *>(CodeEditor))
        return edit->text();
    return QString();
}

void TfrmCustomEdBase::setCodeText(const QString &code)
{
    if (TCustomEdCtrItemPnl *panel = PanelOf(QStringLiteral("Code")); panel && panel->Handler)
        panel->Handler->SetEditValue(code);
    else if (auto *edit = qobject_cast<QLineEdit *>(CodeEditor))
        edit->setText(code);
}

// --- hooks ---

void TfrmCustomEdBase::UpdateCaption()
{
    setWindowTitle((IsExisting ? QStringLiteral("编辑") : QStringLiteral("新建")) + Sheet->GetCaption());
}

void TfrmCustomEdBase::AfterInit()
{
}

void TfrmCustomEdBase::InitNewRecord()
{
    if (!IsExisting)
        DoCodeRule(true);
}

void TfrmCustomEdBase::ShowRecord()
{
    // Field panels already have their value from ShowValues; this also fills a designed line edit,
    // which is not in PanelList.
    if (CodeEditor)
        setCodeText(RowData.AsString(QStringLiteral("Code")));
}

bool TfrmCustomEdBase::ValidateRecord()
{
    const bool customers = MdSheetID.compare(CustomerSheet, Qt::CaseInsensitive) == 0;
    const bool potential = MdSheetID.compare(PotentialCustomerSheet, Qt::CaseInsensitive) == 0;
    // The limit applies to creating records, so saving an existing customer is not held back by
    // it.
    if (IsExisting || !(customers || potential))
        return true;
    // A salesperson may own only so many customers.
    const std::shared_ptr<ISessionServices> session = SessionServices();
    QDomDocument option;
    session->AppCache()->GetCustomerOption(false, option);
    const int limit = CustomerLimitOf(option, potential);
    // A negative limit means no cap, and the owned records are then not counted. With a limit of
    // 50, a user who owns 49 may add one more and a user who owns 50 is refused.
    if (limit < 0 || m_post->OwnedRecordCount(session->CurrUser().ID) < limit)
        return true;
    ShowMsgBox(this,
               QStringLiteral("超过注册上限") + QString::number(limit) + QStringLiteral("个. 无法新建!"),
               mkInfo);
    return false;
}

void TfrmCustomEdBase::BeforeNewPost()
{
}

void TfrmCustomEdBase::BeforeUpdatePost()
{
    // The stored row is read again just before the update, so the history compares with what is
    // stored now and not with what was there when the form opened. WriteEditLog depends on both
    // fields set here, so an override has to call this body.
    OldRow = m_post->ReadRow(RecordID);
    DisplayValue = m_post->DisplayValue(OldRow);
}

void TfrmCustomEdBase::WriteNewLog(TNUDInfoList &posts)
{
    const QString field = Sheet->GetQuickQryName();
    QString display;
    // The display text is taken from the ID, else from the values about to be saved, else from the
    // form's row. It stays empty when the field is in none of them.
    if (sameName(field, "ID"))
        display = RecordID;
    else if (const TParame *value = ChangedValues.FindParam(field))
        display = TClientDataSet::ValueText(value->Value());
    else if (RowData.FieldIndex(field) >= 0)
        display = RowData.AsString(field);
    posts.Add(m_post->NewLog(RecordID, display).release());
}

void TfrmCustomEdBase::WriteEditLog(TNUDInfoList &posts)
{
    posts.Add(m_post->EditLog(RecordID, DisplayValue, m_post->ChangeText(OldRow, ChangedValues)).release());
}

void TfrmCustomEdBase::AfterSave()
{
}

void TfrmCustomEdBase::ApplyDefaultValues()
{
    // InitValues belongs to the opener and is read again by NewRecord, so it must live as long as
    // the form can start new records.
    if (!InitValues)
        return;
    DefaultValues.SetName(InitValues->Name());
    DefaultValues.Clear();
    for (int i = 0; i < InitValues->Count(); ++i) {
        const TParame *item = InitValues->GetItem(i);
        const int field = RowData.FieldIndex(item->Name());
        // Start values whose name is not a field of the row are ignored, both for display and for
        // saving.
        if (field < 0)
            continue;
        setRowValue(RowData, field, item->Value());
        // An ID goes into the row but not into the defaults, because PostNew passes the record's
        // ID separately.
        if (!sameName(item->Name(), "id"))
            DefaultValues.Add(item->Name(), item->Value(), item->IsExpression());
    }
}

void TfrmCustomEdBase::NewRecord()
{
    // The ID is cleared before readRow, which reads by it, and IsExisting before InitNewRecord,
    // which produces a code only for a new record. The pages and panels are reused.
    RecordID.clear();
    IsExisting = 0;
    readRow();
    ApplyDefaultValues();
    ShowValues();
    ChangedValues.Clear();
    UpdateCaption();
    AfterInit();
    InitNewRecord();
}

void TfrmCustomEdBase::CanSave(bool &allowed)
{
    allowed = true;
}

void TfrmCustomEdBase::SetPrintActions()
{
    actPrint->setVisible(bs_VerifyOpCtr(MdID, 21));
    actPrintSet->setVisible(bs_VerifyOpCtr(MdID, 22));
}

void TfrmCustomEdBase::MergeDefaultValues()
{
    for (int i = 0; i < DefaultValues.Count(); ++i) {
        const TParame *item = DefaultValues.GetItem(i);
        // A value collected from the form wins over a default. What gets added are defaults for
        // fields not collected, for example those without a panel.
        if (!ChangedValues.FindParam(item->Name()))
            ChangedValues.Add(item->Name(), item->Value(), item->IsExpression());
    }
}

void TfrmCustomEdBase::SetNumberFormat(TCurrencyEditProperties &properties, const QDomElement &fieldNode)
{
    // Without the attributes DBSize counts as 2 and KilobitSp as off.
    SetNumberDisplayFormat(fieldNode.attribute(QStringLiteral("Prefix")), intAttr(fieldNode, "DBSize", 2),
                           properties, intAttr(fieldNode, "KilobitSp", 0) == 1);
}

// --- save ---

bool TfrmCustomEdBase::Save()
{
    if (PreviewMode)
        return false;
    // The checks run in this order so that ValidateRecord can refuse before the fields are
    // examined, and CanSave sees ChangedValues already filled.
    if (!ValidateRecord() || !CheckValues())
        return false;
    bool allowed = true;
    CanSave(allowed);
    if (!allowed)
        return false;
    const bool saved = IsExisting ? PostUpdate() : PostNew();
    if (saved)
        Saved = 1;
    return saved;
}

bool TfrmCustomEdBase::PostNew()
{
    BeforeNewPost();
    if (ChangedValues.Count() > 0) {
        // The final code must be drawn before NewRecord builds the write from ChangedValues.
        takeCodeNumber();
        // An ID set earlier, for instance by a BeforeNewPost override, is kept.
        if (RecordID.isEmpty())
            RecordID = TEdRecordPost::NewRecordID();
        MergeDefaultValues();
        // The record goes ahead of the writes already queued, so rows that depend on it come after
        // it. release() gives up ownership to the queue.
        ExtraPosts.Insert(0, m_post->NewRecord(RecordID, ChangedValues).release());
    }
    // With nothing to write the save still counts as successful.
    if (ExtraPosts.Count() == 0)
        return true;
    // When subclasses queued writes but the record itself has no values and no ID, there is
    // nothing a history entry could refer to.
    if (!RecordID.isEmpty())
        WriteNewLog(ExtraPosts);
    TEdRecordPost::Post(ExtraPosts);
    // The record is stored: whatever follows, the opener must reread it.
    Saved = 1;
    AfterSave();
    return true;
}

bool TfrmCustomEdBase::PostUpdate()
{
    // Must come before WriteEditLog, and it also gives subclasses the chance to queue their own
    // writes.
    BeforeUpdatePost();
    if (ChangedValues.Count() > 0) {
        MergeDefaultValues();
        ExtraPosts.Insert(0, m_post->UpdateRecord(RecordID, ChangedValues).release());
    }
    if (ExtraPosts.Count() == 0)
        return true;
    // The history entry is written even when just the queued writes of a subclass changed
    // something.
    WriteEditLog(ExtraPosts);
    TEdRecordPost::Post(ExtraPosts);
    // The record is stored: whatever follows, the opener must reread it.
    Saved = 1;
    AfterSave();
    return true;
}

bool TfrmCustomEdBase::runSave()
{
    PgEdit->setFocus();
    bool saved = false;
    try {
        saved = Save();
    } catch (const TMhRegError &e) {
        ShowMsgBox(this, QStringLiteral("数据保存失败：") + e.Message(), mkInfo);
    } catch (const std::exception &e) {
        ShowMsgBox(this, QStringLiteral("数据保存失败：") + QString::fromStdString(e.what()), mkInfo);
    }
    return saved;
}

void TfrmCustomEdBase::actSaveExecute()
{
    if (!runSave())
        return;
    // The form stays open on the stored record, so the next save must update the row under the
    // RecordID that PostNew assigned and not insert a second one.
    IsExisting = 1;
    ShowMsgBox(this, QStringLiteral("数据已成功保存"), mkInfo);
}

void TfrmCustomEdBase::actSaveAndCloseExecute()
{
    if (runSave())
        accept();
}

void TfrmCustomEdBase::actSaveAndNewExecute()
{
    if (!runSave())
        return;
    ShowMsgBox(this, QStringLiteral("数据已成功保存"), mkInfo);
    IsExisting = 0;
    RunShowingErrors(this, [this] { NewRecord(); });
}

void TfrmCustomEdBase::actCloseExecute()
{
    // QDialog turns the close into a rejection that ends in done(), so after an earlier save the
    // opener still gets Accepted; without one it gets Rejected.
    close();
}

void TfrmCustomEdBase::done(int result)
{
    // The opener rereads its row whenever a save happened, however the form is closed.
    QDialog::done(Saved && result == Rejected ? Accepted : result);
}

// --- printing ---

void TfrmCustomEdBase::runPrinting(const std::function<void(ISessionServices &)> &print)
{
    RunShowingErrors(this, [&] {
        const std::shared_ptr<ISessionServices> session = SessionServices();
        if (session->LoginType() == 1) {
            ShowMsgBox(this, QStringLiteral("单机版不支持打印功能"), mkInfo);
            return;
        }
        print(*session);
    });
}

void TfrmCustomEdBase::actPrintExecute()
{
    runPrinting([this](ISessionServices &session) {
        TPrintTemplates templates(session.DbExec(), MdSheetID);
        templates.Load();
        const int index = templates.DefaultIndex();
        // A negative index means there is no template to print with, so the user is sent to the
        // print settings.
        if (index < 0) {
            ShowMsgBox(this, QStringLiteral("请在打印设置中新增打印模板"), mkInfo);
            return;
        }
        void *handle = nullptr;
        const auto show =
            RequireDllProcAs<TFsShowRcListReportProc>("pressroom.dll", "Fs_ShowRcListReport", handle);
        // The guard keeps the library handle until show has returned, because the function pointer
        // is usable only while the library is loaded.
        const TDllHandleGuard guard(handle);
        TRcFilter filter(MdSheetID, Sheet->GetRcIdentifier(), Sheet->GetDtName(), -1, false);
        // The report is narrowed to this one record by its ID. No values are passed from the
        // panels, so edits not yet saved are not handed over.
        filter.Filters().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual, RecordID, FilterRel::And);
        show(*Sheet, filter, templates.Items().at(index).ID, false);
    });
}

void TfrmCustomEdBase::actPrintSetExecute()
{
    runPrinting([this](ISessionServices &session) {
        TfrmPrintRcInfo dialog(this, RecordID, *Sheet, session.DbExec());
        ExecModal(&dialog);
    });
}
