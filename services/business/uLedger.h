#pragma once

#include "mhExport.h"

#include <QString>
#include <QStringList>

class TFilterBase;
class TFilters;
class TRuleHandler;

// Adds the current user's rights to a copy of a record query before the ledger runs it.
class MH_EXPORT TLedger
{
public:
    explicit TLedger(const TRuleHandler &rules) : m_rules(rules) {}

    // The caller's own conditions become one bracketed group first, so none of them (an "or" one
    // included) can widen what the rights conditions allow.
    void AddRuleFilters(TFilterBase &filter) const;
    void AddDeptUserFilters(const QString &mdSheetId, TFilters &list) const;

    // "Select Id from S_Org where (...)": the departments at or under the given ones.
    static QString DeptSubSelect(const QStringList &deptIds);

private:
    const TRuleHandler &m_rules;
};
