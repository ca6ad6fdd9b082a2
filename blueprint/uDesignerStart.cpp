/*
 * Turns the designer's start arguments and one line of input into a logged-in session, or into a
 * refusal with a text for the user. It checks the arguments first, then the login, then the right,
 * and stops at the first that fails.
 */
#include "uDesignerStart.h"

#include "TMhRegError.h"
#include "TUserInfo.h"
#include "business.h"
#include "corehub.h"

#include <QIODevice>

TDesignerStart DesignerLogin(const QStringList &arguments, QIODevice &input, QString &error)
{
    if (arguments.isEmpty())
        return TDesignerStart::NoLogin;
    bool ok = false;
    // With any count but two, toInt() is not called and ok stays false, so the check below
    // refuses.
    const int loginType = arguments.size() == 2 ? arguments.at(1).toInt(&ok) : 0;
    if (!ok || (loginType != 1 && loginType != 2)) {
        error = QStringLiteral("系统设计器的启动参数无效：登录名 登录类型，密码由标准输入给出");
        return TDesignerStart::Refused;
    }
    QByteArray line = input.readLine();
    // Strips the line ending in either form: "abc\r\n" and "abc\n" both give "abc".
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    const QString password = QString::fromUtf8(line);
    line.fill('\0');
    try {
        ag_InitGlobal(nullptr, quint8(loginType), 0);
        if (!ag_Login(arguments.at(0), password)) {
            error = QStringLiteral("用户名或密码错误");
            return TDesignerStart::Refused;
        }
    } catch (const TMhRegError &e) {
        error = e.Message();
        return TDesignerStart::Refused;
    }
    // The right belongs to the logged-in user, so it can only be checked after ag_Login.
    if (!bs_VerifyOpCtr(205, 251)) {
        const TUserInfo *user = ag_CurrUser();
        ag_Logout(user ? user->UserKey : QString());
        error = QStringLiteral("用户没有足够权限使用本功能");
        return TDesignerStart::Refused;
    }
    return TDesignerStart::LoggedIn;
}
