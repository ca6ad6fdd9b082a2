// Exported entry points of libquerysmith.
#include "mhExport.h"
