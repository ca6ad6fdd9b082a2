#pragma once

#include "IFileHandle.h"
#include "mhExport.h"

#include <memory>

class TfrmFtpProgress;

// File handle on the application server's FTP store that shows its transfers in a TfrmFtpProgress; the
// form holds the handle's FTP session and does the work. Created and used on the GUI thread.
class MH_EXPORT TmhFileFtpProgs : public IFileHandle
{
public:
    TmhFileFtpProgs(const QString &host, int port, const QString &userName, const QString &password);
    ~TmhFileFtpProgs() override;

    bool PutFile(const QString &localFile, QString &name, const QString &folder, int &size) override;
    bool PutStream(const QByteArray &stream, QString &name, const QString &folder) override;
    bool GetFile(const QString &name, const QString &localFile, const QString &folder) override;
    std::optional<QByteArray> GetStream(const QString &name, const QString &folder) override;
    bool Delete(const QString &name, const QString &folder) override;
    bool Exists(const QString &name, const QString &folder) override;

    TfrmFtpProgress *Form() const { return m_form.get(); }

private:
    std::unique_ptr<TfrmFtpProgress> m_form;
};
