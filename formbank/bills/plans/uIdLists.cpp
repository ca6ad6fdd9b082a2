/*
 * Checks stored or picked ID lists and turns them into placeholders, with the IDs themselves
 * passed as parameters.
 */
#include "uIdLists.h"

#include "TMhRegError.h"
#include "uRuleHandler.h"
#include "umhInfo.h"

namespace idlists
{

QStringList ParseStoredIds(const QString &text, const QString &what)
{
    const QString trimmed = text.trimmed();
    // A lone GUID carries no quotes, so it is taken before the list parser sees it.
    if (TRuleHandler::IsGuid(trimmed))
        return {trimmed};
    return TRuleHandler::ParseIdList(trimmed, what);
}

const QStringList &RequireIds(const QStringList &ids, const QString &what)
{
    for (const QString &id : ids)
        if (!TRuleHandler::IsGuid(id))
            throw TMhRegError(904, 2, what + QStringLiteral("中的编号[") + id + QStringLiteral("]无效"));
    return ids;
}

QString BindIds(TSqlInfo &sql, const QString &prefix, const QStringList &ids)
{
    QStringList names;
    for (const QString &id : ids) {
        // Numbers by names already made: two IDs with prefix L give ":L0,:L1".
        const QString name = QStringLiteral(":%1%2").arg(prefix).arg(names.size());
        sql.GetParams()->Add(name, id);
        names << name;
    }
    return names.join(QLatin1Char(','));
}

} // namespace idlists
