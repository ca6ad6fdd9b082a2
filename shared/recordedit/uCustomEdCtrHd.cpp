/*
 * Builds the input control for a field element and moves values between it and the form.
 * TCustomEdCtrMg picks a handler class by the field's kind and calls Init, which has the class
 * create its control under the owner widget. From then on two separate reports leave a handler:
 * changed() for edits by the user, which is silent while SetEditValue writes, and valueChanged()
 * for a new value whatever its source. The control belongs to its parent widget and may be gone
 * before the handler or outlive it, so handlers reach it through a QPointer and cut their signal
 * connections when destroyed.
 */
#include "uCustomEdCtrHd.h"

#include "TMhRegError.h"
#include "TUserInfo.h"
#include "TmhCurrencyEdit.h"
#include "TmhDateTimeEdit.h"
#include "TmhSpinEdit.h"
#include "mhMsgBox.h"
#include "uEdCtrSession.h"
#include "umhSheetCaptions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace
{

// The widest value a decimal or money field takes.
const TCurrency FloatLimit = TCurrency(qint64(99999999999999));

// One opener serves all hyperlink fields of the process. It starts empty, which OpenLink takes as
// "use the desktop".
TCtrForHyperlinkHd::TUrlOpener &urlOpener()
{
    static TCtrForHyperlinkHd::TUrlOpener opener;
    return opener;
}

QString textOf(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

} // namespace

// --- TCxCtrHdBase ---

TCxCtrHdBase::TCxCtrHdBase(QWidget *owner, bool isExisting, const QString &mdSheetId,
                           const QDomElement &fieldNode)
    : Owner(owner), FieldNode(fieldNode), MdSheetID(mdSheetId), IsExisting(isExisting),
      m_attrs(TEdFieldAttrs::Read(fieldNode))
{
}

// The connected lambdas capture this, while their context object is the editor or a part of it,
// which the owner widget keeps alive. Qt would therefore not drop them when the handler goes, and
// the next keystroke would call into a destroyed object.
TCxCtrHdBase::~TCxCtrHdBase()
{
    for (const QMetaObject::Connection &c : m_connections)
        QObject::disconnect(c);
}

// This is a separate step because a virtual call from the base constructor would not reach the
// derived CreateEditor. Classes that apply rights or load items set Editor themselves inside
// CreateEditor, as those helpers read it; the assignment here then repeats the same pointer.
void TCxCtrHdBase::Init()
{
    Editor = CreateEditor();
}

void TCxCtrHdBase::SetOnValueChanged(TValueChanged handler)
{
    OnValueChanged = std::move(handler);
}

// The flag makes changed() ignore the signals that the write sets off; valueChanged() still runs,
// so linked fields follow a loaded value. The former flag is put back rather than false, so a
// nested call made from a value-changed handler does not end the outer write early, and a throwing
// write does not leave the flag set.
void TCxCtrHdBase::SetEditValue(const QVariant &value)
{
    const bool was = m_writing;
    m_writing = true;
    try {
        writeValue(value);
    } catch (...) {
        m_writing = was;
        throw;
    }
    m_writing = was;
}

void TCxCtrHdBase::changed()
{
    if (!m_writing && m_onEditing)
        m_onEditing();
}

void TCxCtrHdBase::valueChanged()
{
    if (OnValueChanged)
        OnValueChanged(Editor);
}

// Needs Editor to be set, and must run after the field's own read-only setting, because it only
// tightens: a right without ReadOnly leaves the control as it is. For a new record or without a
// current user it returns early and m_right keeps its initial state.
void TCxCtrHdBase::ApplyCustomerFieldRights()
{
    const TUserInfo *user = IsExisting ? EdCtrCurrentUser() : nullptr;
    if (!user)
        return;
    m_right = CustomerFieldRightOf(user->CustomerField, MdSheetID, IsExisting, m_attrs.DBFieldName);
    auto *edit = qobject_cast<QLineEdit *>(Editor.data());
    // A combo box that is not editable has no line edit, so edit stays null here and a read-only
    // right disables the whole control instead.
    if (!edit)
        if (auto *combo = qobject_cast<QComboBox *>(Editor.data()))
            edit = combo->lineEdit();
    if (m_right.ReadOnly) {
        if (edit)
            edit->setReadOnly(true);
        else if (Editor)
            Editor->setEnabled(false);
    }
    // The echo mode alters only what is drawn. The line edit still returns the real text, so
    // EditValue and saving keep the stored value.
    if (m_right.Masked && edit)
        edit->setEchoMode(QLineEdit::Password);
}

// --- TCtrForStringHd ---

QWidget *TCtrForStringHd::CreateEditor()
{
    QWidget *editor = nullptr;
    // A masked field shows no list: its items would give the hidden value away.
    const TUserInfo *user = IsExisting ? EdCtrCurrentUser() : nullptr;
    // The mask is looked up here ahead of ApplyCustomerFieldRights because it decides which
    // control is made, and m_right is not filled yet. A masked option field falls through to the
    // plain line edit, which can hide its text.
    const bool masked =
        user && CustomerFieldRightOf(user->CustomerField, MdSheetID, IsExisting, m_attrs.DBFieldName).Masked;
    if (!masked && m_attrs.InputType == QStringLiteral("选项")) {
        editor = BuildDropDownEdit(false);
    } else if (!masked && m_attrs.InputType == QStringLiteral("输入/选项")) {
        editor = BuildDropDownEdit(true);
    } else {
        auto *edit = new QLineEdit(Owner);
        // A DBSize of 50 allows 50 characters; 0 or less is raised to 1, since a maximum length of
        // 0 would let nothing be shown or typed.
        edit->setMaxLength(qMax(m_attrs.DBSize, 1));
        if (m_attrs.InputType == QStringLiteral("禁止输入"))
            edit->setEnabled(false);
        else
            edit->setReadOnly(m_attrs.ReadOnly);
        // QLineEdit sends textEdited for typing only, but textChanged for setText as well, which
        // is why the first goes to changed() and the second to valueChanged().
        track(QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { changed(); }));
        track(QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { valueChanged(); }));
        editor = edit;
    }
    Editor = editor;
    ApplyCustomerFieldRights();
    return editor;
}

