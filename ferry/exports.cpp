// Exported entry points of libferry.
#include "IFileHandle.h"
#include "TIniFile.h"
#include "TmhFileFtpClient.h"
#include "TmhFileFtpProgs.h"
#include "TmhLocalFile.h"
#include "corehub.h"
#include "ferryLog.h"
#include "mhAppHome.h"
#include "mhExport.h"

#include <type_traits>

Q_LOGGING_CATEGORY(lcFerry, "mh.ferry", QtWarningMsg)

namespace
{

// [Doc] LocalDocDir of the client ini, read at every operation so a changed setting applies at once; the
// folder beside the program until corehub has an ini.
QString LocalDocDir()
{
    const QString fallback = mhhome::homePath(QStringLiteral("LocalDoc/"));
    const TIniFile *ini = ag_AppIni();
    return ini ? ini->ReadString(QStringLiteral("Doc"), QStringLiteral("LocalDocDir"), fallback) : fallback;
}

} // namespace

MH_EXTERN_C void Ftp_GetFtpClient(std::shared_ptr<IFileHandle> &handle, const QString &host, int port,
                                  const QString &userName, const QString &password, bool showProgress)
{
    if (showProgress)
        handle = std::make_shared<TmhFileFtpProgs>(host, port, userName, password);
    else
        handle = std::make_shared<TmhFileFtpClient>(host, port, userName, password);
}

MH_EXTERN_C void Ftp_GetLocalFileHandel(std::shared_ptr<IFileHandle> &handle)
{
    handle = std::make_shared<TmhLocalFile>(&LocalDocDir);
}

static_assert(std::is_same_v<decltype(&Ftp_GetFtpClient), TFtpGetFtpClientProc>);
static_assert(std::is_same_v<decltype(&Ftp_GetLocalFileHandel), TFtpGetLocalFileHandelProc>);
