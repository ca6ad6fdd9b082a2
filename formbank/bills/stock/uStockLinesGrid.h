#pragma once

#include "TmhGridView.h"
#include "mhExport.h"

#include <QList>
#include <functional>

class TDataSetModel;
class TStockLineBill;

// The lines of a transfer or other in/out bill in a grid: goods, specs, unit (a list of the goods' units),
// the storage places (a drop-down tree each, places the user may not use refused), count and remark. Every
// edit goes through the bill, so the count in base units follows at once; the last line is the empty one.
class MH_EXPORT TStockLinesGrid : public TmhGridView
{
    Q_OBJECT
public:
    // One storage column: its name, the line's storage field and the field its caption comes from.
    struct TStorageColumn {
        const char *Name;
        QString Field;
    };
    TStockLinesGrid(TStockLineBill &bill, const QList<TStorageColumn> &storages, QWidget *parent = nullptr);
    ~TStockLinesGrid() override;

    TmhGridColumn *GvColGoodsName;
    TmhGridColumn *GvColSpecs;
    TmhGridColumn *GvColUnitage;
    QList<TmhGridColumn *> StorageColumns;
    TmhGridColumn *GvColCount;
    TmhGridColumn *GvColRemark;

    // Runs when the user asks for goods on a line (the goods cell activated); the form opens its picker.
    std::function<void()> OnChooseGoods;
    // Moves the bill's current line to the grid's current row.
    void SyncCurrentLine() const;

private:
    TStockLineBill &m_bill;
    TDataSetModel *m_model;
};