QWidget *TCtrForStringHd::BuildDropDownEdit(bool editable)
{
    auto *combo = new QComboBox(Owner);
    combo->setEditable(editable);
    combo->setMaxVisibleItems(24);
    // Without NoInsert, pressing Enter in an editable box would add the typed text to the list as
    // if it were one of the field's options.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // loadItems finds the combo box through Editor, so this has to come first or the list would
    // stay empty.
    Editor = combo;
    loadItems(m_attrs.DropDownList());
    if (editable) {
        combo->lineEdit()->setMaxLength(qMax(m_attrs.DBSize, 1));
        combo->lineEdit()->setReadOnly(m_attrs.ReadOnly);
        track(QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [this] { changed(); }));
        // Shown only to whoever may change the options; the export checks the right again.
        try {
            m_optionButton = EdCtrVerifyOpCtr(205, 253);
        } catch (const TMhRegError &) {
            m_optionButton = false; // no rights library, no button; the export refuses as well
        }
        if (m_optionButton) {
            QAction *button = combo->lineEdit()->addAction(QIcon(), QLineEdit::TrailingPosition);
            button->setText(QStringLiteral("…"));
            button->setToolTip(QStringLiteral("编辑选项"));
            track(QObject::connect(button, &QAction::triggered, combo, [this] { EditDropDownItems(); }));
        }
    } else {
        combo->setEnabled(!m_attrs.ReadOnly);
    }
    // The activated signal comes from a choice by the user, even of the item already shown, while
    // currentTextChanged also follows changes made by code.
    track(QObject::connect(combo, &QComboBox::activated, combo, [this] { changed(); }));
    track(QObject::connect(combo, &QComboBox::currentTextChanged, combo, [this] { valueChanged(); }));
    return combo;
}

