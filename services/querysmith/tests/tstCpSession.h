#pragma once

// The session the compilers read: this test program defines corehub's ag_DBType and ag_PgRowCount
// itself, and as the program's own symbols they take precedence over corehub's for every library.
namespace tstsession
{

void Set(int dbType, int pgRowCount);

// Sets the session for one scope and restores the previous one.
class TScope
{
public:
    TScope(int dbType, int pgRowCount);
    ~TScope();
    TScope(const TScope &) = delete;
    TScope &operator=(const TScope &) = delete;

private:
    int m_dbType;
    int m_rows;
};

} // namespace tstsession
