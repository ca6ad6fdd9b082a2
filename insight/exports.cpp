// Exported entry points of libinsight.
#include "mhExport.h"
