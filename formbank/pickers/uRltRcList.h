#pragma once

#include "mhExport.h"

#include "mhDataSet.h"
#include "uMaskedFields.h"

#include <QList>
#include <QString>
#include <memory>

class TFilters;
class TMdSheet;
class TRcFilter;

// The related-record picker's list without widgets: the records of one sheet the current user may see
// (through the business library, so his rules apply), limited by the caller's conditions on every page and
// by at most one quick search at a time, and the records picked so far, kept by id across pages. Fields the
// user may not see are never read (TMaskedFields).
class MH_EXPORT TRltRcList
{
public:
    // ReturnFieldName empty means the sheet's MdKeyFtName. CallerFilters may be null; conditions it holds
    // without a table name are on the sheet's own table.
    TRltRcList(const TMdSheet &sheet, const QString &returnFieldName, const TFilters *callerFilters);
    ~TRltRcList();

    const QString &ReturnField() const { return m_returnField; }

    // Starts over from the caller's conditions alone (a quick search replaces the one before); the
    // returned filter takes the new search condition.
    TRcFilter &NewFilter();
    TRcFilter &Filter() { return *m_filter; }
    // How many records the filter selects.
    int Count() const;
    // The rows of that page (from 1), newest change first.
    TClientDataSet Page(int page);

    struct TPicked {
        QString ID;
        QString Value;
    };
    // In the order they were picked.
    const QList<TPicked> &Picked() const { return m_picked; }
    bool IsPicked(const QString &id) const;
    void SetPicked(const QString &id, const QString &value, bool picked);
    // The first Count picked records: ids 'a','b' and their values (JoinListValues).
    void PickedResult(int count, QString &ids, QString &values) const;

private:
    const TMdSheet &m_sheet;
    const TFilters *m_callerFilters;
    QString m_returnField;
    TMaskedFields m_masked;
    std::unique_ptr<TRcFilter> m_filter;
    QList<TPicked> m_picked;
};
