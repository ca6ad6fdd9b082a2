/*
 * Edits one activity: it builds the page, fills it from a new or a stored row, keeps start, end
 * and hours linked, and hands the values to the base form's save. The ids of the concerned record,
 * the contact and the person in charge live in ObjRecordId, LinkmanId and PrincipalId, while their
 * boxes hold just the text, so each pair must change together. For a save, ValidateRecord checks
 * the input, a Before...Post method gathers the values and a Write...Log method queues the contact
 * times. BeforeUpdatePost must precede WriteEditLog, which needs the target it remembers.
 */
#include "ufrmEdActivity.h"

#include "IAppCache.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhDateTimeEdit.h"
#include "TmhSpinEdit.h"
#include "formbank.h"
#include "mhLoader.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "mhOpenDataSet.h"
#include "mhSqlNames.h"
#include "uCustomEdCtrItemPnl.h"
#include "uEdFormRegistry.h"
#include "uEdFormParts.h"
#include "ufrmDrogOption.h"
#include "ufrmEdPhrase.h"
#include "umhFilter.h"
#include "umhGlobalRoutines.h"
#include "umhUtils.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <type_traits>

MH_REGISTER_EDFORM(TfrmEdActivity);

const QString TfrmEdActivity::LinkmanSheetID = QStringLiteral("{FE1677D6-A668-4F56-AB60-AD942DB09CC2}");

namespace
{

// The phrase list: ticking items leaves it open, closing it hands the ticks to the form.
class TPhraseCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // May stay unset; hidePopup tests it before the call.
    std::function<void()> OnCloseUp;
    void hidePopup() override
    {
        QComboBox::hidePopup();
        // Without a current item the box shows its placeholder again instead of the phrase last
        // clicked.
        setCurrentIndex(-1);
        if (OnCloseUp)
            OnCloseUp();
    }
};

QString timeText(const QVariant &value)
{
    return value.isValid() ? value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

// An unset date stays an invalid QVariant. timeText alone would turn it into empty text, which is
// a different value for a date column.
QVariant dateValue(const TmhDateTimeEdit *edit)
{
    const QVariant v = edit->Value();
    return v.isValid() ? QVariant(timeText(v)) : QVariant();
}

// An editable box with its list and a button that edits the list.
QHBoxLayout *optionRow(QWidget *parent, QComboBox *&box, QToolButton *&button)
{
    auto *row = new QHBoxLayout;
    box = new QComboBox(parent);
    box->setEditable(true);
    button = new QToolButton(parent);
    button->setText(QStringLiteral("..."));
    row->addWidget(box, 1);
    row->addWidget(button);
    return row;
}

} // namespace

