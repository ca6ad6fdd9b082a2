// Exported entry points of libformbank.
#include "mhExport.h"
