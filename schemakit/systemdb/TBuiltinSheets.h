#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QString>
#include <memory>
#include <vector>

class TMdSheet;

// A built-in module sheet with what its s_mdsheet row holds besides the sheet document.
struct TBuiltinSheet {
    std::unique_ptr<TMdSheet> Sheet;
    QDomDocument EdFrmXml;   // null for a sheet that is edited only inside its master's form
    QDomDocument GridColXml; // the default list columns
    int ListNo = 0;
    int IsSystem = 0;
    int AutoAudit = 0;
};

// The built-in module sheets, made from their definitions (the MdSheets document) with the same sheet
// operations the designer uses. Everything that gets a key here gets the same key on every run, so two
// databases made from one definition hold the same sheets.
class MH_EXPORT TBuiltinSheets
{
public:
    // Raises TMhRegError for a definition that contradicts itself (an unknown related sheet or field set,
    // a list column that names no shown field, two fields on one column).
    explicit TBuiltinSheets(const QDomDocument &definition);
    ~TBuiltinSheets();
    TBuiltinSheets(const TBuiltinSheets &) = delete;
    TBuiltinSheets &operator=(const TBuiltinSheets &) = delete;

    const std::vector<TBuiltinSheet> &Sheets() const { return m_sheets; }
    // nullptr for an ID that is not a built-in sheet.
    const TBuiltinSheet *Find(const QString &id) const;

    // A GUID text with braces, and a NewGuidKey-style key, derived from the seed.
    static QString StableGuid(const QString &seed);
    static QString StableKey(const QString &seed);

private:
    std::vector<TBuiltinSheet> m_sheets;
};
