#pragma once

#include "mhExport.h"

#include <QString>

// SMTP account passwords are stored sealed (libsodium secretbox) and opened when mail goes out. The key
// belongs to the database's keeper: the application home of a stand-alone client or of the application
// server, in the file "mailsvc.key" readable by its owner only. A network client has the server seal and
// open for it, so every client of one database opens what any of them sealed; the key never leaves the
// server.

// The stored form of a password.
MH_EXPORT QString SealMailSecret(const QString &pwd);
// The password of a stored form; empty for empty. Raises TMhRegError 603 when it was sealed with another
// key. A network client also tries the key of its own home, which sealed before its server did; when that
// opens it, Resealed (when given) receives the form sealed by the server, for the caller to store.
MH_EXPORT QString OpenMailSecret(const QString &stored, QString *resealed = nullptr);
// The password of an account of s_mailsvc; a form only this workstation could open is stored again in the
// one every client opens.
MH_EXPORT QString OpenMailSvcPwd(const QString &svcId, const QString &stored);

// The same with the key of this application home, whatever the session: what the application server
// answers its clients with.
MH_EXPORT QString SealHomeMailSecret(const QString &pwd);
MH_EXPORT QString OpenHomeMailSecret(const QString &stored);
