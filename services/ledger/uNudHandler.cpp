#include "uNudHandler.h"

#include "querysmith.h"
#include "uLedgerSession.h"
#include "umhInfo.h"
#include "umhNudInfo.h"

#include <QUuid>
#include <utility>
#include <vector>

namespace
{

bool knownKind(const TNudInfoBase &info)
{
    return info.NudType() <= 3 || dynamic_cast<const TSqlNudInfo *>(&info);
}

} // namespace

std::unique_ptr<TSqlInfo> TNudHandler::BuildInsertSql(TNudInfoBase &info)
{
    const auto compile = info.NudType() == 3 ? &sc_UpsertCp : &sc_InsertCp;
    QString id = info.GetName();
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    // Raises 305 "[ID]" when the values already name the column; Name is written only once the ID is in.
    info.InsertValues().Insert(0, QStringLiteral("ID"), 0, id);
    const QString before = info.GetName();
    info.SetName(id);
    try {
        return compile(info);
    } catch (...) {
        UndoInsertId(info, before);
        throw;
    }
}

// A description that was not compiled is as its caller made it, so a retry shows the real error again.
void TNudHandler::UndoInsertId(TNudInfoBase &info, const QString &name)
{
    info.InsertValues().Delete(0);
    info.SetName(name);
}

std::unique_ptr<TSqlInfo> TNudHandler::BuildSql(TNudInfoBase &info)
{
    switch (info.NudType()) {
    case 0:
    case 3:
        return BuildInsertSql(info);
    case 1:
        return sc_UpdateCp(info);
    case 2:
        return sc_DeleteCp(info);
    case 4:
        if (const auto *own = dynamic_cast<const TSqlNudInfo *>(&info)) {
            auto statement = std::make_unique<TSqlInfo>(own->Statement().GetSql());
            statement->GetParams()->Assign(*own->Statement().GetParams());
            return statement;
        }
        return nullptr;
    default:
        return nullptr;
    }
}

int TNudHandler::Post(TNudInfoBase &info) const
{
    const std::unique_ptr<TSqlInfo> statement = BuildSql(info);
    if (!statement) {
        qCWarning(lcLedger) << "write of unknown kind" << info.NudType() << "on" << info.TableName()
                            << "not run";
        return -1;
    }
    return ledgersession::Exec()->ExecSql(*statement);
}

int TNudHandler::TransactionExec(const TNUDInfoList &list) const
{
    // Refused as a whole before anything is compiled: running the rest would commit a part of the list.
    for (int i = 0; i < list.Count(); ++i) {
        if (!knownKind(*list.GetItem(i))) {
            qCWarning(lcLedger) << "transaction refused: write" << i + 1 << "is of unknown kind"
                                << list.GetItem(i)->NudType();
            return 0;
        }
    }
    TSqlInfoList statements;
    std::vector<std::pair<TNudInfoBase *, QString>> inserts; // compiled so far, with their Name before
    try {
        for (int i = 0; i < list.Count(); ++i) {
            TNudInfoBase &info = *list.GetItem(i);
            const QString name = info.GetName();
            std::unique_ptr<TSqlInfo> statement = BuildSql(info);
            statement->SetMinRowsAffected(info.MinRowsAffected());
            statements.Add(statement.release());
            if (info.NudType() == 0 || info.NudType() == 3)
                inserts.emplace_back(&info, name);
        }
    } catch (...) {
        for (const auto &[info, name] : inserts)
            UndoInsertId(*info, name);
        throw;
    }
    return ledgersession::Exec()->ExecTransaction(statements);
}
