/*
 * Keeps a goods' picture document in step with the goods row across a save. Choose notes a local
 * file under a fresh id, Store puts it into the document store, and Committed deletes the document
 * it replaces. Between Store and Committed m_pending holds the new id, so that another choice or
 * the destructor removes a picture no row came to name. The calls must come in that order, with
 * the row written between Store and Committed.
 */
#include "uGoodsPicture.h"

#include "uEdRecordPost.h"
#include "umhDocFiles.h"
#include "umhDocRoutines.h"
#include "umhUtils.h"

#include <QFileInfo>
#include <QImageReader>
#include <QStringList>

TGoodsPicture::TGoodsPicture(const QString &storedGuid, const QString &storedName)
    : m_storedGuid(storedGuid.trimmed()), m_storedName(storedName)
{
}

TGoodsPicture::~TGoodsPicture()
{
    // Destructors are noexcept by default, so an exception leaving here would end the program.
    try {
        abandon();
    } catch (const std::exception &) {
        // Without a session the unused picture stays in the store; nothing names it.
    }
}

bool TGoodsPicture::IsPictureName(const QString &name)
{
    static const QStringList pictures{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
                                      QStringLiteral("ico"), QStringLiteral("gif"), QStringLiteral("png")};
    return IsPlainFileName(name) && pictures.contains(QFileInfo(name).suffix().toLower());
}

QString TGoodsPicture::Refusal(const QString &localPath)
{
    const qint64 bytes = GetFileSizeByName(localPath);
    // The division drops the remainder, so 15,361,023 bytes still pass as 15000. A size of -1
    // gives 0 and is left to the next test.
    if (bytes / 1024 > MaxKiB)
        return QStringLiteral("上传图片不能大于15M");
    // canRead looks into the content, so a text file renamed to .png is refused too.
    if (bytes < 0 || !IsPictureName(QFileInfo(localPath).fileName()) || !QImageReader(localPath).canRead())
        return QStringLiteral("更换图片错误");
    return QString();
}

void TGoodsPicture::Choose(const QString &localPath)
{
    // Must run before the new id is taken, while m_pending still names the earlier picture.
    abandon();
    m_guid = TEdRecordPost::NewRecordID();
    m_name = QFileInfo(localPath).fileName();
    m_path = localPath;
}

QString TGoodsPicture::FetchStored() const
{
    QString path;
    if (m_storedGuid.isEmpty() || !IsPictureName(m_storedName) || !TempDocFilePath(m_storedName, path))
        return QString();
    return FetchDocument(m_storedGuid, path, false) ? path : QString();
}

bool TGoodsPicture::Store()
{
    // A second try after a failed post finds its picture already stored and adds no other
    // document.
    if (!Changed() || m_pending == m_guid)
        return true;
    QString id = m_guid;
    int size = 0;
    if (!AddDocument(m_path, id, size, false))
        return false;
    m_pending = id;
    return true;
}

void TGoodsPicture::Committed()
{
    if (!Changed())
        return;
    if (!m_storedGuid.isEmpty() && m_storedGuid != m_guid)
        DeleteDocument(m_storedGuid);
    m_storedGuid = m_guid;
    m_storedName = m_name;
    // Clearing m_pending keeps the destructor from deleting the picture the row now names;
    // clearing m_path makes Changed false, so a repeated call does nothing.
    m_pending.clear();
    m_path.clear();
}

void TGoodsPicture::abandon()
{
    // A picture stored for a save that never happened would lie in the store unused.
    if (!m_pending.isEmpty())
        DeleteDocument(m_pending);
    m_pending.clear();
}
