#pragma once

#include "ICpHandler.h"

#include <memory>

class TFilterBase;
class TNudInfoBase;
class TRcGroupFilter;
class TSqlInfo;

// The compilers: each turns one description into a new statement in the session's dialect and writes
// into the description as its builders do (aliases, captions).
class TCompileBase
{
public:
    // Picks the dialect; raises "没有对应的Sql编译器" when the session has none.
    TCompileBase();
    virtual ~TCompileBase() = default;

protected:
    std::shared_ptr<ICpHandler> m_handler;
};

// The paged select.
class TselectCp : public TCompileBase
{
public:
    std::unique_ptr<TSqlInfo> Compile(TFilterBase &filter);
};

// Record counts per value of the group fields.
class TRcGroupCP : public TCompileBase
{
public:
    std::unique_ptr<TSqlInfo> Compile(TRcGroupFilter &filter);
};

// Count, sum, min, max and average over the filtered records.
class TAggregateCp : public TCompileBase
{
public:
    std::unique_ptr<TSqlInfo> Compile(TFilterBase &filter);
};

class TInsertCp : public TCompileBase
{
public:
    std::unique_ptr<TSqlInfo> Compile(TNudInfoBase &description);
};

// Insert, or update the row holding the same key values.
class TUpsertCp : public TCompileBase
{
public:
    std::unique_ptr<TSqlInfo> Compile(TNudInfoBase &description);
};

class TUpdateCp : public TCompileBase
{
public:
    std::unique_ptr<TSqlInfo> Compile(TNudInfoBase &description);
};

class TDeleteCp : public TCompileBase
{
public:
    std::unique_ptr<TSqlInfo> Compile(TNudInfoBase &description);
};
