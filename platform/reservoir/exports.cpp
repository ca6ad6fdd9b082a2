// Exported entry points of libreservoir.
#include "mhExport.h"
