#pragma once

#include "mhExport.h"

#include <QString>
#include <stdexcept>

// The coded error every deliverable raises and catches. Code is the number of a string resource whose
// text stands in for the message when the raiser gives none; Kind is 0 information, 1 warning, 2 error.
class MH_EXPORT TMhRegError : public std::runtime_error
{
public:
    TMhRegError(int code, int kind, const QString &message = QString());
    ~TMhRegError() override;

    int Code() const { return m_code; }
    int Kind() const { return m_kind; }
    const QString &Message() const { return m_message; }

    // Text of string resource Code; "未知错误" for an unknown code.
    static QString ResourceText(int code);

private:
    int m_code;
    int m_kind;
    QString m_message;
};
