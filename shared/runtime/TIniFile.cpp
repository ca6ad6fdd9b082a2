/*
 * Reads and writes settings as lines of text, leaving comments, blank lines and order in place.
 * Each read or write goes through load, which takes the lines from a process-wide cache or parses
 * the file again when its time stamp or size differs. Changes edit that list of lines and pass it
 * to save, which replaces the whole file and refreshes the cache. m_mutex covers one object's
 * operation, parsedMutex the shared cache.
 */
#include "TIniFile.h"

#include "TMhRegError.h"
#include "mhGbk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <optional>

namespace
{

// The name of a "[Section]" line; nothing for other lines.
std::optional<QString> sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    const int close = t.indexOf(QLatin1Char(']'));
    if (!t.startsWith(QLatin1Char('[')) || close < 0)
        return std::nullopt;
    // Text after the bracket is ignored: "[ Net ] x" gives "Net".
    return t.mid(1, close - 1).trimmed();
}

// Splits at the first "=", so "url=a=b" gives the key "url" and the value "a=b". Lines starting
// with ";" and lines without "=" are no keys.
bool keyOf(const QString &line, QString &key, QString &value)
{
    const QString t = line.trimmed();
    const int eq = t.indexOf(QLatin1Char('='));
    if (t.startsWith(QLatin1Char(';')) || eq < 0)
        return false;
    key = t.left(eq).trimmed();
    value = t.mid(eq + 1).trimmed();
    return true;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The lines of each file as last parsed, shared by every object on that file in the process. A file is
// parsed again only when its size or modification time changed, so reading many keys of a large file
// does not decode it for each one, and a change by another program is still seen.
struct TParsed {
    QDateTime Modified;
    qint64 Size = -1;
    QStringList Lines;
};

QMutex parsedMutex;
QHash<QString, TParsed> parsedFiles;

// False for a file that does not exist; load then returns no lines and nothing is cached.
bool stampOf(const QString &fileName, QDateTime &modified, qint64 &size)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return false;
    modified = info.lastModified();
    size = info.size();
    return true;
}

QStringList parse(const QByteArray &bytes)
{
    const QString text = mhgbk::decode(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    // The piece after the final line end is no line. Kept, it would make the file one blank line
    // longer with every save.
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

void remember(const QString &fileName, const QStringList &lines)
{
    TParsed parsed;
    // Called by save after the commit, so the stamp is that of the new file and the next load can
    // use the cached lines.
    if (!stampOf(fileName, parsed.Modified, parsed.Size))
        return;
    parsed.Lines = lines;
    QMutexLocker lock(&parsedMutex);
    // The absolute path is the key, so a relative and a full name of one file share an entry; load
    // must build its key the same way.
    parsedFiles.insert(QFileInfo(fileName).absoluteFilePath(), parsed);
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName)
{
}

QStringList TIniFile::load() const
{
    QDateTime modified;
    qint64 size = -1;
    if (!stampOf(m_fileName, modified, size))
        return {};
    const QString key = QFileInfo(m_fileName).absoluteFilePath();
    {
        // The lock ends with this block: remember takes the same mutex further down, and holding
        // it until then would deadlock.
        QMutexLocker lock(&parsedMutex);
        const auto it = parsedFiles.constFind(key);
        if (it != parsedFiles.constEnd() && it->Modified == modified && it->Size == size)
            return it->Lines;
    }
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = parse(f.readAll());
    remember(m_fileName, lines);
    return lines;
}

// QSaveFile writes to a temporary file and replaces the real one only in commit, so a failure
// raises the error and leaves the old settings in place.
void TIniFile::save(const QStringList &lines) const
{
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    QSaveFile f(m_fileName);
    // Settings hold server addresses, accounts and passwords: only the owner reads them.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        f.write(mhgbk::encode(lines.join(QStringLiteral("\r\n")) + "\r\n")) < 0 || !f.commit())
        throw TMhRegError(1, 2, QStringLiteral("配置文件无法写入[%1]").arg(m_fileName));
    remember(m_fileName, lines);
}

// The first matching key wins. A key that is present with an empty value returns the empty text,
// not def.
QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &def) const
{
    QMutexLocker lock(&m_mutex);
    bool inSection = false;
    for (const QString &line : load()) {
        if (const std::optional<QString> name = sectionOf(line)) {
            // Only the first section of that name counts.
            if (inSection)
                break;
            inSection = sameName(*name, section);
            continue;
        }
        QString key, value;
        if (inSection && keyOf(line, key, value) && sameName(key, ident))
            return value;
    }
    return def;
}

int TIniFile::ReadInteger(const QString &section, const QString &ident, int def) const
{
    // The empty default does not parse as a number, so a missing key ends up at def. "$1F" and
    // "0x1F" both give 31; "12a" gives def.
    const QString text = ReadString(section, ident, QString());
    bool ok = false;
    int value = 0;
    if (text.startsWith(QLatin1Char('$')))
        value = text.mid(1).toInt(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : def;
}

// Any number but 0 is true. The words "true" and "false" are not numbers and give def.
bool TIniFile::ReadBool(const QString &section, const QString &ident, bool def) const
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    // A value stays on its own line, whatever was typed into it.
    QString text = value;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));

    // Held from load to save, so two threads writing through this object cannot overwrite each
    // other's change.
    QMutexLocker lock(&m_mutex);
    QStringList lines = load();
    int header = -1;
    // The place just after the section's last line that is not blank. For "[A]", "x=1", "", "[B]"
    // it ends at 2, so a new key goes before the blank line and stays in A.
    int insertAt = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (const std::optional<QString> name = sectionOf(lines[i])) {
            if (header >= 0)
                break;
            if (sameName(*name, section)) {
                header = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (header < 0)
            continue;
        QString key, old;
        if (keyOf(lines[i], key, old) && sameName(key, ident)) {
            // Keeps the key as spelled in the file, but drops spaces around "=".
            lines[i] = key + QLatin1Char('=') + text;
            save(lines);
            return;
        }
        if (!lines[i].trimmed().isEmpty())
            insertAt = i + 1;
    }
    // An unknown section is added at the end of the file together with its first key.
    if (header < 0)
        lines << QLatin1Char('[') + section + QLatin1Char(']') << ident + QLatin1Char('=') + text;
    else
        lines.insert(insertAt, ident + QLatin1Char('=') + text);
    save(lines);
}

void TIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

// Written as a digit because ReadBool goes through ReadInteger.
void TIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Removes only the first match in the first section of that name and leaves the header, even of an
// empty section. When nothing matches, the file is not rewritten.
void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    QMutexLocker lock(&m_mutex);
    QStringList lines = load();
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        if (const std::optional<QString> name = sectionOf(lines[i])) {
            if (inSection)
                return;
            inSection = sameName(*name, section);
            continue;
        }
        QString key, value;
        if (inSection && keyOf(lines[i], key, value) && sameName(key, ident)) {
            lines.removeAt(i);
            save(lines);
            return;
        }
    }
}
