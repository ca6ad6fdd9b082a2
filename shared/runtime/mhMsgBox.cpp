/*
 * Shows message boxes whose caption and icon follow from a kind, and turns exceptions into such
 * boxes. Every box goes through ShowMsgBox, so one hook can answer them all.
 */
#include "mhMsgBox.h"
#include "TMhRegError.h"

static TMsgBoxHook &msgBoxHook()
{
    // A function-local static exists from its first use, whatever the order of static
    // initialisation.
    static TMsgBoxHook hook;
    return hook;
}

void SetMsgBoxHook(TMsgBoxHook hook)
{
    msgBoxHook() = std::move(hook);
}

QString MsgBoxCaption(int kind)
{
    switch (kind) {
    case mkInfo:
        return QStringLiteral("信息提示");
    case mkWarning:
        return QStringLiteral("警告提示");
    case mkError:
        return QStringLiteral("错误提示");
    // An unknown kind gets no caption, and below no icon.
    default:
        return QString();
    }
}

int ShowMsgBox(QWidget *owner, const QString &text, int kind, QMessageBox::StandardButtons buttons)
{
    const QString caption = MsgBoxCaption(kind);
    if (msgBoxHook())
        return msgBoxHook()(owner, caption, text, kind, buttons);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case mkInfo:
        icon = QMessageBox::Information;
        break;
    case mkWarning:
        icon = QMessageBox::Warning;
        break;
    case mkError:
        icon = QMessageBox::Critical;
        break;
    default:
        break;
    }
    QMessageBox box(icon, caption, text, buttons, owner);
    return box.exec();
}

// False means the action threw and the user was told; whatever it did before the throw stays done.
bool RunShowingErrors(QWidget *owner, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const TMhRegError &e) {
        ShowMsgBox(owner, e.Message(), e.Kind());
    } catch (const std::exception &e) {
        ShowMsgBox(owner, QString::fromLocal8Bit(e.what()), mkError);
    } catch (...) {
        ShowMsgBox(owner, TMhRegError::ResourceText(1), mkError);
    }
    return false;
}

bool AskYesNo(QWidget *owner, const QString &question)
{
    // Any result other than Yes counts as no.
    return ShowMsgBox(owner, question, mkInfo, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
