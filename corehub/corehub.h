#pragma once

#include "IAppCache.h"
#include "IDBExec.h"
#include "IReservoir.h"
#include "TIniFile.h"
#include "TUserInfo.h"
#include "TmhMailBatchSend.h"
#include "mhExport.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <functional>
#include <memory>

class QObject;

// corehub's exports: everything acts on the process's one global object. Before ag_InitGlobal the readers
// give empty values; once a failed keep-alive has ended the session, whatever needs it raises 11003.

// Start-up. MainHwnd is the application window: the receiver of the session-end message (1126, 11003)
// and the owner of login messages.
MH_EXTERN_C void ag_InitGlobal(QObject *mainHwnd, quint8 loginType, quint8 flag);
// A question the start-up needs answered (an empty stand-alone database: build a new one?). The program
// asks its user and gives true for yes; corehub never shows a box itself. Without an asker the answer is
// no, and ag_InitGlobal raises the coded error resEmptyDatabase (11120).
using TStartAsker = std::function<bool(const QString &question)>;
MH_EXTERN_C void ag_SetStartAsker(const TStartAsker &asker);
MH_EXTERN_C void ag_CreateIniFile(quint8 loginType);
MH_EXTERN_C void ag_InitAppDefIni();
MH_EXTERN_C void ag_CheckAppIni();
MH_EXTERN_C TIniFile *ag_AppIni();
MH_EXTERN_C void ag_AppPath(QString &path);
MH_EXTERN_C void ag_AppCaption(QString &caption);
MH_EXTERN_C int ag_LookAndFeel();
MH_EXTERN_C void ag_SetLookAndFeel(quint8 kind);
MH_EXTERN_C int ag_PgRowCount();
MH_EXTERN_C QObject *ag_Main_hwnd();

// Database.
MH_EXTERN_C void ag_DbExec(std::shared_ptr<IDBExec> &exec);
MH_EXTERN_C void ag_GetPool(std::shared_ptr<IReservoir> &pool);
MH_EXTERN_C void ag_CreateReservoir(std::shared_ptr<IReservoir> &pool, quint8 loginType);
MH_EXTERN_C int ag_DBType();
MH_EXTERN_C int ag_LoginType();
// A new access object over the process's one cache of sheets, layouts, options and lookup lists.
MH_EXTERN_C void ag_AppCache(std::shared_ptr<IAppCache> &cache);

// Login and the current user. False for a wrong name or password of a local login; a refusal with a
// code (the server's 11105, rights that cannot be read) raises TMhRegError with the text to show, which
// the program shows: no library opens a box of its own.
MH_EXTERN_C bool ag_Login(const QString &loginName, const QString &pwd);
MH_EXTERN_C int ag_Logout(const QString &key);
MH_EXTERN_C int ag_ChangePwe(const QString &oldPwd, const QString &newPwd);
MH_EXTERN_C int ag_SvcIdalLogin(const QString &loginName, const QString &pwd, TUserInfo &user);
MH_EXTERN_C int ag_SvcIdalChangePwe(const QString &oldPwd, const QString &newPwd, const QString &userId);
MH_EXTERN_C TUserInfo *ag_CurrUser();
MH_EXTERN_C const QByteArray *ag_CurrUsMdStrm();
MH_EXTERN_C const QByteArray *ag_SysMdStrm();
MH_EXTERN_C void ag_GetModuleXmlNd(QDomElement &node, const QString &mdSheetId);
MH_EXTERN_C void ag_CurrUsQueryDepIds(QString &ids);
MH_EXTERN_C void ag_CurrUsMgrDepIds(QString &ids);
MH_EXTERN_C void ag_CurrUsQueryStorageIds(QString &ids);
MH_EXTERN_C void ag_CurrUsQueryUserIds(QString &ids);

// The notice popup (root "UdpMsg") at the bottom right of the screen; it frees itself when closed. Owner
// receives the jump to a caller's record.
MH_EXTERN_C void ag_ShowMsgunt(const QDomDocument &msg, QObject *owner);

// Mail tasks: the running sender of a task (made when missing; raises 601-603) and the list of them.
MH_EXTERN_C void ag_GetSendMailUtil(std::shared_ptr<TmhMailBatchSend> &sender, const QString &mailTaskId);
MH_EXTERN_C TMailSenderList *ag_GetSendMailList();

// Looked up by name ("corehub.dll").
using TAgCreateIniFileProc = decltype(&ag_CreateIniFile);
using TAgChangePweProc = decltype(&ag_ChangePwe);
