/*
 * Wires a read-only line edit, a drop button and a tree in a Qt::Popup frame into one box. The
 * button and the keys caught by the event filter lead to ShowPopup, which lets the owner fill the
 * tree through InitPopup before the frame appears. A double-click or Enter goes through choose,
 * which hides the frame and then hands the node out in CloseUp; the text is left alone, so showing
 * the choice is up to the owner.
 */
#include "TmhPopupTreeEdit.h"

#include "TmhCkTreeList.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

TmhPopupTreeEdit::TmhPopupTreeEdit(QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this)),
      m_popup(new QFrame(this, Qt::Popup)), m_tree(new TmhCkTreeList(m_popup))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit->setReadOnly(true);
    layout->addWidget(m_edit);
    m_button->setText(QStringLiteral("▼"));
    m_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);

    m_popup->setFrameShape(QFrame::Box);
    auto *popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    popupLayout->addWidget(m_tree);
    m_tree->SetShowCheck(false);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->installEventFilter(this);
    m_edit->installEventFilter(this);

    connect(m_button, &QToolButton::clicked, this, [this] { PopupVisible() ? ClosePopup() : ShowPopup(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *node) { choose(node); });
}

TmhPopupTreeEdit::~TmhPopupTreeEdit() = default;

QString TmhPopupTreeEdit::Text() const
{
    return m_edit->text();
}

void TmhPopupTreeEdit::SetText(const QString &text)
{
    m_edit->setText(text);
}

void TmhPopupTreeEdit::ShowPopup()
{
    // Painting is held back while InitPopup handlers rebuild the tree.
    m_tree->setUpdatesEnabled(false);
    emit InitPopup();
    m_tree->setUpdatesEnabled(true);
    // At least 360 wide: a box of 200 gets 360, one of 500 gets 500.
    m_popup->resize(std::max(width(), 360), 220);
    // The popup is a window of its own, so the box's lower left corner is turned into screen
    // coordinates.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_tree->setFocus();
}

void TmhPopupTreeEdit::ClosePopup()
{
    m_popup->hide();
}

bool TmhPopupTreeEdit::PopupVisible() const
{
    return m_popup->isVisible();
}

void TmhPopupTreeEdit::choose(QTreeWidgetItem *node)
{
    if (!node)
        return;
    ClosePopup();
    emit CloseUp(node);
}

bool TmhPopupTreeEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == m_tree && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // An empty tree has no current item; choose ignores null, and the key is still
            // consumed.
            choose(m_tree->currentItem());
            return true;
        }
        // F4 opens with or without modifiers, Down only with Alt.
        if (watched == m_edit && (key == Qt::Key_F4 || key == Qt::Key_Down) &&
            (key == Qt::Key_F4 || static_cast<QKeyEvent *>(event)->modifiers() & Qt::AltModifier)) {
            ShowPopup();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
