#pragma once

#include "mhExport.h"

#include <QStringList>

class TClientDataSet;
class TmhGridView;

// The IDs of the rows selected in a record list's grid, in row order; none when no row is selected (the
// current row alone does not count).
MH_EXPORT QStringList SelectedRecordIds(const TmhGridView *view, const TClientDataSet &dataSet);
