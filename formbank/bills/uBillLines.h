#pragma once

#include "mhDataSet.h"
#include "mhExport.h"

#include <QList>
#include <QPair>
#include <QVariant>

class IDBExec;
class TNUDInfoList;

// Pieces every bill with goods lines uses on its lines dataset.

// The base units per unit of a stored line read with its unit's RootBaseNumber as Field: a line whose unit
// row is gone (or holds no factor) counts in base units, so it still shows and is saved again.
MH_EXPORT qint64 LineUnitRoot(const TClientDataSet &stored, const QString &field);
// Keeps exactly one line without goods at the end (a new ID, the current user as its creator, now, and the
// start values); the current line stays.
MH_EXPORT void AppendBlankBillLine(TClientDataSet &lines, const QList<QPair<QString, QVariant>> &startValues);
// The factor of a goods' default unit (its s_goods row); raises TMhRegError naming the goods when it is 0.
MH_EXPORT qint64 DefaultUnitRoot(const TClientDataSet &goods, const QString &displayText);
// Queues the delete of a bill's stored lines, before the lines of a save are inserted again.
MH_EXPORT void QueueLinesDelete(TNUDInfoList &posts, const QString &detailTable, const QString &billID);
// The unit rows (s_goods_unititem) of a goods, in their order; none for an empty ID.
MH_EXPORT TClientDataSet UnitsOfGoods(IDBExec &exec, const QString &goodsID);
