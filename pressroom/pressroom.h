#pragma once

// Report printing, reached by name ("pressroom.dll") and freed right after each call.

#include <QString>

class TMdSheet;
class TRcFilter;

// Opens the template designer (design true) or the preview with printing for the records of Filter,
// with the stored template TemplateID of s_report.
using TFsShowRcListReportProc = void (*)(TMdSheet &sheet, TRcFilter &filter, const QString &templateID,
                                         bool design);
// Designs a template (TemplateID empty: a new one, named Name, of report type RpType) and stores it;
// true when a template was saved.
using TFsNewRpTemplateProc = bool (*)(TMdSheet &sheet, TRcFilter &filter, const QString &templateID,
                                      const QString &name, quint8 rpType);
