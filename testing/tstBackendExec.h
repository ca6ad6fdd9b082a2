#pragma once

// A database test's pool and executor on one of the two engines, opened as a session opens them.

#include "tablegate.h"
#include "tstPoolBackends.h"

// Fills pool and exec for the backend; skips (or fails under CI) when MariaDB is not running.
#define MHTEST_BACKEND_EXEC(backend, pool, exec)                                                             \
    do {                                                                                                     \
        TConnectionTemplate tmpl_;                                                                           \
        MHTEST_BACKEND_TEMPLATE(backend, tmpl_);                                                             \
        (pool) = newPool(tmpl_, dbTypeOf(backend));                                                          \
        ASSERT_TRUE(pool);                                                                                   \
        dh_GetLocalDBExec((exec), (pool));                                                                   \
        ASSERT_TRUE(exec);                                                                                   \
    } while (0)
