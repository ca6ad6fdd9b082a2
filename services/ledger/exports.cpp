// Exported entry points of libledger.
#include "mhExport.h"
