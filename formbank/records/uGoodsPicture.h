#pragma once

#include "mhExport.h"

#include <QString>

// The picture of a goods: a document of the store (an s_doc row and its file under "CusDoc\") whose id the
// goods row keeps in ImgFileGuid, with the plain name it was chosen under in ImgFileName. A new picture is
// stored before the goods row is written and the one it replaces removed only after the row names the new
// one, so a failure on the way never leaves the goods without the picture it names.
class MH_EXPORT TGoodsPicture
{
public:
    static constexpr qint64 MaxKiB = 15000;

    // The goods' stored picture (empty ids for none).
    TGoodsPicture(const QString &storedGuid = QString(), const QString &storedName = QString());
    ~TGoodsPicture();
    TGoodsPicture(const TGoodsPicture &) = delete;
    TGoodsPicture &operator=(const TGoodsPicture &) = delete;

    // Whether Name may be a picture's stored name: a plain file name with a picture's extension.
    static bool IsPictureName(const QString &name);
    // Why the file cannot be the picture, empty when it can: larger than 15000 KiB, or no picture.
    static QString Refusal(const QString &localPath);

    // Takes the chosen file as the new picture (after Refusal): a new id, its plain name and its path.
    void Choose(const QString &localPath);
    bool Changed() const { return !m_path.isEmpty(); }
    const QString &Guid() const { return m_guid; }
    const QString &Name() const { return m_name; }
    const QString &Path() const { return m_path; }

    // The stored picture fetched into TempDoc; its local path, empty when there is none or it is not there.
    QString FetchStored() const;

    // Before the goods row is written: stores a new picture (once, however often a save is tried); false when
    // the store refused it, and then nothing may be posted.
    bool Store();
    // After the goods row was written: the replaced picture is removed and the new one becomes the stored.
    void Committed();

private:
    void abandon();

    QString m_storedGuid;
    QString m_storedName;
    QString m_guid;
    QString m_name;
    QString m_path;
    // A picture stored for a save that has not been written yet.
    QString m_pending;
};