// Replaces the list while keeping the shown text. Signals are blocked because clear and addItems
// would otherwise report passing values that nobody chose, and the earlier blocking state is
// restored at the end. With "B" shown and the new items "A" and "C", a fixed list gets "B"
// appended and selected at index 2.
void TCtrForStringHd::loadItems(const QStringList &items)
{
    auto *combo = qobject_cast<QComboBox *>(Editor.data());
    if (!combo)
        return;
    const QString current = combo->currentText();
    const bool was = combo->blockSignals(true);
    combo->clear();
    combo->addItems(items);
    if (combo->isEditable()) {
        combo->setEditText(current);
    } else {
        int index = combo->findText(current);
        // A stored value that is no longer an option stays shown, so that saving keeps it.
        if (index < 0 && !current.isEmpty()) {
            combo->addItem(current);
            index = combo->count() - 1;
        }
        // Filling an empty combo box selects its first item. With no earlier text the index is
        // normally -1 here, which takes that selection back and leaves the field blank.
        combo->setCurrentIndex(index);
    }
    combo->blockSignals(was);
}

// The right is checked again at the click, and the check throws inside the lambda so that
// RunShowingErrors deals with it. If the option editor returns false, the list stays as it was.
void TCtrForStringHd::EditDropDownItems()
{
    RunShowingErrors(Editor, [this] {
        if (!EdCtrVerifyOpCtr(205, 253))
            throw TMhRegError(1, 0, QStringLiteral("用户没有足够权限使用本功能"));
        if (!EdCtrEditDropDownItems(MdSheetID, m_attrs.DBFieldName))
            return;
        bool found = false;
        const QString items = EdCtrCachedDropDownItems(MdSheetID, m_attrs.DBFieldName, found);
        if (found) {
            m_attrs.DropDownItems = items;
            // QDomElement is a handle to a shared node, so the new options also show up in the
            // document that the element came from, and handlers made from it later read them.
            FieldNode.setAttribute(QStringLiteral("DropDownItems"), items);
        } else {
            m_attrs.DropDownItems = FieldNode.attribute(QStringLiteral("DropDownItems"));
        }
        loadItems(m_attrs.DropDownList());
    });
}

// The combo box reports its current text whether it is editable or not, so an option is stored by
// its wording and not by its position.
QVariant TCtrForStringHd::EditValue() const
{
    if (auto *combo = qobject_cast<QComboBox *>(Editor.data()))
        return combo->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(Editor.data()))
        return edit->text();
    return QVariant();
}

void TCtrForStringHd::writeValue(const QVariant &value)
{
    const QString text = textOf(value);
    if (auto *combo = qobject_cast<QComboBox *>(Editor.data())) {
        if (combo->isEditable()) {
            combo->setEditText(text);
            return;
        }
        int index = combo->findText(text);
        // A stored text that is missing from a fixed list is added to it; otherwise the field
        // would look empty and the next save would lose the value. Signals are not blocked here,
        // unlike in loadItems, so the new value is reported.
        if (index < 0 && !text.isEmpty()) {
            combo->addItem(text);
            index = combo->count() - 1;
        }
        combo->setCurrentIndex(index);
    } else if (auto *edit = qobject_cast<QLineEdit *>(Editor.data())) {
        edit->setText(text);
    }
}

// --- TCtrForInteger ---

