/*
 * Maps message numbers to fixed Chinese texts; a login error whose number has no entry falls back
 * to the text the caller brings.
 */
#include "uResStrings.h"

#include <QHash>

QString CorehubResString(int code)
{
    // Built on the first call and only read afterwards.
    static const QHash<int, QString> texts = {
        {201, QStringLiteral("网络连接故障！")},
        {202, QStringLiteral("网络已断开，请尝试重新连接！")},
        {203, QStringLiteral("网络繁忙，请稍后再试！")},
        {204, QStringLiteral("用户身份验证过期，请重新登录！")},
        {resCaptionStandalone, QStringLiteral("沐禾M5 CRM软件 单机版")},
        {resCaptionServer, QStringLiteral("沐禾M5应用服务器")},
        {resSessionEnded, QStringLiteral("与服务器连接故障，会话已结束")},
        {11101, QStringLiteral("用户不存在！")},
        {11102, QStringLiteral("密码不正确！")},
        {11103, QStringLiteral("此用户名已登录，系统不允许重复登录！")},
        {11105, QStringLiteral("错误的用户名或密码")},
    };
    // An unlisted code gives an empty string, which LoginErrorText takes as no entry.
    return texts.value(code);
}

QString LoginErrorText(int code, const QString &message)
{
    const QString text = CorehubResString(code);
    return text.isEmpty() ? message : text;
}
