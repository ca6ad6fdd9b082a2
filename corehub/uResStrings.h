#pragma once

#include <QString>

// corehub's string resources: captions, session and login messages by number. Empty for a number
// corehub does not have.
QString CorehubResString(int code);

// The text a login shows for a coded error: corehub's resource of the code, else the error's own text.
QString LoginErrorText(int code, const QString &message);

// Numbers used by corehub itself.
enum TCorehubRes : int {
    resCaptionStandalone = 10001,
    resCaptionServer = 10002,
    resSessionEnded = 11003,
    resEmptyDatabase = 11120,
};
