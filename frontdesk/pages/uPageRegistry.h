#pragma once

#include "mhClassRegistry.h"

#include <QString>
#include <QStringList>

class QWidget;
class TfrmRegMainPage;

// Module page classes by the name the module XML gives in MDHandlerName. A factory only constructs the
// page; the main window then calls InitPage, so a page's virtual set-up runs on the finished object.
using TPageFactory = TClassRegistry<TfrmRegMainPage>::TFactory;

void RegisterPageClass(const QString &className, TPageFactory factory);
void UnRegisterPageClass(const QString &className);
QStringList RegisteredPageClasses();
// A new page of that class owned by Owner; an unregistered name raises TMhRegError naming it.
TfrmRegMainPage *CreatePage(const QString &className, QWidget *owner);

// Registers a page class for the program's life: one static object in the page's own unit.
template <typename TPage>
using TPageRegistration = TClassRegistration<TPage, TfrmRegMainPage, RegisterPageClass, UnRegisterPageClass>;
