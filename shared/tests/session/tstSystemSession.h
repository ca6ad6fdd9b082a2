#pragma once

// A corehub session on a new system database, as a client starts it: the stand-alone SQLite file (login
// type 1) or a MariaDB database of the server side (login type 3), logged in as the administrator.

#include "TIniFile.h"
#include "corehub.h"
#include "mdhSystemDb.h"
#include "tstPoolBackends.h"

#include <QObject>
#include <gtest/gtest.h>

namespace tstsystem
{

inline quint8 loginTypeOf(TBackend b)
{
    return b == TBackend::Sqlite ? 1 : 3;
}

// Call with ASSERT_NO_FATAL_FAILURE. Skips when MariaDB is asked for and not running.
inline void startSession(TBackend b, QObject *window)
{
    TConnectionTemplate t;
    MHTEST_BACKEND_TEMPLATE(b, t);
    {
        const std::shared_ptr<IReservoir> pool = newPool(t, dbTypeOf(b));
        ASSERT_NE(pool, nullptr);
        mdh_EnsureSystemDB(pool, QString());
    }
    if (b == TBackend::Maria) {
        TIniFile ini(mhhome::homePath("mhSvc.ini"));
        ini.WriteString("DataBase", "DbHost", t.DataSource);
        ini.WriteInteger("DataBase", "DbPort", t.Port);
        ini.WriteString("DataBase", "DbUser", t.UserID);
        ini.WriteString("DataBase", "DbPassword", t.Password);
        ini.WriteString("DataBase", "DbName", t.DefaultDatabase);
    }
    ag_InitGlobal(window, loginTypeOf(b), 0);
    ASSERT_TRUE(ag_Login("Admin", ""));
}

} // namespace tstsystem