QWidget *TCtrForInteger::CreateEditor()
{
    if (m_attrs.KilobitSp) {
        // Thousands separators need a formatted box: whole numbers in the fixed-point edit, no decimals.
        auto *edit = new TmhCurrencyEdit(Owner);
        TCurrencyEditProperties props;
        props.DisplayFormat = QStringLiteral(",0.;-,0.");
        props.EditFormat = QStringLiteral("0.;-0.");
        props.DecimalPlaces = 0;
        edit->SetProperties(props);
        edit->SetRange(TCurrency(-999999999), TCurrency(999999999));
        // The starting 0 is set before the signals are connected, so that creating the editor
        // reports no change.
        edit->SetValue(0);
        edit->setReadOnly(m_attrs.ReadOnly);
        track(QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { changed(); }));
        track(QObject::connect(edit, &TmhCurrencyEdit::ValueChanged, edit, [this] { valueChanged(); }));
        return edit;
    }
    auto *spin = new TmhSpinEdit(Owner);
    spin->SetValueType(svtInt);
    spin->SetMinValue(-999999999);
    spin->SetMaxValue(999999999);
    spin->SetValue(0);
    spin->setReadOnly(m_attrs.ReadOnly);
    track(QObject::connect(spin, &QLineEdit::textEdited, spin, [this] { changed(); }));
    track(QObject::connect(spin, &QLineEdit::textChanged, spin, [this] { valueChanged(); }));
    return spin;
}

QVariant TCtrForInteger::EditValue() const
{
    if (auto *edit = qobject_cast<TmhCurrencyEdit *>(Editor.data())) {
        const QVariant v = edit->Value();
        // A TCurrency counts in fractions of one, so dividing its units by Scale gives back the
        // whole number. An invalid value stays null and does not turn into 0.
        return v.isValid() ? QVariant(qint64(v.value<TCurrency>().Units() / TCurrency::Scale)) : QVariant();
    }
    auto *spin = qobject_cast<TmhSpinEdit *>(Editor.data());
    if (!spin || spin->text().trimmed().isEmpty())
        return QVariant();
    // Text that is no number is brought within the bounds when the box is left; until then it is none.
    const std::optional<QVariant> n = spin->TextNumber();
    return n ? spin->CheckValue(*n) : QVariant();
}

void TCtrForInteger::writeValue(const QVariant &value)
{
    if (auto *edit = qobject_cast<TmhCurrencyEdit *>(Editor.data())) {
        edit->SetValue(value);
        return;
    }
    auto *spin = qobject_cast<TmhSpinEdit *>(Editor.data());
    if (!spin)
        return;
    // Null and blank values empty the box instead of showing 0, and EditValue then reads the empty
    // box as null again. A missing number thus stays distinct from a zero.
    if (!value.isValid() || value.isNull() || value.toString().trimmed().isEmpty())
        spin->clear();
    else
        spin->SetValue(value.toLongLong());
}

// --- TCtrForBool ---

QWidget *TCtrForBool::CreateEditor()
{
    auto *box = new QCheckBox(Owner);
    box->setAttribute(Qt::WA_TranslucentBackground);
    box->setEnabled(!m_attrs.ReadOnly);
    // QCheckBox sends clicked when the user ticks the box, but not for setChecked, which sends
    // only toggled and only if the state really changes.
    track(QObject::connect(box, &QCheckBox::clicked, box, [this] { changed(); }));
    track(QObject::connect(box, &QCheckBox::toggled, box, [this] { valueChanged(); }));
    return box;
}

QVariant TCtrForBool::EditValue() const
{
    auto *box = qobject_cast<QCheckBox *>(Editor.data());
    return box && box->isChecked() ? 1 : 0;
}

void TCtrForBool::writeValue(const QVariant &value)
{
    auto *box = qobject_cast<QCheckBox *>(Editor.data());
    if (!box)
        return;
    bool on = false;
    if (value.isValid() && !value.isNull()) {
        const QString text = value.toString().trimmed();
        on = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text.toDouble() != 0;
    }
    box->setChecked(on);
}

// --- TCtrForFloat, TCtrForCurrency ---

QWidget *TCtrForFloat::createNumberEdit()
{
    auto *edit = new TmhCurrencyEdit(Owner);
    edit->SetRange(-FloatLimit, FloatLimit);
    edit->SetValue(0);
    track(QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { changed(); }));
    track(QObject::connect(edit, &TmhCurrencyEdit::ValueChanged, edit, [this] { valueChanged(); }));
    return edit;
}

