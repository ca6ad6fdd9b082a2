/*
 * Forwards each file operation to the progress form, which it owns, and returns the form's answer
 * unchanged. The form is created first and then connected in the constructor, so it exists for as
 * long as the handle does.
 */
#include "TmhFileFtpProgs.h"
#include "ufrmFtpProgress.h"

TmhFileFtpProgs::TmhFileFtpProgs(const QString &host, int port, const QString &userName,
                                 const QString &password)
    : m_form(std::make_unique<TfrmFtpProgress>())
{
    m_form->Connect(host, port, userName, password);
}

// Defined here because the unique_ptr needs the complete TfrmFtpProgress to delete it, and the
// header only declares that class.
TmhFileFtpProgs::~TmhFileFtpProgs() = default;

bool TmhFileFtpProgs::PutFile(const QString &localFile, QString &name, const QString &folder, int &size)
{
    return m_form->PutFile(localFile, name, folder, size);
}

bool TmhFileFtpProgs::PutStream(const QByteArray &stream, QString &name, const QString &folder)
{
    return m_form->PutStream(stream, name, folder);
}

bool TmhFileFtpProgs::GetFile(const QString &name, const QString &localFile, const QString &folder)
{
    return m_form->GetFile(name, localFile, folder);
}

std::optional<QByteArray> TmhFileFtpProgs::GetStream(const QString &name, const QString &folder)
{
    return m_form->GetStream(name, folder);
}

bool TmhFileFtpProgs::Delete(const QString &name, const QString &folder)
{
    return m_form->Delete(name, folder);
}

bool TmhFileFtpProgs::Exists(const QString &name, const QString &folder)
{
    return m_form->Exists(name, folder);
}
