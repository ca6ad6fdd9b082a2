/*
 * Loads the first worksheet of a file into rows of cells, each with freexl's type code and a text
 * form that tests can compare directly. A failure ends the reading and is left in Error, so check
 * that before trusting Rows.
 */
#pragma once

// Reads a worksheet back with freexl, an outside reader of .xls files, so the tests see what other
// programs see.

#include <QList>
#include <QString>
#include <QStringList>
#include <freexl.h>

namespace tstxls
{

struct TCell {
    int Type = FREEXL_CELL_NULL;
    QString Text; // text as is, numbers in their shortest exact form
};

struct TSheet {
    int Error = 0; // freexl's code; 0 when the file was read
    QList<QList<TCell>> Rows;
    // Drops the types: an empty cell and one of a type readXls does not convert both come out as
    // an empty string.
    QList<QStringList> Texts() const
    {
        QList<QStringList> out;
        for (const QList<TCell> &row : Rows) {
            QStringList line;
            for (const TCell &c : row)
                line << c.Text;
            out << line;
        }
        return out;
    }
};

inline TSheet readXls(const QString &path)
{
    TSheet sheet;
    const void *handle = nullptr;
    sheet.Error = freexl_open(path.toLocal8Bit().constData(), &handle);
    if (sheet.Error != FREEXL_OK)
        return sheet;
    unsigned int rows = 0;
    unsigned short columns = 0;
    sheet.Error = freexl_select_active_worksheet(handle, 0);
    if (sheet.Error == FREEXL_OK)
        sheet.Error = freexl_worksheet_dimensions(handle, &rows, &columns);
    // Error is part of the loop condition, so a failing cell ends the reading; the cells read
    // before it in that row are still appended, as a shorter row.
    for (unsigned int r = 0; sheet.Error == FREEXL_OK && r < rows; ++r) {
        QList<TCell> line;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            sheet.Error = freexl_get_cell_value(handle, r, c, &value);
            if (sheet.Error != FREEXL_OK)
                break;
            TCell cell;
            cell.Type = value.type;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.Text = QString::number(value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                // Seventeen significant digits identify a double exactly: 2.5 gives "2.5", but 0.1
                // gives "0.10000000000000001".
                cell.Text = QString::number(value.value.double_value, 'g', 17);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                cell.Text = QString::fromUtf8(value.value.text_value);
                break;
            default:
                break;
            }
            line << cell;
        }
        sheet.Rows << line;
    }
    // The cells hold their own QString copies, so they outlive the handle.
    freexl_close(handle);
    return sheet;
}

} // namespace tstxls
