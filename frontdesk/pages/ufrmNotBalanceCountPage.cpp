/*
 * Loads the list through a filter built afresh on each InitData call, with both conditions joined
 * by And.
 */
#include "ufrmNotBalanceCountPage.h"

#include "TMdSheet.h"
#include "uPageRegistry.h"
#include "umhFilter.h"

namespace
{

TPageRegistration<TFrmNotBalanceCountPage> registration(QStringLiteral("TFrmNotBalanceCountPage"));

} // namespace

void TFrmNotBalanceCountPage::InitData()
{
    TRcFilter open(MdSheetID, MdSheet->GetRcIdentifier(), TableName, -1, Query->RuleFlag());
    open.Filters().AddNumItem(QStringLiteral("NotBalanceCount"), FilterOp::NumNotEqual, 0, FilterRel::And);
    open.Filters().AddStrItem(QStringLiteral("AuditState"), FilterOp::StrEqual, QStringLiteral("审核通过"),
                              FilterRel::And);
    // The qualified call runs the base version without virtual dispatch; open lives only until
    // InitData returns.
    TfrmRcPage::ApplyFilter(&open);
}
