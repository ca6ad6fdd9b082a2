// A library that raises a coded error, for the test that catches it across libraries.
#include "mhExport.h"
#include "umhInfo.h"

MH_EXTERN_C void mh_ThrowCoded(int code)
{
    throw TMhRegError(code, 2, "[:a]");
}
