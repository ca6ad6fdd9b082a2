#pragma once

#include <QString>
#include <memory>

class TNudInfoBase;
class TNUDInfoList;
class TSqlInfo;

// Compiles write descriptions and runs them on the session's executor; made for one call.
class TNudHandler
{
public:
    int Post(TNudInfoBase &info) const;
    int TransactionExec(const TNUDInfoList &list) const;

private:
    // The statement of one description; null for a kind it does not know.
    static std::unique_ptr<TSqlInfo> BuildSql(TNudInfoBase &info);
    static std::unique_ptr<TSqlInfo> BuildInsertSql(TNudInfoBase &info);
    static void UndoInsertId(TNudInfoBase &info, const QString &name);
};
