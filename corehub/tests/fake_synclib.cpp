// Stand-in for synclib's session check in the keep-alive tests: it answers what MHTEST_REFRESH says.
#include "mhExport.h"

#include <QByteArray>

MH_EXTERN_C bool cf_RefashSvc()
{
    return qgetenv("MHTEST_REFRESH") == "1";
}
