#pragma once

// Exported entry points of libformbank, loaded by name ("formbank.dll"). Each takes the caller's window
// first: it owns the dialog, which is shown modally; true means the user confirmed and the work was done.

#include "mhExport.h"
#include "mhRecordEditProcs.h"

#include <QString>

class QDomDocument;
class QObject;
class TFilters;
class TMdSheet;
class TParameList;
class TmhGridView;
class QWidget;

// Edits the drop-down options of a main-table field of a sheet and stores them with the sheet (needs
// right 253 of module 205); true when they were stored.
MH_EXTERN_C bool Pfrm_SmDrogOption(QObject *host, const QString &mdSheetId, const QString &fieldName);
// Picks warehouses the current user may query: one (bare id and name) or several ('a','b' and [A],[B]).
MH_EXTERN_C bool Pfrm_SmSelStorage(QObject *host, QString &ids, QString &names, quint8 multiSelect);
// Picks an area, a province and a city; the three names on OK, untouched otherwise.
MH_EXTERN_C bool Pfrm_SmSelAreaInfo(QObject *host, QString &area, QString &province, QString &city);

// The connection options of the client ini for login type Kind; true on OK.
MH_EXTERN_C bool Pfrm_SmAppOption(QObject *host, quint8 kind);
using TPfrmSmAppOptionProc = decltype(&Pfrm_SmAppOption);

// Pickers of records, departments and users (types in mhRecordEditProcs.h). Ids are one bare id, or several
// as 'a','b'; values are ','-joined, a value holding a comma in double quotes (SplitListValues). Ids are left
// as they were on cancel, Values are cleared at entry by the two tree pickers.
// Records of a sheet the current user may see, within the caller's conditions; ReturnFieldName '' gives
// the sheet's key field.
MH_EXTERN_C bool Pfrm_SmSelRltRc(QObject *host, const QString &mdSheetId, const QString &returnFieldName,
                                 QString &ids, QString &values, quint8 multiSelect, const TFilters *filters);
// Departments within the current user's query scope; Ids in are the preselection. Values: the
// ValueFieldName column, or the names ([A],[B] for several) when none is named.
MH_EXTERN_C bool Pfrm_SmSelDep(QObject *host, QString &ids, QString &values, quint8 multiSelect,
                               const QString &valueFieldName);
// Users the current user may query, listed by department; Values: the ValueFieldName column ("Name" when
// empty). "选择空值" confirms with both texts empty. Option is not used.
MH_EXTERN_C bool Pfrm_SmSelDepUser(QObject *host, QString &ids, QString &values, quint8 multiSelect,
                                   quint8 option, const QString &valueFieldName);
// Moves a stored record of the sheet to another owner, with its history; true when the change was stored.
MH_EXTERN_C bool pfrm_SmUsChange(QObject *host, const QString &mdSheetId, const QString &recordId);
using TPfrmSmUsChangeProc = decltype(&pfrm_SmUsChange);

// The department picker: Ids in and out (one bare id, or an id list 'a','b' when multiSelect), Values out
// (a name, or [A],[B]); true on OK.
using TPfrmSmSelDepProc = bool (*)(QObject *owner, QString &ids, QString &values, quint8 multiSelect,
                                   const QString &valueFieldName);

// The right-group editor for that group (blank: a new group); true when it was saved.
MH_EXTERN_C bool Pfrm_SmEdOpRule(QObject *host, const QString &groupId);
using TPfrmSmEdOpRuleProc = decltype(&Pfrm_SmEdOpRule);

// The remark of an audit step: set only on OK.
MH_EXTERN_C void Pfrm_SmAuditRemark(QString &remark, QWidget *host, quint8 action);
using TPfrmSmAuditRemarkProc = decltype(&Pfrm_SmAuditRemark);

// The current user's password change.
MH_EXTERN_C void Pfrm_ChangePwe(QWidget *host);
using TPfrmChangePweProc = decltype(&Pfrm_ChangePwe);

// Adds a column of the sheet's table to the sheet as a field; true on OK.
MH_EXTERN_C bool Pfrm_SmNewMstFieldByDB(QWidget *host, TMdSheet &sheet);
using TPfrmSmNewMstFieldByDBProc = decltype(&Pfrm_SmNewMstFieldByDB);

class TParameList;
// Opens the record editor of the sheet (the class its edit layout names in EdClassName, TfrmCustomEdBase
// when none) on the record, or on a new one for an empty id, with the initial values (nullptr for none);
// true when a save happened, so the caller rereads its row or list.
MH_EXTERN_C bool Pfrm_SmModifyFrm(QObject *host, const QString &mdSheetId, const QString &recordId,
                                  const TParameList *initValues);
using TPfrmSmModifyFrmProc = decltype(&Pfrm_SmModifyFrm);

