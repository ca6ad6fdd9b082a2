// Exported entry points of libsynclib.
#include "mhExport.h"
