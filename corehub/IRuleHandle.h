#pragma once

#include "mhExport.h"

#include <QByteArray>
#include <QString>
#include <memory>

// The current user's module rights, kept by business (one handler per process, held by std::shared_ptr).
// corehub fills it after every successful login; business implements it. The id lists are quoted ids
// joined by commas ('a','b'), empty when there are none.
class MH_EXPORT IRuleHandle
{
public:
    virtual ~IRuleHandle() = default;

    // Reads the rights of ag_CurrUser against ag_SysMdStrm; 1 when done.
    virtual int LoadRules() = 0;
    // The current user's module XML (the system modules pruned to the user's).
    virtual void SaveUserModules(QByteArray &stream) = 0;
    virtual void GetQueryDeptIds(QString &ids) = 0;
    virtual void GetQueryUserIds(QString &ids) = 0;
    virtual void GetQueryStorageIds(QString &ids) = 0;
    virtual void GetMgrDeptIds(QString &ids) = 0;
    // Drops the process-wide handler; the next bs_GetRuleHandler makes a new one.
    virtual void ResetInstance() = 0;
};
