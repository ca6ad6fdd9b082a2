/*
 * Gives the tests fixed IDs to put into SQL and session lookups, so that a test and the helpers it
 * calls mean the same sheet or row. The values are plain text in one form, braces and upper case,
 * and have to stay so wherever they are compared as text. TSessionOverlay, for one, looks up the
 * upper-cased sheet ID in its Modules set, which these constants match as they stand. Being
 * inline, each constant is a single object shared by every source file that includes the header.
 */
#pragma once

// The IDs a new system database is built with, named once for every test: the built-in module sheets, the
// record kinds of the customer sheets and the built-in rows.

#include <QString>

namespace tstsheets
{

// Records.
inline const QString Customers = QStringLiteral("{7D7ED0F7-4059-457E-A45C-5172EC78803A}");
// Prospects and customers have separate sheet IDs here and separate record kinds below. A sheet ID
// is not interchangeable with a kind: Prospects and ProspectKind are different values.
inline const QString Prospects = QStringLiteral("{FAD55BC9-49FB-4B4C-9201-073474CE496E}");
inline const QString Linkmen = QStringLiteral("{FE1677D6-A668-4F56-AB60-AD942DB09CC2}");
inline const QString Activities = QStringLiteral("{9A65B0D9-B5B9-420D-9945-A4B6AC108E19}");
inline const QString Services = QStringLiteral("{F955138F-687C-4A27-8C8A-4E7D979ECD36}");
inline const QString Forecasts = QStringLiteral("{98C95746-3BA5-4379-B22F-E7760AD78D31}");
inline const QString Suppliers = QStringLiteral("{A0D36C9D-21A8-4A5E-9B8B-5B9FD993D52E}");
inline const QString Goods = QStringLiteral("{AD1F5C86-8E73-407B-8443-D94E5358B309}");
inline const QString Storages = QStringLiteral("{DE530E00-6E54-46F1-A062-4B546636A2BD}");
inline const QString Documents = QStringLiteral("{4F31968C-91D9-481A-9E2F-CD7A32D25F5B}");
inline const QString News = QStringLiteral("{B64B5272-7A8C-499F-B6FB-68FDF1ED358E}");
inline const QString OrgUsers = QStringLiteral("{1ECADF42-296F-4C70-BE40-E1DFD858B496}");

// Bills, plans and their lines.
inline const QString Quotation = QStringLiteral("{B2C20259-A2B4-4C13-A670-ABA8539D0792}");
// A bill and its lines are two sheets with unrelated IDs, so neither can be derived from the
// other.
inline const QString QuotationLines = QStringLiteral("{45C5DDC4-752B-44A8-86AD-2FCA0F926DF5}");
inline const QString SalesOrder = QStringLiteral("{66F9EE7D-2296-48A4-A0D9-8733DF742D8B}");
inline const QString SalesOrderLines = QStringLiteral("{BADE40B5-4855-4460-A7FA-6B12331CE59B}");
inline const QString PurchaseLines = QStringLiteral("{CC54FD4F-888F-478C-A993-634D24D6AB1F}");
inline const QString InStorage = QStringLiteral("{F1E0E472-2B2B-4AD9-A74A-5B6DB75DF9DB}");
inline const QString InStorageLines = QStringLiteral("{D750303D-DB79-4DED-AA54-E7BF072FDE32}");
inline const QString OutStorage = QStringLiteral("{932C3B02-2202-464B-8713-3988DE6940D4}");
inline const QString OutStorageLines = QStringLiteral("{0707C145-C494-4848-846A-DF0CED7B70EB}");
inline const QString Transfer = QStringLiteral("{FB11C9BA-564B-4186-A7D7-354DCBA3048C}");
inline const QString OtherIn = QStringLiteral("{3A6FCF1A-D37B-4B14-B538-E1F2FF7F039E}");
inline const QString OtherOut = QStringLiteral("{6B62291B-BD5F-4982-B6AB-A2B0C469398C}");
inline const QString GatheringSheet = QStringLiteral("{AF761418-DFDB-4B1C-8823-12EA8F59499A}");
inline const QString PaymentSheet = QStringLiteral("{2321B941-B13B-4C1E-B28A-81B7C810B9BA}");
inline const QString ImGatheringSheet = QStringLiteral("{715A5879-EEE9-4FA5-A06E-D160FB80361B}");
inline const QString ImPaymentSheet = QStringLiteral("{60141E3D-1B3E-45C0-B115-49715CA89EFB}");
inline const QString GatheringPlans = QStringLiteral("{572B4CA6-95E5-46E4-B3C0-37385D756F61}");
inline const QString SellPlans = QStringLiteral("{A28D9798-3971-4547-8208-558F9533A184}");
inline const QString Charges = QStringLiteral("{61254BE3-0F65-4019-BCBD-64A07CEEA330}");

// The record kinds (RcIdentifier) of customers and prospects on s_customer.
inline const QString CustomerKind = QStringLiteral("{A225ADB2-162D-46A7-892C-BF87BF061B25}");
// The value that sets prospects apart from customers, as both are kept in s_customer; a query on
// that table without the kind takes in both.
inline const QString ProspectKind = QStringLiteral("{69E9713E-863D-420E-84CA-6E321162C370}");

// Built-in rows: the administrator, the top department, the main storage, the default right group.
inline const QString AdminId = QStringLiteral("{A752BE23-913F-4806-A496-F8CA3D5D8AEE}");
// loginAsClerk hangs its new department under this row: ParentID is this ID, and ParentNo is the
// path of IDs from here down, each followed by a comma, as in "TopOrg,newID,".
inline const QString TopOrg = QStringLiteral("{54A70B24-FEB2-4BDA-BB19-62D30D7634D4}");
inline const QString MainStore = QStringLiteral("{35AD2E17-6976-4882-9768-FD580881DF00}");
inline const QString DefaultGroup = QStringLiteral("{1A086794-72EF-4131-A574-0111FEB12A5F}");

} // namespace tstsheets
