#pragma once

#include "mhExport.h"

#include <QMutex>
#include <QString>
#include <QStringList>

// An ini file in GBK bytes. Every read looks at the file as it is now and every write reaches the file at
// once, so several objects on one file (the login dialog's and corehub's) always agree. Sections and keys
// are found without letter case; a changed key keeps its line, a new key goes after the last key of its
// section and a new section to the end. Booleans are 1/0. The file is written for its owner only (0600)
// and parsed again only when it changed on disk.
class MH_EXPORT TIniFile
{
public:
    explicit TIniFile(const QString &fileName);
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const QString &FileName() const { return m_fileName; }

    // Default when the key is absent; a key with an empty value reads as empty text.
    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    // Decimal, or hexadecimal with "$" or "0x"; Default when absent, empty or not a number.
    int ReadInteger(const QString &section, const QString &ident, int def) const;
    // A number other than 0 is true.
    bool ReadBool(const QString &section, const QString &ident, bool def) const;

    // Raises TMhRegError when the file cannot be written.
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    void WriteBool(const QString &section, const QString &ident, bool value);
    // Removes the key's line; nothing when it is not there.
    void DeleteKey(const QString &section, const QString &ident);

private:
    QStringList load() const;
    void save(const QStringList &lines) const;

    const QString m_fileName;
    mutable QMutex m_mutex;
};
