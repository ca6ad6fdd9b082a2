// Exported entry points of libsmsgateway.
#include "mhExport.h"