QWidget *TCtrForFloat::CreateEditor()
{
    auto *edit = static_cast<TmhCurrencyEdit *>(createNumberEdit());
    // For number fields DBSize holds the count of decimals, not a length. It is kept within 0 to
    // 4: 2 stays 2, 6 becomes 4 and -1 becomes 0.
    const int decimals = qBound(0, m_attrs.DBSize, 4);
    TCurrencyEditProperties props;
    props.DisplayFormat = FloatFieldFormat(decimals, m_attrs.KilobitSp);
    props.EditFormat = props.DisplayFormat;
    props.DecimalPlaces = decimals;
    edit->SetProperties(props);
    edit->setReadOnly(m_attrs.ReadOnly);
    return edit;
}

QWidget *TCtrForCurrency::CreateEditor()
{
    auto *edit = static_cast<TmhCurrencyEdit *>(createNumberEdit());
    SetCurrencyEditFormat(m_attrs.Prefix, qBound(0, m_attrs.DBSize, 4), edit, m_attrs.KilobitSp);
    return edit;
}

QVariant TCtrForFloat::EditValue() const
{
    auto *edit = qobject_cast<TmhCurrencyEdit *>(Editor.data());
    return edit ? edit->Value() : QVariant();
}

void TCtrForFloat::writeValue(const QVariant &value)
{
    if (auto *edit = qobject_cast<TmhCurrencyEdit *>(Editor.data()))
        edit->SetValue(value);
}

// --- TCtrForDateTimeHd ---

QWidget *TCtrForDateTimeHd::CreateEditor()
{
    auto *edit = new TmhDateTimeEdit(Owner);
    const QString &type = m_attrs.TimeType;
    if (type == QStringLiteral("时间"))
        edit->SetKind(dekTime);
    else if (type == QStringLiteral("日期") || type == QStringLiteral("纪念日类型"))
        edit->SetKind(dekDate);
    else
        edit->SetKind(dekDateTime);
    edit->setReadOnly(m_attrs.ReadOnly);
    track(QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { changed(); }));
    // A date picked from the calendar is an edit by the user although nothing was typed, so it is
    // reported beside textEdited.
    track(QObject::connect(edit, &TmhDateTimeEdit::CalendarPicked, edit, [this] { changed(); }));
    track(QObject::connect(edit, &TmhDateTimeEdit::ValueChanged, edit, [this] { valueChanged(); }));
    return edit;
}

QVariant TCtrForDateTimeHd::EditValue() const
{
    auto *edit = qobject_cast<TmhDateTimeEdit *>(Editor.data());
    return edit ? edit->Value() : QVariant();
}

void TCtrForDateTimeHd::writeValue(const QVariant &value)
{
    if (auto *edit = qobject_cast<TmhDateTimeEdit *>(Editor.data()))
        edit->SetValue(value);
}

// --- TCtrForMemoHd ---

QWidget *TCtrForMemoHd::CreateEditor()
{
    auto *memo = new QPlainTextEdit(Owner);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setTabChangesFocus(true);
    memo->setReadOnly(m_attrs.ReadOnly);
    // QPlainTextEdit has no signal for typing alone: textChanged also follows setPlainText. Here
    // it is the writing flag in changed() that keeps a loaded text from counting as an edit.
    track(QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this] {
        changed();
        valueChanged();
    }));
    return memo;
}

QVariant TCtrForMemoHd::EditValue() const
{
    auto *memo = qobject_cast<QPlainTextEdit *>(Editor.data());
    return memo ? QVariant(memo->toPlainText()) : QVariant();
}

void TCtrForMemoHd::writeValue(const QVariant &value)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(Editor.data()))
        memo->setPlainText(textOf(value));
}

// --- button edits ---

