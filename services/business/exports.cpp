// Exported entry points of libbusiness.
#include "mhExport.h"