TfrmEdActivity::TfrmEdActivity(QWidget *owner) : TfrmAuditBase(owner)
{
    setObjectName(QStringLiteral("frmEdActivity"));
    resize(620, 520);
    pgTabActivity = new QWidget(PgEdit);
    pgTabActivity->setObjectName(QStringLiteral("pgTabActivity"));
    auto *grid = new QGridLayout(pgTabActivity);
    int row = 0;
    // Places a label and its field in the current row: column 0 takes grid columns 0 and 1, column
    // 1 takes 2 and 3. The row counter is captured by reference, so each ++row below moves the
    // following calls on.
    const auto add = [&](QWidget *label, auto *field, int column) {
        grid->addWidget(label, row, column * 2);
        // Layouts and widgets enter a grid through different calls, and if constexpr compiles just
        // the one that fits the field's type.
        if constexpr (std::is_base_of_v<QLayout, std::remove_pointer_t<decltype(field)>>)
            grid->addLayout(field, row, column * 2 + 1);
        else
            grid->addWidget(field, row, column * 2 + 1);
    };
    cbbMdRltObj = new QComboBox(pgTabActivity);
    cbbMdRltObj->setObjectName(QStringLiteral("cbbMdRltObj"));
    add(FieldLabel(pgTabActivity, "lblMstRcMdSheetIDValues", "MstRcMdSheetIDValues"), cbbMdRltObj, 0);
    add(FieldLabel(pgTabActivity, "lblMstRCIDValue", "MstRCIDValue"), PickerRow(pgTabActivity, btnObjRc, btnObjRcButton), 1);
    ++row;
    add(FieldLabel(pgTabActivity, "lblLinkmanValues", "LinkmanValues"), PickerRow(pgTabActivity, btnLinkman, btnLinkmanButton), 0);
    add(FieldLabel(pgTabActivity, "lblPrincipalIDValues", "PrincipalIDValues"), PickerRow(pgTabActivity, btnUserId, btnUserIdButton), 1);
    ++row;
    lblTopic = FieldLabel(pgTabActivity, "lblTopic", "Topic");
    add(lblTopic, optionRow(pgTabActivity, cxedtTopic, cxedtTopicButton), 0);
    add(FieldLabel(pgTabActivity, "lblType", "Type"), optionRow(pgTabActivity, cxmrdtType, cxmrdtTypeButton), 1);
    ++row;
    cxdtStart = new TmhDateTimeEdit(pgTabActivity);
    cxdtEnd = new TmhDateTimeEdit(pgTabActivity);
    add(FieldLabel(pgTabActivity, "lblStartDate", "StartDate"), cxdtStart, 0);
    add(FieldLabel(pgTabActivity, "lblEndDate", "EndDate"), cxdtEnd, 1);
    ++row;
    auto *hours = new QHBoxLayout;
    cxspndtHoure = new TmhSpinEdit(pgTabActivity);
    cxspndtHoure->SetMinValue(0);
    cxspndtHoure->SetMaxValue(999999);
    hours->addWidget(cxspndtHoure, 1);
    hours->addWidget(new QLabel(QStringLiteral("小时"), pgTabActivity));
    add(FieldLabel(pgTabActivity, "lblTimeConsume", "TimeConsume"), hours, 0);
    cxdtNextTouchTime = new TmhDateTimeEdit(pgTabActivity);
    cxdtNextTouchTime->SetKind(dekDate);
    add(new QLabel(QStringLiteral("下次联系时间:"), pgTabActivity), cxdtNextTouchTime, 1);
    ++row;
    auto *phrases = new TPhraseCombo(pgTabActivity);
    phrases->OnCloseUp = [this] { RunShowingErrors(this, [this] { chkCbbphrasePropertiesCloseUp(); }); };
    chkCbbphrase = phrases;
    // LoadPhrases and the close-up handler cast the model to QStandardItemModel, so a model of
    // another type must not be set.
    chkCbbphrase->setModel(new QStandardItemModel(chkCbbphrase));
    chkCbbphrase->setPlaceholderText(QStringLiteral("可选择短语到描述中"));
    grid->addWidget(new QLabel(QStringLiteral("常用短语："), pgTabActivity), row, 0);
    grid->addWidget(chkCbbphrase, row, 1, 1, 3);
    ++row;
    cxmRemark = new QPlainTextEdit(pgTabActivity);
    grid->addWidget(FieldLabel(pgTabActivity, "lblRemark", "Remark"), row, 0, Qt::AlignTop);
    grid->addWidget(cxmRemark, row, 1, 1, 3);
    ++row;
    lblvAuditState = new QLabel(pgTabActivity);
    lblvAuditState->setObjectName(QStringLiteral("lblvAuditState"));
    grid->addWidget(FieldLabel(pgTabActivity, "lblAuditState", "AuditState"), row, 0);
    grid->addWidget(lblvAuditState, row, 1);
    PgEdit->insertTab(0, pgTabActivity, QStringLiteral("活动"));
    PgEdit->setCurrentIndex(0);

    actEdPhrase = new QAction(QStringLiteral("设置短语"), this);
    actEdPhrase->setObjectName(QStringLiteral("actEdPhrase"));
    dxbrTools->insertAction(actClose, actEdPhrase);

    // Turns a handler into a slot without arguments, so it fits signals that carry a bool or an
    // index. RunShowingErrors stands around the call because Qt does not support exceptions thrown
    // out of a slot. The handler pointer is captured by value, as the parameter is gone when the
    // slot runs.
    const auto run = [this](void (TfrmEdActivity::*handler)()) {
        return [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(actEdPhrase, &QAction::triggered, this, run(&TfrmEdActivity::actEdPhraseExecute));
    connect(btnObjRcButton, &QToolButton::clicked, this, run(&TfrmEdActivity::btnObjRcPropertiesButtonClick));
    connect(btnLinkmanButton, &QToolButton::clicked, this, run(&TfrmEdActivity::btnLinkmanPropertiesButtonClick));
    connect(btnUserIdButton, &QToolButton::clicked, this, run(&TfrmEdActivity::btnUserIdPropertiesButtonClick));
    connect(cxedtTopicButton, &QToolButton::clicked, this, run(&TfrmEdActivity::cxedtTopicPropertiesButtonClick));
    connect(cxmrdtTypeButton, &QToolButton::clicked, this, run(&TfrmEdActivity::cxmrdtTypePropertiesButtonClick));
    // activated comes from the user's choice alone. Selecting an entry in code, as ShowRecord
    // does, therefore does not clear the record just read.
    connect(cbbMdRltObj, &QComboBox::activated, this, run(&TfrmEdActivity::cbbMdRltObjPropertiesChange));
    connect(cxdtStart, &TmhDateTimeEdit::ValueChanged, this, run(&TfrmEdActivity::cxdtStartPropertiesEditValueChanged));
    connect(cxdtEnd, &TmhDateTimeEdit::ValueChanged, this, run(&TfrmEdActivity::cxdtEndPropertiesEditValueChanged));
    connect(cxdtNextTouchTime, &TmhDateTimeEdit::ValueChanged, this,
            run(&TfrmEdActivity::cxdtEndPropertiesEditValueChanged));
    // Waits for the end of the input; following each digit, typing 12 would first move the end by
    // 1 hour.
    connect(cxspndtHoure, &QLineEdit::editingFinished, this,
            run(&TfrmEdActivity::cxspndtHourePropertiesEditValueChanged));
}

void TfrmEdActivity::UpdateCaption()
{
    TfrmAuditBase::UpdateCaption();
    AuditStateEditor = lblvAuditState;
    // The concerned record is chosen on the activity page, not on the property page.
    UseRltPanel = 0;
    pnlRlt->setVisible(false);
    // Keeps a repeated call from adding a second code box.
    if (!cxedtCode) {
        // The code box sits in a form row of its own on the grid of the page.
        auto *box = new QWidget(pgTabActivity);
        new QFormLayout(box);
        box->layout()->setContentsMargins(0, 0, 0, 0);
        // The constructor uses rows 0 to 7, so row 99 puts the box last; the empty rows between
        // take no height.
        static_cast<QGridLayout *>(pgTabActivity->layout())->addWidget(box, 99, 0, 1, 2);
        cxedtCode = AddCodePanel(*this, box);
    }
    // AfterInit and ShowRecord pick an entry of this list by its value, so it has to be filled
    // before they can find one.
    FillRltMasterSheets(MdSheetID, cbbMdRltObj);
    FillMRUItemsFromSetting(MdSheetID, QStringLiteral("Type"), cxmrdtType);
    FillMRUItemsFromSetting(MdSheetID, QStringLiteral("Topic"), cxedtTopic);
    LoadPhrases(false);
}

void TfrmEdActivity::ShowAuditState()
{
    TfrmAuditBase::ShowAuditState();
    QString text;
    AuditStateText(CurrentAuditState, text);
    lblvAuditState->setText(text);
}

// The concerned record and the contact come from the opener's row, while the other inputs start
// from defaults.
void TfrmEdActivity::AfterInit()
{
    TfrmAuditBase::AfterInit();
    SetAuditActions(0);
    SelectComboItemByValue(RowData.AsString(QStringLiteral("MstRcMdSheetID")), cbbMdRltObj);
    ObjRecordId = RowData.AsString(QStringLiteral("MstRCID"));
    btnObjRc->setText(RowData.AsString(QStringLiteral("MstRCIDValue")));
    const TUserInfo &user = SessionServices()->CurrUser();
    // A new activity starts with the current user in charge; ShowRecord takes the stored person
    // instead.
    btnUserId->setText(user.Name);
    PrincipalId = user.ID;
    LinkmanId = RowData.AsString(QStringLiteral("Linkman"));
    btnLinkman->setText(RowData.AsString(QStringLiteral("LinkmanValues")));
    cxedtTopic->setEditText(QString());
    cxmrdtType->setEditText(QString());
    cxmRemark->clear();
    // The hours go in before the start, because the start's handler reads them: a start of 10:00
    // gives an end of 11:00 when the end is unset or not later.
    cxspndtHoure->SetValue(1);
    cxdtStart->SetValue(QDateTime::currentDateTime());
    // Reads the sheet choice and ObjRecordId, so it comes after both are set.
    readNextTouchTime();
}

void TfrmEdActivity::readNextTouchTime()
{
    // Cleared first, so each early return below leaves an empty box and not the date of the record
    // shown before.
    cxdtNextTouchTime->SetValue(QVariant());
    const QString sheetId = GetRelatedSheetId();
    if (!TActivityContacts::HasNextTouchTime(sheetId) || ObjRecordId.isEmpty())
        return;
    const TMdSheet *sheet = SessionServices()->AppCache()->GetMdSheet(sheetId, false);
    if (!sheet)
        return;
    // A table name cannot be bound as a parameter, so it goes into the text through
    // RequireSqlName, while the id is bound.
    const TClientDataSet ds = OpenDataSet(
        *SessionServices()->DbExec(),
        QStringLiteral("select NextTouchTime from %1 WHERE ID = :ID").arg(RequireSqlName(sheet->GetDtName())),
        {{QStringLiteral(":ID"), ObjRecordId}});
    if (!ds.IsEmpty() && !ds.IsNull(QStringLiteral("NextTouchTime")))
        cxdtNextTouchTime->SetValue(ds.FieldValue(QStringLiteral("NextTouchTime")));
}

void TfrmEdActivity::ShowRecord()
{
    TfrmAuditBase::ShowRecord();
    SelectComboItemByValue(RowData.AsString(QStringLiteral("MstRcMdSheetID")), cbbMdRltObj);
    ObjRecordId = RowData.AsString(QStringLiteral("MstRCID"));
    btnObjRc->setText(RowData.AsString(QStringLiteral("MstRCIDValue")));
    LinkmanId = RowData.AsString(QStringLiteral("Linkman"));
    btnLinkman->setText(RowData.AsString(QStringLiteral("LinkmanValues")));
    PrincipalId = RowData.AsString(QStringLiteral("PrincipalID"));
    btnUserId->setText(RowData.AsString(QStringLiteral("PrincipalIDValues")));
    cxedtTopic->setEditText(RowData.AsString(QStringLiteral("Topic")));
    cxmrdtType->setEditText(RowData.AsString(QStringLiteral("Type")));
    cxmRemark->setPlainText(RowData.AsString(QStringLiteral("Remark")));
    {
        // The stored times are shown as they are; the linkage is for what the user changes.
        const QSignalBlocker start(cxdtStart), end(cxdtEnd);
        // With signals live, the new start would be compared with the end of the record shown
        // before, and either handler could shift a time that was just read.
        cxdtStart->SetValue(RowData.FieldValue(QStringLiteral("StartDate")));
        cxdtEnd->SetValue(RowData.FieldValue(QStringLiteral("EndDate")));
    }
    // Needs no blocker: editingFinished follows the user's input, not a value set in code. A
    // missing duration shows as 0.
    cxspndtHoure->SetValue(VarToIntDef(RowData.FieldValue(QStringLiteral("TimeConsume")), 0));
    readNextTouchTime();
}

// The sheet's id is the entry's data and its text just the caption. With nothing chosen the result
// is empty, which callers take as no sheet.
QString TfrmEdActivity::GetRelatedSheetId() const
{
    return cbbMdRltObj->currentIndex() < 0 ? QString() : cbbMdRltObj->currentData().toString();
}

void TfrmEdActivity::btnObjRcPropertiesButtonClick()
{
    const QString sheetId = GetRelatedSheetId();
    if (sheetId.isEmpty()) {
        ShowMsgBox(this, QStringLiteral("请先选择相关信息模块"), mkInfo);
        return;
    }
    QString ids, values;
    SelectRelatedRecords(sheetId, QString(), ids, nullptr, false, values);
    btnObjRc->setText(values);
    ObjRecordId = ids;
    // The next contact date belongs to the concerned record, so another record brings its own
    // date, replacing what was in the box.
    readNextTouchTime();
}

void TfrmEdActivity::cbbMdRltObjPropertiesChange()
{
    // The old record belongs to the sheet chosen before, and its id would mean nothing in the new
    // sheet's table.
    btnObjRc->clear();
    ObjRecordId.clear();
}

void TfrmEdActivity::btnLinkmanPropertiesButtonClick()
{
    // Stays null unless the contact sheet is related to the chosen sheet; the selection then
    // offers contacts without a limit to one record.
    std::unique_ptr<TFilters> filters;
    if (!ObjRecordId.isEmpty()) {
        const TClientDataSet masters = OpenDataSet(
            *SessionServices()->DbExec(),
            QStringLiteral("select distinct MstMdId from s_mdsheet_rlt where (ChildMdId = :Child) and (RltType = 2)"),
            {{QStringLiteral(":Child"), LinkmanSheetID}});
        const QString sheetId = GetRelatedSheetId();
        bool related = false;
        TClientDataSet ds = masters;
        // Once a match is found the flag stays true for the remaining rows.
        for (ds.First(); !ds.Eof(); ds.Next())
            related = related || ds.AsString(QStringLiteral("MstMdId")).compare(sheetId, Qt::CaseInsensitive) == 0;
        if (related) {
            filters = std::make_unique<TFilters>(QStringLiteral("s_linkman"));
            filters->AddStrItem(QStringLiteral("MstRCID"), FilterOp::StrEqual, ObjRecordId, FilterRel::And);
        }
    }
    QString ids, values;
    // The filters stay owned here and must outlive the call. A cancelled selection leaves both the
    // name and the id as they were.
    if (!SelectRelatedRecords(LinkmanSheetID, QString(), ids, filters.get(), false, values))
        return;
    btnLinkman->setText(values);
    LinkmanId = ids;
}

void TfrmEdActivity::btnUserIdPropertiesButtonClick()
{
    QString ids, names;
    void *handle = nullptr;
    // Set up before RequireDllProcAs fills the handle, so it is in place on each way out, an
    // exception included. The function in pick may be called only while the guard lives.
    const TDllHandleGuard guard(handle);
    const auto pick = RequireDllProcAs<TPfrmSmSelDepUserProc>("formbank.dll", "Pfrm_SmSelDepUser", handle);
    if (!pick(this, ids, names, 0, 1, QString()))
        return;
    btnUserId->setText(names);
    PrincipalId = ids;
}

void TfrmEdActivity::chooseOptions(const char *field, QComboBox *edit)
{
    TfrmDrogOption dialog(this, QString::fromLatin1(field), MdSheetID);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    // Commas and line breaks both separate options: "a,b" followed by "c" on the next line gives
    // three entries. Empty pieces are dropped.
    static const QRegularExpression separators(QStringLiteral(",|\\r?\\n"));
    // Saved because clear also wipes the edit text of an editable box, and what the user typed
    // should survive a change of the list.
    const QString text = edit->currentText();
    edit->clear();
    edit->addItems(dialog.ResultText().split(separators, Qt::SkipEmptyParts));
    // Filling an empty box makes its first entry current, so that is undone before the typed text
    // goes back.
    edit->setCurrentIndex(-1);
    edit->setEditText(text);
}

void TfrmEdActivity::cxedtTopicPropertiesButtonClick()
{
    chooseOptions("Topic", cxedtTopic);
}

void TfrmEdActivity::cxmrdtTypePropertiesButtonClick()
{
    chooseOptions("Type", cxmrdtType);
}

void TfrmEdActivity::actEdPhraseExecute()
{
    TfrmEdPhrasse dialog(this, MdSheetID, QStringLiteral("Remark"));
    // A cancelled dialog leaves the list and its ticks alone; an accepted one asks the cache to
    // refresh.
    if (ExecModal(&dialog) == QDialog::Accepted)
        LoadPhrases(true);
}

void TfrmEdActivity::LoadPhrases(bool refresh)
{
    auto *model = static_cast<QStandardItemModel *>(chkCbbphrase->model());
    // Emptied before the document is looked at, so without phrases the list ends up empty. Ticks
    // are lost with the old items.
    model->clear();
    QDomDocument doc;
    SessionServices()->AppCache()->GetUserPhrase(MdSheetID, refresh, doc);
    if (doc.isNull())
        return;
    // The phrases are the child elements of Remark below the root, whatever their tag names, each
    // with its text in Caption.
    const QDomElement remark = doc.documentElement().firstChildElement(QStringLiteral("Remark"));
    for (QDomElement e = remark.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        auto *item = new QStandardItem(e.attribute(QStringLiteral("Caption")));
        item->setCheckable(true);
        item->setCheckState(Qt::Unchecked);
        model->appendRow(item);
    }
    // The first row added to an empty box becomes current; resetting it brings the placeholder
    // back.
    chkCbbphrase->setCurrentIndex(-1);
}

void TfrmEdActivity::chkCbbphrasePropertiesCloseUp()
{
    const auto *model = static_cast<QStandardItemModel *>(chkCbbphrase->model());
    // Unticked phrases are passed on as well, paired with false, so ApplyPhrases sees the whole
    // list and not just the chosen part.
    QList<QPair<QString, bool>> phrases;
    for (int i = 0; i < model->rowCount(); ++i)
        phrases.append({model->item(i)->text(), model->item(i)->checkState() == Qt::Checked});
    // Runs at each closing of the list, and setPlainText also drops the undo history of the box.
    cxmRemark->setPlainText(ApplyPhrases(cxmRemark->toPlainText(), phrases));
}

void TfrmEdActivity::cxdtStartPropertiesEditValueChanged()
{
    const QVariant start = cxdtStart->Value();
    const QVariant end = cxdtEnd->Value();
    // The end moves only when it is unset or not later than the start. With 2 hours and a start of
    // 14:00, an end of 13:00 becomes 16:00 and an end of 15:00 stays. From one hour up the new end
    // is later than the start, so the end's handler then changes nothing. The seconds need 64
    // bits: the box allows 999999 hours, which are 3,599,996,400 seconds.
    if (start.isValid() && (!end.isValid() || end.toDateTime() <= start.toDateTime()))
        cxdtEnd->SetValue(start.toDateTime().addSecs(3600 * cxspndtHoure->Value().toLongLong()));
}

void TfrmEdActivity::cxdtEndPropertiesEditValueChanged()
{
    const QVariant start = cxdtStart->Value();
    const QVariant end = cxdtEnd->Value();
    // The mirror case moves the start back: with 2 hours, an end of 09:00 against a start of 10:00
    // gives a start of 07:00.
    if (end.isValid() && (!start.isValid() || end.toDateTime() <= start.toDateTime()))
        cxdtStart->SetValue(end.toDateTime().addSecs(-3600 * cxspndtHoure->Value().toLongLong()));
}

void TfrmEdActivity::cxspndtHourePropertiesEditValueChanged()
{
    const QVariant start = cxdtStart->Value();
    // New hours move the end even if it was already later than the start, and the start stays:
    // 10:00 with 3 hours gives 13:00. Without a start the end is left alone.
    if (start.isValid())
        cxdtEnd->SetValue(start.toDateTime().addSecs(3600 * cxspndtHoure->Value().toLongLong()));
}

bool TfrmEdActivity::ValidateRecord()
{
    if (!TfrmAuditBase::ValidateRecord())
        return false;
    QString problem;
    // The topic is required only when the sheet's definition says "0" here. A missing node or
    // attribute reads as empty text, which makes it optional.
    const bool topicRequired =
        Sheet->MstTbNode.firstChildElement(QStringLiteral("Topic")).attribute(QStringLiteral("InPutNULLValue")) ==
        QStringLiteral("0");
    // The chain stops at the first problem, so the user gets one message at a time.
    if (topicRequired && cxedtTopic->currentText().trimmed().isEmpty())
        problem = QStringLiteral("请输入主题");
    else if (PrincipalId.trimmed().isEmpty())
        problem = QStringLiteral("请选择负责人");
    else if (btnObjRc->text().trimmed().isEmpty())
        problem = QStringLiteral("请选择活动对象");
    else if (GetRelatedSheetId().isEmpty())
        problem = QStringLiteral("请选择活动类别");
    if (problem.isEmpty())
        return true;
    ShowMsgBox(this, problem, mkInfo);
    return false;
}

// Puts the page's values into ChangedValues whether they were altered or not, with ids next to the
// texts shown for them. UpdateCaption must have run before, since it creates the code box read
// here.
void TfrmEdActivity::CollectActivityValues()
{
    const auto set = [this](const char *name, const QVariant &value) {
        TEdRecordPost::SetValue(ChangedValues, QString::fromLatin1(name), value);
    };
    set("MstRcMdSheetID", GetRelatedSheetId());
    set("MstRcMdSheetIDValues", cbbMdRltObj->currentText());
    set("MstRCID", ObjRecordId);
    set("MstRCIDValue", btnObjRc->text());
    set("Linkman", LinkmanId);
    set("LinkmanValues", btnLinkman->text());
    set("Code", cxedtCode->GetValue().toString());
    set("PrincipalID", PrincipalId);
    set("PrincipalIDValues", btnUserId->text());
    set("Topic", cxedtTopic->currentText().trimmed());
    set("Remark", cxmRemark->toPlainText());
    set("StartDate", dateValue(cxdtStart));
    set("EndDate", dateValue(cxdtEnd));
    set("TimeConsume", cxspndtHoure->Value().toLongLong());
    set("Type", cxmrdtType->currentText().trimmed());
}

void TfrmEdActivity::BeforeNewPost()
{
    TfrmAuditBase::BeforeNewPost();
    // Comes after the base's preparation, so the page's values are the last ones set.
    CollectActivityValues();
}

void TfrmEdActivity::BeforeUpdatePost()
{
    TfrmAuditBase::BeforeUpdatePost();
    // Taken from the row as it was before the edit, because ObjRecordId and the sheet box may
    // already name another record.
    m_storedTarget = {OldRow.AsString(QStringLiteral("MstRcMdSheetID")), OldRow.AsString(QStringLiteral("MstRCID"))};
    CollectActivityValues();
}

void TfrmEdActivity::WriteNewLog(TNUDInfoList &posts)
{
    TfrmAuditBase::WriteNewLog(posts);
    // Queued into the list the base has just filled. An unset start arrives as an invalid
    // QDateTime and an unset next contact as an invalid QVariant.
    TActivityContacts(Sheet->GetDtName())
        .QueueNew(posts, target(), cxdtStart->Value().toDateTime(), cxdtNextTouchTime->Value());
}

void TfrmEdActivity::WriteEditLog(TNUDInfoList &posts)
{
    TfrmAuditBase::WriteEditLog(posts);
    // Both targets are passed, so an activity moved from record A to record B names A as the old
    // and B as the new one; without a move they are equal.
    TActivityContacts(Sheet->GetDtName())
        .QueueEdit(posts, m_storedTarget, target(), cxdtStart->Value().toDateTime(), cxdtNextTouchTime->Value());
}
