#pragma once

#include "mhExport.h"

#include <QByteArray>
#include <QString>

class TClientDataSet;

// Writes the rows of a dataset as a legacy Excel worksheet (.xls): an optional header row of the field
// names (the column captions of the query), then one cell per field and record. Whole numbers are RK
// cells, floats and currency NUMBER cells, everything else LABEL cells of GBK text (at most 1000 bytes,
// cut between characters). The worksheet is a BIFF5 workbook with code page 936 inside a compound
// document, the form spreadsheet programs and readers open. False, and no file, when the dataset has no
// record; a file that cannot be written, or more rows than a sheet holds, raises TMhRegError. An existing
// file of that name is replaced. The dataset's cursor stays.
MH_EXPORT bool ExportDataSetToXls(const QString &fileName, bool withHeader, const TClientDataSet &dataSet);

// The workbook stream (BIFF records) and the compound document holding it, for the writer and its tests.
MH_EXPORT QByteArray XlsWorkbookStream(bool withHeader, const TClientDataSet &dataSet);
MH_EXPORT QByteArray XlsCompoundDocument(const QByteArray &workbook);
