#pragma once

#include <QVariant>
#include <memory>

class TRcFilter;
class TRcGroupFilter;
class TSqlInfo;

// Compiles record queries and runs them on the session's executor; made for one call.
class TQueryHd
{
public:
    void GetCDSData(QVariant &data, TRcFilter &filter) const;
    void GetRcGroupCDSData(QVariant &data, TRcGroupFilter &filter) const;
    void GetRcAggData(QVariant &data, TRcFilter &filter) const;
    std::unique_ptr<TSqlInfo> GetSqlInfoByRcFilter(TRcFilter &filter) const;

private:
    static void Open(const TSqlInfo &statement, QVariant &data);
};
