#pragma once

// What the compilers take from the session of the process: corehub's dialect and page size, read on
// every compile so that a new login takes effect at once.
namespace qssession
{

// ag_DBType: 0 no database (before the session is set up), 1 MySQL, 2 the stand-alone database
// (SQLite), 3 MS SQL.
int DBType();
// ag_PgRowCount: rows per page; -1 (or any value below 1) when the setting is absent, meaning no paging.
int PgRowCount();

} // namespace qssession
