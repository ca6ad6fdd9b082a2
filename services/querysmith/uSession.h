#pragma once

// What the compilers take from the session of the process: its dialect and page size, read on every
// compile so that a new login takes effect at once.
namespace qssession
{

// The dialect: 0 no database (also before a session is registered), 1 MySQL, 2 the stand-alone database
// (SQLite), 3 MS SQL.
int DBType();
// Rows per page; -1 (or any value below 1) when the setting is absent, meaning no paging.
int PgRowCount();

} // namespace qssession
