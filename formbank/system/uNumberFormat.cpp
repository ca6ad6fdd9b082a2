/*
 * Applies one number format to the database columns and the XML definitions of the module sheets.
 * For each row of s_mdsheet it builds a sheet, changes the column of each matching main-table
 * field through IDbHd, and only then updates that field's attributes. The sheet is stored before
 * the next one starts, so a stop or an exception leaves earlier sheets done.
 */
#include "uNumberFormat.h"

#include "IDbHd.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "mhOpenDataSet.h"
#include "umhGlobalRoutines.h"
#include "umhNudInfo.h"

namespace
{

void store(const TMdSheet &sheet)
{
    // A refused update becomes an exception, which ends the whole run.
    if (!UpdateMdSheetFrameXml(sheet.ID, sheet.XmlDoc))
        throw TMhRegError(302, 2, QStringLiteral("模块[%1]的格式设置无法保存").arg(sheet.GetCaption()));
}

} // namespace

bool ApplyNumberFormat(IDbHd &hd, const TNumberFormat &format, const TNumberFormatHooks &hooks)
{
    TClientDataSet rows = OpenDataSet(*SessionServices()->DbExec(),
                                      QStringLiteral("select ID, DtName, Caption, FrameXml from s_mdsheet"));
    const int total = rows.RecordCount();
    int done = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TMdSheet sheet(rows.AsString(QStringLiteral("ID")), rows.AsString(QStringLiteral("DtName")),
                       rows.AsString(QStringLiteral("Caption")), rows.AsString(QStringLiteral("FrameXml")));
        for (QDomElement field = sheet.MstTbNode.firstChildElement(); !field.isNull();
             field = field.nextSiblingElement()) {
            // A missing or non-numeric DBDataType reads as 0 and so matches neither 6 nor 7.
            if (field.attribute(QStringLiteral("DBDataType")).toInt() != format.DataType)
                continue;
            if (hooks.Step)
                hooks.Step(QStringLiteral("设置[") + field.attribute(QStringLiteral("Caption")) +
                           QStringLiteral("]"));
            const TDTFieldInfoBase column(sheet.GetDtName(), format.Places, format.DataType,
                                          field.attribute(QStringLiteral("DBFieldName")));
            bool changed = false;
            // A raised TMhRegError is treated like a plain false, so both reach the same
            // continue-or-stop decision below.
            try {
                changed = hd.ModifyColumn(column);
            } catch (const TMhRegError &) {
                changed = false;
            }
            if (changed) {
                // Attributes follow the column change, so a refused column keeps its old
                // description. QDomElement is a handle to the node, so this edits the sheet
                // itself, not a copy.
                field.setAttribute(QStringLiteral("KilobitSp"), format.KilobitSp ? 1 : 0);
                if (format.DataType == 7)
                    field.setAttribute(QStringLiteral("Prefix"), format.Prefix);
                field.setAttribute(QStringLiteral("DBSize"), QString::number(format.Places));
                continue;
            }
            // Without this hook the first failure stops the run.
            if (hooks.ContinueAfterFailure && hooks.ContinueAfterFailure(column.FieldName))
                continue;
            // Fields changed earlier in this sheet already have new columns, so their attributes
            // must be stored before leaving.
            store(sheet);
            return false;
        }
        store(sheet);
        ++done;
        if (hooks.Progress)
            hooks.Progress(done, total);
    }
    return true;
}