// The hidden window that takes the host's look-and-feel message (1127); the host keeps it, and the library
// loaded, while its main window lives.
MH_EXTERN_C QObject *Pfrm_SwDllFrmLookStely(QObject *host);
using TPfrmSwDllFrmLookStelyProc = decltype(&Pfrm_SwDllFrmLookStely);

// The system options ("系统选项"): the SysOption and CustomerOption settings, the sheets' automatic audit
// and the client's close choice; true on OK.
MH_EXTERN_C bool Pfrm_SmSysOption(QObject *host);
using TPfrmSmSysOptionProc = decltype(&Pfrm_SmSysOption);
// The global number format of currency and decimal fields ("信息格式设置"); closed with its window, so false.
MH_EXTERN_C bool Pfrm_SmSysCondition(QObject *host);
using TPfrmSmSysConditionProc = decltype(&Pfrm_SmSysCondition);

// Uploads files as documents of the document sheet into a folder, with an access level, linked to a record
// of another sheet when both ids are given; true when at least one document was stored.
MH_EXTERN_C bool Pfrm_SmPutDoc(QWidget *host, const TMdSheet &docSheet, const QString &rltMdSheetId,
                               const QString &rltRcId, const QString &dirId, const QString &dirCaption,
                               int rcRule);
using TPfrmSmPutDocProc = decltype(&Pfrm_SmPutDoc);

// Picks a stored document; DocId is cleared first and set on OK.
MH_EXTERN_C bool Pfrm_SmSelDoc(QString &docId, QWidget *host);
using TPfrmSmSelDocProc = decltype(&Pfrm_SmSelDoc);

// The current user's choice and order of the child pages of a sheet (Setting: his stored choice, null for
// none); true when it was stored.
MH_EXTERN_C bool Pfrm_SwSetCustomChildPgFrm(QWidget *host, const TMdSheet &sheet,
                                            const QDomDocument &setting);
using TPfrmSwSetCustomChildPgFrmProc = decltype(&Pfrm_SwSetCustomChildPgFrm);

// "列表字段设置" for a record page's grid: the fields the sheet's layout offers, the user's own order, widths
// and totals; stores them as the user's column format and gives true on OK.
MH_EXTERN_C bool Pfrm_SwSetCustomGridColFrm(QObject *host, TmhGridView *view, TMdSheet &sheet,
                                            const QDomDocument &sheetLayout, const QDomDocument &userLayout);
using TPfrmSwSetCustomGridColFrmProc = decltype(&Pfrm_SwSetCustomGridColFrm);

class TClientDataSet;
class TRcFilter;
// The list tools of a record page, each with the page's sheet, grid, list dataset and the filter of what
// the list shows. "导出": the selected rows, the page or every record into a spreadsheet file; true when a
// file was written.
MH_EXTERN_C bool Pfrm_SmExportRc(QObject *host, const TMdSheet &sheet, TmhGridView *view,
                                 const TClientDataSet &dataSet, const TRcFilter &filter);
using TPfrmSmExportRcProc = decltype(&Pfrm_SmExportRc);
// "批量修改": one field of the selected records; true when the user left after a change.
MH_EXTERN_C bool Pfrm_SmEditCountsRc(QObject *host, const TMdSheet &sheet, TmhGridView *view,
                                     const TClientDataSet &dataSet, const TRcFilter &filter);
using TPfrmSmEditCountsRcProc = decltype(&Pfrm_SmEditCountsRc);
// The mail-address export and the list printing, which the library does not provide yet: callers reach
// them by name and get the loader's error while they are missing.
using TPfrmSmExportMailAddsProc = bool (*)(QObject *host, const TMdSheet &sheet, TmhGridView *view,
                                           const TClientDataSet &dataSet, const TRcFilter &filter);
using TPfrmSmPrintRcListProc = bool (*)(QObject *host, const TMdSheet &sheet, const TClientDataSet &dataSet,
                                        const TRcFilter &filter, TmhGridView *view);
// The callback of the two search editors: runs Filter on the calling record list (the first argument is
// not used); the editor keeps the filter.
using TSearchCallback = void (*)(quint16 unused, TRcFilter *filter);
// "新增查询": a new saved search (blank id) or the stored one; Callback runs it meanwhile. True when it was
// saved.
MH_EXTERN_C bool Pfrm_SmAdvSearch(QObject *host, const QString &mdSheetId, TSearchCallback callback,
                                  const QString &searchId);
using TPfrmSmAdvSearchProc = decltype(&Pfrm_SmAdvSearch);
// "分类查询": a new saved classification (blank id) or the stored one; Rule 1 counts under the user's
// record rights. True when it was saved.
MH_EXTERN_C bool Pfrm_SmSortSearch(QObject *host, const QString &mdSheetId, TSearchCallback callback,
                                   const QString &sortId, quint8 rule);
using TPfrmSmSortSearchProc = decltype(&Pfrm_SmSortSearch);
