/*
 * Lets the user choose a field, an operation and a value and applies them to the records selected
 * in the grid. Control runs down a chain: ListFields fills the fields, a change of field rebuilds
 * the operations, and a change of operation shows the matching editor. OK takes the value through
 * ReadValue, asks for confirmation and calls ModifyRecords. m_field is null while no field is
 * chosen, and m_area keeps the last area picked. The sheet and dataset are held by reference and
 * the grid by pointer, so they must outlive the dialog.
 */
#include "ufrmCustomEditCounts.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCurrencyEdit.h"
#include "TmhGridView.h"
#include "formbank.h"
#include "mhCurrency.h"
#include "mhDataSet.h"
#include "mhMsgBox.h"
#include "uListSelection.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

// These texts are both shown and compared: setEmpty() tests the current item against SetEmpty, so
// the item must be added with the same constant.
const QString SetTo = QStringLiteral("等于");
const QString SetEmpty = QStringLiteral("为空");

} // namespace

TfrmCustomEditCounts::TfrmCustomEditCounts(QWidget *owner, const TMdSheet &sheet, TmhGridView *view,
                                           const TClientDataSet &dataSet, const TRcFilter &)
    : TDllfrmDlgBase(owner), edtMdname(new QLineEdit(this)), cbbField(new QComboBox(this)),
      cbbFilterType(new QComboBox(this)), edtValue(new QLineEdit(this)), cbbValue(new QComboBox(this)),
      dtValue(new QDateEdit(this)), btnValue(new QLineEdit(this)), curValue(new TmhCurrencyEdit(this)),
      memoValue(new QPlainTextEdit(this)), chkIsNull(new QCheckBox(QStringLiteral("原值为空才修改"), this)),
      m_sheet(sheet), m_view(view), m_dataSet(dataSet)
{
    setObjectName(QStringLiteral("frmCustomEditCounts"));
    setWindowTitle(QStringLiteral("批量修改") + sheet.GetCaption());
    const std::pair<QWidget *, const char *> names[] = {
        {edtMdname, "edtMdname"}, {cbbField, "cbbField"}, {cbbFilterType, "cbbFilterType"},
        {edtValue, "edtValue"},   {cbbValue, "cbbValue"}, {dtValue, "dtValue"},
        {btnValue, "btnValue"},   {curValue, "curValue"}, {memoValue, "memoValue"},
        {chkIsNull, "chkIsNull"}};
    for (const auto &[widget, name] : names)
        widget->setObjectName(QString::fromLatin1(name));
    edtMdname->setReadOnly(true);
    edtMdname->setText(sheet.GetCaption());
    // The text can't be typed, only picked through the action, which keeps it in step with m_area.
    btnValue->setReadOnly(true);
    QAction *pickArea = btnValue->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                            QLineEdit::TrailingPosition);
    pickArea->setObjectName(QStringLiteral("btnValueButton"));
    dtValue->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtValue->setCalendarPopup(true);

    auto *pages = new QTabWidget(pnlCtrBase);
    auto *page = new QWidget(pages);
    pages->addTab(page, QStringLiteral("批量内容修改"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("模块名称:"), edtMdname);
    form->addRow(QStringLiteral("字段列表:"), cbbField);
    form->addRow(QStringLiteral("修改方式:"), cbbFilterType);
    auto *editors = new QVBoxLayout;
    // The six editors share one form row; cbbFilterTypePropertiesChange hides them and shows the
    // one that fits.
    for (QWidget *editor :
         std::initializer_list<QWidget *>{edtValue, cbbValue, dtValue, btnValue, curValue, memoValue})
        editors->addWidget(editor);
    form->addRow(QStringLiteral("修改内容:"), editors);
    auto *options = new QGroupBox(QStringLiteral("选项"), page);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(chkIsNull);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(options);
    auto *outer = new QVBoxLayout(pnlCtrBase);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pages);

    // Exceptions must not escape into Qt's signal delivery, so each handler runs inside
    // RunShowingErrors.
    connect(cbbField, &QComboBox::currentIndexChanged, this,
            [this] { RunShowingErrors(this, [this] { cbbFieldPropertiesChange(); }); });
    connect(cbbFilterType, &QComboBox::currentIndexChanged, this,
            [this] { RunShowingErrors(this, [this] { cbbFilterTypePropertiesChange(); }); });
    connect(pickArea, &QAction::triggered, this,
            [this] { RunShowingErrors(this, [this] { btnValuePropertiesButtonClick(); }); });
    // Comes last because it runs the whole chain, which shows and hides the editors built above.
    ListFields();
}

TfrmCustomEditCounts::~TfrmCustomEditCounts() = default;

void TfrmCustomEditCounts::ListFields()
{
    m_fields = EditCountFields(m_sheet, SessionServices()->CurrUser().CustomerField);
    // Adding the first item to an empty combo box selects it, which would start the chain before
    // the preselection is made. With signals blocked, the direct call at the end runs it once,
    // also when there are no fields.
    const QSignalBlocker quiet(cbbField);
    cbbField->clear();
    for (const QDomElement &field : m_fields)
        cbbField->addItem(field.attribute(QStringLiteral("Caption")));
    if (!m_fields.isEmpty())
        cbbField->setCurrentIndex(PreselectedEditField(m_sheet, m_fields));
    cbbFieldPropertiesChange();
}

