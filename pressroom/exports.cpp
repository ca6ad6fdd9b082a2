// Exported entry points of libpressroom.
#include "mhExport.h"
