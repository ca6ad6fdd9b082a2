// Exported entry points of libschemakit.
#include "mhExport.h"
