// Exported entry points of libtablegate.
#include "mhExport.h"
