/*
 * Builds the coded exception, keeping the text twice: as UTF-8 for what() and as a QString for
 * Message(). An empty message is replaced by the text ResourceText finds for the code.
 */
#include "TMhRegError.h"

#include <QHash>

QString TMhRegError::ResourceText(int code)
{
    static const QHash<int, QString> texts = {
        {1, QStringLiteral("未知错误")},
        {200, QStringLiteral("远程服务调用错误！")},
        {302, QStringLiteral("Sql事务执行错误！")},
        {305, QStringLiteral("重复参数值！")},
        {602, QStringLiteral("没有指定邮件列表")},
        {603, QStringLiteral("没有有效的邮件发送服务器")},
        {903, QStringLiteral("未注册枚举类型")},
        {904, QStringLiteral("错误参数类型")},
        {11300, QStringLiteral("［%s］输入值不能为空")},
    };
    // A code not in the table falls back to the text of code 1.
    return texts.value(code, texts.value(1));
}

TMhRegError::TMhRegError(int code, int kind, const QString &message)
    : std::runtime_error((message.isEmpty() ? ResourceText(code) : message).toStdString()), m_code(code),
      m_kind(kind), m_message(message.isEmpty() ? ResourceText(code) : message)
{
}

// Out of line so the type's identity lives in the shared library alone.
TMhRegError::~TMhRegError() = default;
