/*
 * Turns a look message from the host into an application-wide Qt style. event() decodes the choice
 * into DllfrmLookKind, and apply() switches between Fusion and the style that was active at
 * construction.
 */
#include "uDllfrmStely.h"

#include "mhMessage.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

TDllfrmStely::TDllfrmStely(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DllfrmStely"));
    resize(204, 75);
    // Has to be read before apply() first changes the style, as it is the only record of what
    // choice 4 returns to.
    if (QStyle *style = QApplication::style())
        m_nativeStyle = style->name();
}

bool TDllfrmStely::event(QEvent *e)
{
    if (!TMhMessage::IsMhMessage(e) || static_cast<TMhMessage *>(e)->Msg() != WM_FRM_LOOKKIND)
        return QWidget::event(e);
    const int choice = int(static_cast<TMhMessage *>(e)->WParam() & 0xff);
    DllfrmLookKind.NativeStyle = false;
    if (choice <= 3)
        DllfrmLookKind.Kind = choice;
    else if (choice == 4)
        DllfrmLookKind.NativeStyle = true;
    apply();
    return true;
}

// Qt has one style per application: the native one, or Fusion for the drawn kinds.
void TDllfrmStely::apply()
{
    const QString wanted = DllfrmLookKind.NativeStyle ? m_nativeStyle : QStringLiteral("Fusion");
    // Skipped when the style is already active, because setting one repolishes every widget.
    if (!wanted.isEmpty() && QApplication::style()->name().compare(wanted, Qt::CaseInsensitive) != 0)
        if (QStyle *style = QStyleFactory::create(wanted))
            QApplication::setStyle(style);
}