QWidget *TCtrButtonEditHd::createButtonEdit(const QString &buttonText)
{
    auto *edit = new QLineEdit(Owner);
    m_button = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_button->setText(buttonText);
    track(QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { changed(); }));
    return edit;
}

QVariant TCtrButtonEditHd::EditValue() const
{
    auto *edit = qobject_cast<QLineEdit *>(Editor.data());
    return edit ? QVariant(edit->text()) : QVariant();
}

void TCtrButtonEditHd::writeValue(const QVariant &value)
{
    if (auto *edit = qobject_cast<QLineEdit *>(Editor.data()))
        edit->setText(textOf(value));
}

QWidget *TCtrForSelRltHd::CreateEditor()
{
    QWidget *edit = createButtonEdit(QStringLiteral("…"));
    // The property holds a handle to the same node as FieldNode, so code that has only the widget
    // can still get at the field's attributes.
    edit->setProperty("mhField", QVariant::fromValue(FieldNode));
    track(QObject::connect(static_cast<QLineEdit *>(edit), &QLineEdit::textChanged, edit,
                           [this] { valueChanged(); }));
    return edit;
}

TCtrForHyperlinkHd::TCtrForHyperlinkHd(QWidget *owner, bool isExisting, const QString &mdSheetId,
                                       const QDomElement &fieldNode, QString prefix)
    : TCtrButtonEditHd(owner, isExisting, mdSheetId, fieldNode), m_prefix(std::move(prefix))
{
}

QWidget *TCtrForHyperlinkHd::CreateEditor()
{
    auto *edit = static_cast<QLineEdit *>(createButtonEdit(QStringLiteral("→")));
    m_button->setToolTip(QStringLiteral("打开链接"));
    edit->setMaxLength(qMax(m_attrs.DBSize, 1));
    edit->setReadOnly(m_attrs.ReadOnly);
    track(QObject::connect(m_button, &QAction::triggered, edit, [this] { OpenLink(); }));
    track(QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { valueChanged(); }));
    // Editor is set for ApplyCustomerFieldRights, which runs last on purpose: a later
    // setReadOnly(false) from the field's attributes would undo a read-only right.
    Editor = edit;
    ApplyCustomerFieldRights();
    return edit;
}

QUrl TCtrForHyperlinkHd::LinkUrl() const
{
    const QString text = EditValue().toString().trimmed();
    if (text.isEmpty())
        return QUrl();
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return QUrl::fromUserInput(scheme.match(text).hasMatch() ? text : m_prefix + text);
}

