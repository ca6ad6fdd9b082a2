// Exported entry points of libferry.
#include "mhExport.h"
