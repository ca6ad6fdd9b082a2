#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

// How the client starts the designer for its logged-in user: the login name and the login type are the
// arguments, the password comes on standard input (never on the command line, where every user of the
// machine could read it).
enum class TDesignerStart { NoLogin, LoggedIn, Refused };

// Logs in when the arguments ask for it: two arguments (login name, login type 1 or 2) and the password as
// the first line of Input. Then the user needs the designer right (205, 251); without it the session is
// logged out again. Refused sets Error to what the user is told.
TDesignerStart DesignerLogin(const QStringList &arguments, QIODevice &input, QString &error);