void TfrmCustomEditCounts::cbbFieldPropertiesChange()
{
    const int index = cbbField->currentIndex();
    // An empty combo box has index -1, which leaves m_field null; the later steps test for that.
    m_field =
        index < 0 || index >= m_fields.size() ? nullptr : std::make_unique<TEditField>(m_fields.at(index));
    FillOperations();
}

void TfrmCustomEditCounts::FillOperations()
{
    {
        // The blocker ends with this inner scope. Clearing and refilling would otherwise call the
        // handler at each index change; the call below does it once, with the list complete.
        const QSignalBlocker quiet(cbbFilterType);
        cbbFilterType->clear();
        cbbFilterType->addItem(SetTo);
        if (m_field && m_field->AcceptsEmpty)
            cbbFilterType->addItem(SetEmpty);
        cbbFilterType->setCurrentIndex(0);
    }
    cbbFilterTypePropertiesChange();
}

bool TfrmCustomEditCounts::setEmpty() const
{
    return cbbFilterType->currentText() == SetEmpty;
}

void TfrmCustomEditCounts::cbbFilterTypePropertiesChange()
{
    for (QWidget *editor :
         std::initializer_list<QWidget *>{edtValue, cbbValue, dtValue, btnValue, curValue, memoValue})
        editor->hide();
    // With no field or the empty operation there is nothing to enter, so the editors stay hidden.
    if (!m_field || setEmpty())
        return;
    switch (m_field->Kind()) {
    case EEditValueKind::Area:
        btnValue->show();
        break;
    case EEditValueKind::Choice:
        cbbValue->clear();
        cbbValue->addItems(m_field->Choices());
        // A field without items leaves the box empty; ReadValue then finds no text and returns
        // false.
        cbbValue->setCurrentIndex(0);
        cbbValue->show();
        break;
    case EEditValueKind::YesNo:
        cbbValue->clear();
        // The order matters: ReadValue goes by the index here, not the text, and index 0 gives
        // "1".
        cbbValue->addItems({QStringLiteral("是"), QStringLiteral("否")});
        cbbValue->setCurrentIndex(0);
        cbbValue->show();
        break;
    case EEditValueKind::Text:
        edtValue->show();
        break;
    case EEditValueKind::Number:
        curValue->show();
        break;
    case EEditValueKind::Date:
        // Starts from the database server's date, not the workstation's, and is set again whenever
        // the field or operation changes.
        dtValue->setDate(SessionServices()->DbExec()->GetServerTime().date());
        dtValue->show();
        break;
    case EEditValueKind::Memo:
        memoValue->show();
        break;
    case EEditValueKind::None:
        break;
    }
}

void TfrmCustomEditCounts::btnValuePropertiesButtonClick()
{
    QString area, province, city;
    // A pick that returns false leaves the former area and its text as they were.
    if (!Pfrm_SmSelAreaInfo(this, area, province, city))
        return;
    m_area = {area, province, city};
    btnValue->setText(m_area.join(QLatin1Char(';')));
}

// True with a null value stands for the empty operation, true with a text for a value to set, and
// false for input that is missing.
bool TfrmCustomEditCounts::ReadValue(QVariant &value) const
{
    value = QVariant();
    if (!m_field)
        return false;
    if (setEmpty())
        return true;
    QString text;
    switch (m_field->Kind()) {
    case EEditValueKind::Area:
        // The picked texts are the value, even none of them.
        value = QStringLiteral("#Area#");
        // ModifyRecords takes an area field's texts from m_area and does not write this marker.
        return true;
    case EEditValueKind::Choice:
        text = cbbValue->currentText();
        break;
    case EEditValueKind::YesNo:
        text = cbbValue->currentIndex() == 0 ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case EEditValueKind::Text:
        text = edtValue->text();
        break;
    case EEditValueKind::Number: {
        const QVariant number = curValue->Value();
        // A number left blank counts as 0, so a number field is not refused for want of input.
        text =
            number.isValid() && !number.isNull() ? number.value<TCurrency>().ToString() : QStringLiteral("0");
        break;
    }
    case EEditValueKind::Date:
        text = dtValue->date().isValid() ? dtValue->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
        break;
    case EEditValueKind::Memo:
        text = memoValue->toPlainText();
        break;
    case EEditValueKind::None:
        break;
    }
    value = text;
    // An empty text is refused, so a text box left blank by mistake does not clear the records;
    // emptying needs the operation made for it.
    return !text.isEmpty();
}

void TfrmCustomEditCounts::btnOkBaseClick()
{
    QVariant value;
    if (!ReadValue(value)) {
        ShowMsgBox(this, QStringLiteral("请输入修改的内容!"), mkInfo);
        return;
    }
    if (ShowMsgBox(this, QStringLiteral("批量修改不生成日志记录,是否确认修改?"), mkInfo,
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        // m_field can be dereferenced because ReadValue returns false without one. The selection
        // is read now, so a repeated OK works on the rows selected at that moment.
        ModifyRecords(m_sheet, *m_field, SelectedRecordIds(m_view, m_dataSet), value, m_area,
                      chkIsNull->isChecked());
    } catch (const TMhRegError &e) {
        // The dialog stays open with its input kept, so the user can try again. Other exception
        // types pass on to the caller.
        ShowMsgBox(this, QStringLiteral("修改失败\n") + e.Message(), mkInfo);
        return;
    }
    // No keeps the dialog open for a further change; Yes closes it as Accepted, which
    // Pfrm_SmEditCountsRc reports as modified.
    if (ShowMsgBox(this, QStringLiteral("修改完毕,是否退出修改页面"), mkInfo,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        accept();
}
