/*
 * Reorders, checks and stores the drop-down options of a sheet field. SaveDropDownItems validates
 * first, then changes the attribute in the sheet's XML and stores the document, and puts the
 * attribute back when storing fails or throws.
 */
#include "uOptionList.h"

#include "TMdSheet.h"
#include "TMhRegError.h"
#include "umhGlobalRoutines.h"

namespace optionlist
{

QString Join(const QStringList &options)
{
    return options.join(QLatin1Char('\n'));
}

QString UnstorableOption(const QStringList &options)
{
    for (const QString &o : options)
        if (o.contains(QLatin1Char(',')) || o.contains(QLatin1Char('\n')) || o.contains(QLatin1Char('\r')))
            return o;
    // A null text is the "all storable" answer that SaveDropDownItems tests with isNull(); an
    // offending option is never null, since it holds at least the forbidden character.
    return QString();
}

bool MoveUp(QStringList &options, int index)
{
    if (index <= 0 || index >= options.size())
        return false;
    options.swapItemsAt(index, index - 1);
    return true;
}

bool MoveDown(QStringList &options, int index)
{
    if (index < 0 || index + 1 >= options.size())
        return false;
    options.swapItemsAt(index, index + 1);
    return true;
}

bool SaveDropDownItems(TMdSheet &sheet, const QString &fieldName, const QStringList &options)
{
    QDomElement field = sheet.MstTbNode.firstChildElement(fieldName);
    // The empty name needs its own test: firstChildElement with an empty name returns the first
    // child whatever it is called.
    if (fieldName.isEmpty() || field.isNull())
        throw TMhRegError(1, 0, QStringLiteral("模块中没有字段[%1]，无法保存选项").arg(fieldName));
    const QString bad = UnstorableOption(options);
    if (!bad.isNull())
        throw TMhRegError(1, 0, QStringLiteral("选项[%1]中不能有逗号或换行").arg(bad));
    // Keeps a missing attribute apart from an empty one, so that restore can remove what was not
    // there before.
    const bool had = field.hasAttribute(QStringLiteral("DropDownItems"));
    const QString before = field.attribute(QStringLiteral("DropDownItems"));
    // The sheet in memory must not claim options that were never stored.
    const auto restore = [&] {
        if (had)
            field.setAttribute(QStringLiteral("DropDownItems"), before);
        else
            field.removeAttribute(QStringLiteral("DropDownItems"));
    };
    // QDom elements are references, so this edits the sheet's own node, not a copy.
    field.setAttribute(QStringLiteral("DropDownItems"), Join(options));
    bool stored = false;
    try {
        stored = UpdateMdSheetFrameXml(sheet.ID, sheet.XmlDoc);
    } catch (...) {
        restore();
        throw;
    }
    if (!stored)
        restore();
    return stored;
}

} // namespace optionlist
