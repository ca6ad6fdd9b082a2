#pragma once

#include "mhExport.h"

#include <QString>

// The stored form of s_user.Pwd, shared by the login, the password change and the user administration: a
// salted one-way hash (libsodium crypto_pwhash_str). The same password gives a new text every time, so a
// typed password is checked against a stored form, never two stored forms against each other.
MH_EXPORT QString PwdStoredForm(const QString &pwd);

// True when Pwd is the password of the stored form. An empty stored form stands for the empty password
// (a user made without one); any other text that is not such a hash never matches.
MH_EXPORT bool PwdMatches(const QString &pwd, const QString &stored);
