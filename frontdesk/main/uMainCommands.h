#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class TRcFilter;
class TUserInfo;

// The tables "清空数据库" empties, in order: the business records; users, organisations, module sheets,
// settings and the desk stay.
const QStringList &ClearedTables();

// Empties those tables in one transaction. Only the administrator may; anyone else gets TMhRegError and
// nothing changes. A failed transaction raises with the database's reason.
void ClearDatabase();

// Starts the designer (blueprint in the program folder) logged in as User: the login name and the login
// type are its arguments, the password goes to its standard input, never onto its command line, where
// every user of the machine could read it. Raises when the program cannot be started.
void StartDesigner(const TUserInfo &user);

// The module an incoming call's notice opens ("联系人" 21, "潜在客户" 22, otherwise 23) and the filter of
// its records on the caller's number: contacts by TelWork, TelHome, Mobel of s_linkman, customers by
// TelWork1, TelWork2, Fax of s_customer.
int CallerModuleId(const QString &callerType);
std::unique_ptr<TRcFilter> CallerFilter(int mdId, const QString &mdSheetId, const QString &rcIdentifier,
                                        const QString &number);

// The message-history jump: the records of s_msg_system of one user.
std::unique_ptr<TRcFilter> MessageUserFilter(const QString &mdSheetId, const QString &userId);
