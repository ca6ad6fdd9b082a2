/*
 * Reads the first worksheet of a workbook through freexl into a list of rows. The calls build on
 * each other: open, count the sheets, select sheet 0, ask for its dimensions, then fetch cell by
 * cell. A failing call throws with its code, so a caller gets the whole sheet or nothing.
 */
#include "mhXlsSheet.h"

#include "TMhRegError.h"

#include <QFile>
#include <freexl.h>

namespace
{

[[noreturn]] void refuse(const QString &path, int code)
{
    throw TMhRegError(1, 2, QStringLiteral("无法读取Excel文件[%1]（错误%2）").arg(path).arg(code));
}

} // namespace

QList<QVariantList> ReadFirstXlsSheet(const QString &path)
{
    const void *handle = nullptr;
    const QByteArray file = QFile::encodeName(path);
    int rc = freexl_open(file.constData(), &handle);
    // freexl gives no handle and no error code for some malformed records.
    if (rc != FREEXL_OK || !handle) {
        // The closing guard does not exist yet, so a handle that came with an error is closed by
        // hand.
        if (handle)
            freexl_close(handle);
        refuse(path, rc);
    }
    // Closes the workbook on every way out from here, the throws of refuse included.
    const struct TClose {
        const void *Handle;
        ~TClose() { freexl_close(Handle); }
    } close{handle};

    unsigned int sheets = 0;
    if ((rc = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets)) != FREEXL_OK)
        refuse(path, rc);
    QList<QVariantList> rows;
    // A workbook without sheets gives an empty list, not an error.
    if (sheets == 0)
        return rows;
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if ((rc = freexl_select_active_worksheet(handle, 0)) != FREEXL_OK ||
        (rc = freexl_worksheet_dimensions(handle, &rowCount, &columnCount)) != FREEXL_OK)
        refuse(path, rc);
    for (unsigned int r = 0; r < rowCount; ++r) {
        QVariantList row;
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue cell;
            if ((rc = freexl_get_cell_value(handle, r, c, &cell)) != FREEXL_OK)
                refuse(path, rc);
            switch (cell.type) {
            case FREEXL_CELL_INT:
                row << double(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                row << cell.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                // Copied into a QString, so the text outlives the closing of the workbook.
                row << QString::fromUtf8(cell.value.text_value);
                break;
            default:
                // An empty place is still appended, so each row has columnCount entries and
                // positions match the columns.
                row << QVariant();
                break;
            }
        }
        rows << row;
    }
    return rows;
}
