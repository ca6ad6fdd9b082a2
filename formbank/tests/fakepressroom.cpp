// Stands in for the report printing library in the program folder of the print-template tests.
#include "fakepressroom.h"
#include "mhExport.h"

// The static is created on the first call and returned by reference, so the setter and the
// exported function share one handler.
static TFakeNewTemplate &newTemplate()
{
    static TFakeNewTemplate handler;
    return handler;
}

static TFakeShowReport &showReport()
{
    static TFakeShowReport handler;
    return handler;
}

// Replaces both handlers at once; passing an empty function switches that one off.
MH_EXTERN_C void fake_SetPressroom(TFakeNewTemplate create, TFakeShowReport show)
{
    newTemplate() = std::move(create);
    showReport() = std::move(show);
}

// Without a handler the result is false.
MH_EXTERN_C bool Fs_NewRpTemplate(TMdSheet &sheet, TRcFilter &filter, const QString &templateID,
                                  const QString &name, quint8 rpType)
{
    return newTemplate() && newTemplate()(sheet, filter, templateID, name, rpType);
}

// Calling an empty std::function would throw, so without a handler nothing happens.
MH_EXTERN_C void Fs_ShowRcListReport(TMdSheet &sheet, TRcFilter &filter, const QString &templateID,
                                     bool design)
{
    if (showReport())
        showReport()(sheet, filter, templateID, design);
}
