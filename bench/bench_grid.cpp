// A grid over a 1,000,000-row in-memory table: the first paint, a jump to the last row and the footer sum,
// against a plain table view over a minimal hand-written model of the same rows. The grid reads only the
// rows it shows, so its paints should cost about what the plain view's cost, whatever the row count.

#include "TmhGridView.h"
#include "mhBench.h"
#include "mhDataSetModel.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>

namespace
{

// Fixed for this benchmark; main writes it over whatever row count the command line gave.
constexpr int RowCount = 1000000;

// The hand-written counterpart: a model that hands out the stored values as they are.
class TPlainModel : public QAbstractTableModel
{
public:
    // Keeps a reference and copies nothing, so the data set must outlive the model.
    explicit TPlainModel(const TClientDataSet &ds) : m_ds(ds) {}
    // A cell has no children, so a valid parent yields 0, as Qt expects of a table model;
    // columnCount does the same.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_ds.RecordCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_ds.FieldCount();
    }
    // Views ask for many roles per cell, such as font, colour and alignment. Everything but the
    // display text is answered with an empty value, without reading the data set.
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? m_ds.RowValue(index.row(), index.column()) : QVariant();
    }

private:
    const TClientDataSet &m_ds;
};

TClientDataSet makeRows()
{
    TClientDataSet ds;
    ds.AddFieldDef("Code", ftString, 20);
    ds.AddFieldDef("Name", ftString, 100);
    ds.AddFieldDef("Qty", ftInteger);
    ds.AddFieldDef("Money", ftCurrency);
    ds.AddFieldDef("Active", ftBoolean);
    ds.CreateDataSet();
    // Must be paired with the EnableControls call after the loop.
    ds.DisableControls();
    // Row 1005 becomes KH0001005 with Qty 5 (1005 % 1000), Money of 1005 x 123 = 123,615 currency
    // units and Active false, since the number is odd.
    for (int i = 0; i < RowCount; ++i)
        ds.AppendRecord({QStringLiteral("KH%1").arg(i, 7, 10, QLatin1Char('0')),
                         QStringLiteral("客户%1").arg(i), i % 1000,
                         QVariant::fromValue(TCurrency::FromUnits(qint64(i) * 123)), i % 2 == 0});
    ds.EnableControls();
    return ds;
}

// Shown and painted once, as a window appears.
void paint(QWidget &w)
{
    // The fixed size makes both kinds of view show a comparable area. repaint draws at once
    // instead of queuing, and processEvents then handles what showing the window left pending, so
    // that work falls inside the timing.
    w.resize(1000, 700);
    w.show();
    w.repaint();
    QApplication::processEvents();
}

void jumpToLast(QTableView &table)
{
    table.scrollToBottom();
    // Rows count from 0, so the last one is 999,999.
    table.selectRow(table.model()->rowCount() - 1);
    // The rows are drawn on the viewport, not on the table widget itself, so that is what has to
    // be repainted.
    table.viewport()->repaint();
    QApplication::processEvents();
}

// Creates the columns in the order of makeRows and binds them by the same field names. The indexes
// used here and in main rest on that order: 3 is Money, 4 is Active.
void buildColumns(TmhGridView &grid)
{
    for (const char *f : {"Code", "Name", "Qty", "Money", "Active"}) {
        TmhGridColumn *c = grid.CreateColumn(f);
        c->SetFieldName(f);
        c->SetCaption(f);
    }
    TCurrencyEditProperties money;
    money.DisplayFormat = QStringLiteral("¥,0.00;-¥,0.00");
    grid.Column(3)->SetCurrencyProperties(money);
    grid.Column(4)->SetKind(TGridColKind::CheckBox);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this has to come first. No
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    try {
        mhbench::TOptions options = mhbench::ParseOptions(argc, argv);
        options.Rows = RowCount;
        const TClientDataSet ds = makeRows();
        TClientDataSet &rows = const_cast<TClientDataSet &>(ds);
        // Both models read the one data set above, which is declared before them and therefore
        // outlives them.
        TDataSetModel model(&rows);
        TPlainModel plain(ds);

        std::vector<mhbench::TLine> lines;
        mhbench::TLine first{QStringLiteral("first paint"), 0, 0, QString(), QString()};
        // Creating the grid, attaching the model and building the columns are all inside the timed
        // part; the plain table is timed in the same way.
        first.ProjectMs = mhbench::MedianMs(options, [&] {
            TmhGridView grid;
            grid.SetDataModel(&model);
            buildColumns(grid);
            paint(grid);
        });
        first.RawMs = mhbench::MedianMs(options, [&] {
            QTableView table;
            table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            table.setModel(&plain);
            paint(table);
        });
        lines.push_back(first);

        mhbench::TLine jump{QStringLiteral("jump to the last row"), 0, 0, QString(), QString()};
        {
            // Built and painted once outside the timing, so the jump is measured on a view that is
            // already on screen.
            TmhGridView grid;
            grid.SetDataModel(&model);
            buildColumns(grid);
            paint(grid);
            jump.ProjectMs = mhbench::MedianMs(options, [&] {
                // Every run goes back to the top first; after the first one the view would
                // otherwise already stand at the last row.
                grid.Table()->scrollToTop();
                jumpToLast(*grid.Table());
            });
        }
        {
            QTableView table;
            table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            table.setModel(&plain);
            paint(table);
            jump.RawMs = mhbench::MedianMs(options, [&] {
                table.scrollToTop();
                jumpToLast(table);
            });
        }
        lines.push_back(jump);

        // There is no plain counterpart for the footer, so its raw time stays at 0.
        mhbench::TLine footer{QStringLiteral("footer sum of all rows"), 0, 0, QString(),
                              QStringLiteral("reads every row, once per change")};
        {
            TmhGridView grid;
            grid.SetDataModel(&model);
            buildColumns(grid);
            grid.Column(3)->SetSummary(TGridSummaryKind::Sum, QStringLiteral("合计：,0.00;合计：-,0.00"));
            footer.ProjectMs = mhbench::MedianMs(options, [&] {
                // Set anew in each run because the rows are read once per change; asking for the
                // text alone would not be a change. The sum covers 123 x (0 + 1 + ... + 999,999) =
                // 61,499,938,500,000 units, far beyond 32 bits.
                grid.Column(3)->SetSummary(TGridSummaryKind::Sum, QStringLiteral("合计：,0.00;合计：-,0.00"));
                (void)grid.GridModel()->FooterText(3);
            });
        }
        lines.push_back(footer);
        mhbench::PrintTable(QStringLiteral("grid over an in-memory table (no database)"), options, lines);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_grid: %s\n", e.what());
        return 1;
    }
    return 0;
}
