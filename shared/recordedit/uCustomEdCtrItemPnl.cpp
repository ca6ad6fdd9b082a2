/*
 * Builds one caption-and-editor panel from a field element and carries its value between the
 * stored record and the post. The constructor parses the attributes, then Build lays out the label
 * and the editor area and lets the virtual CreateEditor fill it. ShowValue sets the starting state
 * of Modified and m_userEdited, the editor's callbacks raise both through editing, and
 * CollectValue decides from them what is posted. The related-record variant has no Handler: it
 * keeps ids and captions itself and changes them through a picker.
 */
#include "uCustomEdCtrItemPnl.h"

#include "mhMsgBox.h"
#include "umhGlobalRoutines.h"
#include "umhInfo.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace
{

// A BGR colour value of the designer.
QColor bgrColour(quint32 value)
{
    // The low byte is red: 0x0000FF gives QColor(255, 0, 0), and 0xFF0000 gives blue.
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

} // namespace

TCustomEdCtrItemPnl::TCustomEdCtrItemPnl(QWidget *owner, bool isExisting, const QDomElement &fieldNode,
                                         const QString &mdSheetId)
    : TCustomEdCtrItemPnl(owner, isExisting, fieldNode, mdSheetId, TDeferBuild{})
{
    Build();
}

// Sets members only and creates no child widgets. Required and Uniquely read the element again
// instead of using m_attrs, because m_attrs is declared after them and is not yet initialised when
// they are.
TCustomEdCtrItemPnl::TCustomEdCtrItemPnl(QWidget *owner, bool isExisting, const QDomElement &fieldNode,
                                         const QString &mdSheetId, TDeferBuild)
    : QFrame(owner), MdSheetID(mdSheetId), FieldNode(fieldNode),
      Required(TEdFieldAttrs::Read(fieldNode).Required), IsExisting(isExisting),
      Uniquely(TEdFieldAttrs::Read(fieldNode).Uniquely), m_attrs(TEdFieldAttrs::Read(fieldNode))
{
}

TCustomEdCtrItemPnl::~TCustomEdCtrItemPnl() = default;

// Call once per panel, from the constructor of the class being created. Called from this base
// constructor for a derived object, the virtual calls inside would still reach the base versions.
void TCustomEdCtrItemPnl::Build()
{
    ReadFieldName();
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    // A missing attribute keeps the current geometry. Width 120 gives a 118 pixel frame; without
    // Width the +2 and -2 cancel out and the width stays.
    move(m_attrs.Left.value_or(x()), m_attrs.Top.value_or(y()));
    resize(m_attrs.Width.value_or(width() + 2) - 2, m_attrs.Height.value_or(height() + 2) - 2);

    LabelPanel = new QFrame(this);
    LabelPanel->setFrameShape(QFrame::NoFrame);
    LabelPanel->setFixedSize(m_attrs.CtrLblWidth, 21);
    CaptionLabel = new QLabel(m_attrs.Caption, LabelPanel);
    CaptionLabel->setGeometry(0, 0, m_attrs.CtrLblWidth, 21);
    CaptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = CaptionLabel->palette();
    QColor colour = bgrColour(m_attrs.CtrLblColoer);
    // A required field without a default must be filled in: its caption is red.
    if (Required && !m_attrs.DefInPutValue)
        colour = Qt::red;
    palette.setColor(QPalette::WindowText, colour);
    // A disabled caption takes the normal text colour, so neither the designer's colour nor the
    // red shows on it.
    palette.setColor(QPalette::Disabled, QPalette::WindowText,
                     palette.color(QPalette::Active, QPalette::Text));
    CaptionLabel->setPalette(palette);

    EditorPanel = new QFrame(this);
    EditorPanel->setFrameShape(QFrame::NoFrame);
    // This layout must exist before CreateEditor runs, since both versions add their widget
    // through EditorPanel->layout().
    auto *editorLayout = new QVBoxLayout(EditorPanel);
    editorLayout->setContentsMargins(0, 0, 0, 0);

    // The label's alignment numbers of the designer: 1 top, 2 bottom, 3 left, 4 right, 5 client, 0 none.
    QBoxLayout *layout = nullptr;
    switch (m_attrs.CtrLblAlign) {
    case 1:
        layout = new QVBoxLayout(this);
        layout->addWidget(LabelPanel);
        layout->addWidget(EditorPanel, 1);
        break;
    case 2:
        layout = new QVBoxLayout(this);
        layout->addWidget(EditorPanel, 1);
        layout->addWidget(LabelPanel);
        break;
    case 4:
        layout = new QHBoxLayout(this);
        layout->addWidget(EditorPanel, 1);
        layout->addWidget(LabelPanel, 0, Qt::AlignTop);
        break;
    default:
        layout = new QHBoxLayout(this);
        // Client (5) and unknown numbers hide the label. CaptionLabel still exists then, so
        // GetCaption keeps working.
        if (m_attrs.CtrLblAlign == 0 || m_attrs.CtrLblAlign == 3)
            layout->addWidget(LabelPanel, 0, Qt::AlignTop);
        else
            LabelPanel->hide();
        layout->addWidget(EditorPanel, 1);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    CreateEditor();
    // GetEditor gives null until CreateEditor has run, and afterwards too when the manager made no
    // handler.
    if (QWidget *editor = GetEditor())
        CaptionLabel->setBuddy(editor);
}

void TCustomEdCtrItemPnl::ReadFieldName()
{
    FieldName = m_attrs.DBFieldName;
}

// Without a handler the panel keeps its caption and an empty editor area; the methods that use
// Handler therefore test it first.
void TCustomEdCtrItemPnl::CreateEditor()
{
    const TCustomEdCtrMg manager(EditorPanel);
    Handler = manager.CreateHandler(FieldNode, MdSheetID, IsExisting);
    if (!Handler)
        return;
    EditorPanel->layout()->addWidget(Handler->GetEditor());
    // Only the editing callback marks the panel as modified; the value callback just passes the
    // change on as this panel's signal.
    Handler->SetOnEditing([this] { editing(); });
    Handler->SetOnValueChanged([this](QObject *) { emit OnValueChanged(this); });
}

void TCustomEdCtrItemPnl::editing()
{
    Modified = true;
    m_userEdited = true;
}

QWidget *TCustomEdCtrItemPnl::GetEditor() const
{
    return Handler ? Handler->GetEditor() : nullptr;
}

QString TCustomEdCtrItemPnl::GetCaption() const
{
    return CaptionLabel ? CaptionLabel->text() : QString();
}

QVariant TCustomEdCtrItemPnl::GetValue() const
{
    return Handler ? Handler->EditValue() : QVariant();
}

void TCustomEdCtrItemPnl::ShowValue(const QVariant &value)
{
    // The shown value can differ from the stored one: an empty required field takes its default
    // here.
    const TShownValue shown = ShownValueOf(m_attrs, value, EdCtrNow());
    if (Handler)
        Handler->SetEditValue(shown.Value);
    // Both flags are set after SetEditValue, so an editing callback fired while the value is being
    // loaded does not count as a user change.
    Modified = shown.Modified;
    m_userEdited = false;
}

void TCustomEdCtrItemPnl::CollectValue(TParameList &list)
{
    const QVariant value = GetValue();
    if (Handler && Handler->Right().ReadOnly) {
        // The user may not change this field: the stored value stays as it is.
        if (Required && IsBlankValue(value))
            throw TMhRegError(11300, 0, m_attrs.Caption);
        return;
    }
    // A masked field relies on the user's own edit because Modified is already true for a stored
    // value that is not empty. With "138" stored and nothing typed, a masked field posts nothing,
    // while an ordinary one posts "138" again.
    const bool modified = Handler && Handler->Right().Masked ? m_userEdited : Modified;
    CollectFieldValue(list, m_attrs, FieldName, value, modified);
}

// --- TRltEdCtrItemPnl ---

TRltEdCtrItemPnl::TRltEdCtrItemPnl(QWidget *owner, bool isExisting, const QDomElement &fieldNode,
                                   const QString &mdSheetId)
    : TCustomEdCtrItemPnl(owner, isExisting, fieldNode, mdSheetId, TDeferBuild{})
{
    // Called here, not in the base constructor, so that ReadFieldName and CreateEditor resolve to
    // the overrides below.
    Build();
}

// FieldName becomes the column that receives the ids; the picker is still asked by DBFieldName.
void TRltEdCtrItemPnl::ReadFieldName()
{
    FieldName = m_attrs.RltDtMappingFtName;
}

// Handler stays null in this class, so the base ShowValue would change only the flags and no text.
// Load this panel with ShowRelatedValue.
void TRltEdCtrItemPnl::CreateEditor()
{
    ButtonEdit = new QLineEdit(EditorPanel);
    ButtonEdit->setReadOnly(true);
    QAction *button = ButtonEdit->addAction(QIcon(), QLineEdit::TrailingPosition);
    button->setText(QStringLiteral("…"));
    button->setToolTip(QStringLiteral("选择%1").arg(m_attrs.Caption));
    connect(button, &QAction::triggered, this, &TRltEdCtrItemPnl::PickRelated);
    EditorPanel->layout()->addWidget(ButtonEdit);
}

QWidget *TRltEdCtrItemPnl::GetEditor() const
{
    return ButtonEdit;
}

void TRltEdCtrItemPnl::PickRelated()
{
    RunShowingErrors(this, [this] {
        // The picker works on copies, so a cancelled or failed choice leaves the members and the
        // shown text as they were.
        QString ids = SelectedIds, captions = SelectedCaptions;
        if (!SelectRelatedRecords(m_attrs.MdSheetID, m_attrs.DBFieldName, ids, nullptr, m_attrs.RltMulitiSel,
                                  captions))
            return;
        SelectedIds = ids;
        SelectedCaptions = captions;
        ButtonEdit->setText(SelectedCaptions);
        // Comes before the signal, so that a listener already finds Modified true and the new ids
        // in place.
        editing();
        emit OnValueChanged(this);
    });
}

// Modified follows the ids, not the captions: a record with related ids is posted again even if
// untouched, one without ids is not.
void TRltEdCtrItemPnl::ShowRelatedValue(const QString &ids, const QString &captions)
{
    ButtonEdit->setText(captions);
    SelectedCaptions = captions;
    Modified = !ids.isEmpty();
    SelectedIds = ids;
    m_userEdited = false;
}

void TRltEdCtrItemPnl::CollectValue(TParameList &list)
{
    // The check looks at the visible captions and runs before the Modified test, so an untouched
    // blank field is refused as well.
    if (Required && IsBlankValue(ButtonEdit->text()))
        throw TMhRegError(11300, 0, m_attrs.Caption);
    if (!Modified)
        return;
    // Ids and captions go out together, each under its own column, to keep the two stored columns
    // in step.
    list.Add(m_attrs.RltDtMappingFtName, SelectedIds);
    list.Add(m_attrs.RltDtMappingValuesFtName, SelectedCaptions);
}
