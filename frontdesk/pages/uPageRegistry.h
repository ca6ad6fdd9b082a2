#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class TfrmRegMainPage;

// Module page classes by the name the module XML gives in MDHandlerName. A factory only constructs the
// page; the main window then calls InitPage, so a page's virtual set-up runs on the finished object.
using TPageFactory = std::function<TfrmRegMainPage *(QWidget *owner)>;

void RegisterPageClass(const QString &className, TPageFactory factory);
void UnRegisterPageClass(const QString &className);
QStringList RegisteredPageClasses();
// A new page of that class owned by Owner; an unregistered name raises TMhRegError naming it.
TfrmRegMainPage *CreatePage(const QString &className, QWidget *owner);

// Registers a page class for the program's life: one static object in the page's own unit.
template <typename TPage> class TPageRegistration
{
public:
    explicit TPageRegistration(const QString &className) : m_name(className)
    {
        RegisterPageClass(className, [](QWidget *owner) -> TfrmRegMainPage * { return new TPage(owner); });
    }
    ~TPageRegistration() { UnRegisterPageClass(m_name); }
    TPageRegistration(const TPageRegistration &) = delete;
    TPageRegistration &operator=(const TPageRegistration &) = delete;

private:
    QString m_name;
};
