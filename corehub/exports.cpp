// Exported entry points of libcorehub.
#include "mhExport.h"