void TCtrForHyperlinkHd::OpenLink()
{
    // A masked address is not handed to another program.
    const QUrl url = LinkUrl();
    if (!url.isValid() || m_right.Masked)
        return;
    if (urlOpener())
        urlOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

void TCtrForHyperlinkHd::SetUrlOpener(TUrlOpener opener)
{
    urlOpener() = std::move(opener);
}

// --- TCtrForAreaInfoHd ---

QWidget *TCtrForAreaInfoHd::CreateEditor()
{
    auto *edit = static_cast<QLineEdit *>(createButtonEdit(QStringLiteral("…")));
    m_button->setToolTip(QStringLiteral("选择区域信息"));
    edit->setMaxLength(qMax(m_attrs.DBSize, 1));
    edit->setReadOnly(m_attrs.ReadOnly);
    // The textChanged signal is left unconnected, so valueChanged() is reached from PickArea alone
    // and neither typing nor SetEditValue refills the linked fields.
    track(QObject::connect(m_button, &QAction::triggered, edit, [this] { PickArea(); }));
    Editor = edit;
    ApplyCustomerFieldRights();
    return edit;
}

void TCtrForAreaInfoHd::SetOnValueChanged(TValueChanged handler)
{
    // Only a picked area counts as a change: typing leaves the linked fields alone.
    OnValueChanged = std::move(handler);
}

void TCtrForAreaInfoHd::PickArea()
{
    auto *edit = qobject_cast<QLineEdit *>(Editor.data());
    // This covers both the field's own read-only setting and one from the customer-field rights,
    // since each ends up on the line edit. The button itself stays clickable, so the check has to
    // be here.
    if (!edit || edit->isReadOnly())
        return;
    RunShowingErrors(Editor, [this, edit] {
        QString area, province, city;
        if (!EdCtrPickArea(area, province, city))
            return;
        // The three parts and the kind are stored before any report goes out, because a
        // value-changed handler may read them from this object to fill the other fields.
        Area = area;
        Province = province;
        City = city;
        AreaKind = quint8(m_attrs.FtType);
        // Kind 1 shows the area, 2 the province and any other number the city. Since setText does
        // not send textEdited, the pick is reported by hand below.
        edit->setText(AreaKind == 1 ? Area : AreaKind == 2 ? Province : City);
        changed();
        valueChanged();
    });
}

// --- TCustomEdCtrMg ---

std::shared_ptr<TCxCtrHdBase> TCustomEdCtrMg::CreateHandler(const QDomElement &fieldNode,
                                                            const QString &mdSheetId, bool isExisting) const
{
    std::shared_ptr<TCxCtrHdBase> h;
    // Each kind that gets an editor must set h, as Init is called on it after the switch; a kind
    // without one has to return here, as None does.
    switch (EdCtrKindOf(TEdFieldAttrs::Read(fieldNode))) {
    case TEdCtrKind::String:
        h = std::make_shared<TCtrForStringHd>(Parent, isExisting, mdSheetId, fieldNode);
        break;
    case TEdCtrKind::Integer:
        h = std::make_shared<TCtrForInteger>(Parent, false, QString(), fieldNode);
        break;
    case TEdCtrKind::Bool:
        h = std::make_shared<TCtrForBool>(Parent, false, QString(), fieldNode);
        break;
    case TEdCtrKind::Float:
        h = std::make_shared<TCtrForFloat>(Parent, false, QString(), fieldNode);
        break;
    case TEdCtrKind::Currency:
        h = std::make_shared<TCtrForCurrency>(Parent, false, QString(), fieldNode);
        break;
    case TEdCtrKind::DateTime:
        h = std::make_shared<TCtrForDateTimeHd>(Parent, false, QString(), fieldNode);
        break;
    case TEdCtrKind::Memo:
        h = std::make_shared<TCtrForMemoHd>(Parent, false, QString(), fieldNode);
        break;
    case TEdCtrKind::SelRlt:
        h = std::make_shared<TCtrForSelRltHd>(Parent, false, QString(), fieldNode);
        break;
    case TEdCtrKind::Email:
        h = std::make_shared<TCtrForEmailFtHd>(Parent, isExisting, mdSheetId, fieldNode);
        break;
    case TEdCtrKind::Web:
        h = std::make_shared<TCtrForWebFtHd>(Parent, isExisting, mdSheetId, fieldNode);
        break;
    case TEdCtrKind::Area:
        h = std::make_shared<TCtrForAreaInfoHd>(Parent, isExisting, mdSheetId, fieldNode);
        break;
    case TEdCtrKind::None:
        return nullptr;
    }
    h->Init();
    return h;
}

// With false for an existing record, the customer-field rights are not looked up, so the editor
// shows the field as its element alone describes it.
std::shared_ptr<TCxCtrHdBase> TCustomEdCtrMg::GetHandlerIntf(const QDomElement &fieldNode) const
{
    return CreateHandler(fieldNode, QString(), false);
}

// The handler is destroyed on return and takes its connections with it, while the control lives on
// under Parent. What the caller gets can be shown and laid out, but its typing and buttons no
// longer reach a handler.
QWidget *TCustomEdCtrMg::CreateEditor(const QDomElement &fieldNode) const
{
    const std::shared_ptr<TCxCtrHdBase> h = GetHandlerIntf(fieldNode);
    return h ? h->GetEditor() : nullptr;
}
