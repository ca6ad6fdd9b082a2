#pragma once

// What the record-form tests share: the built-in sheets they use, reading dates back from either engine and
// the document store beside each engine.
#include "ISessionServices.h"
#include "TIniFile.h"
#include "mhDataSet.h"
#include "mhTestServers.h"
#include "tstPoolBackends.h"
#include "tstSessionOverlay.h"

#include <QDateTime>
#include <QDir>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace tstrecords
{

// A date column as "yyyy-MM-dd hh:mm:ss", whatever type the engine hands back; empty for null.
inline QString dateText(const TClientDataSet &row, const char *field)
{
    const QVariant v = row.FieldValue(QString::fromLatin1(field));
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return v.toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
}

// The document store a client of the engine uses: beside SQLite the stand-alone store; beside MariaDB the
// server's FTP store, reached as a network client reaches it. Call Open in the test body and return when the
// test is skipped or failed.
class TDocStore
{
public:
    void Open(TBackend backend)
    {
        if (backend != TBackend::Maria)
            return;
        MHTEST_REQUIRE_SERVER("ftp", m_ftp);
        ASSERT_TRUE(QDir().mkpath(m_ftp.extra + "/CusDoc"));
        m_scope = std::make_unique<TOverlayScope>();
        m_scope->Overlay->Login = 2;
        TIniFile &ini = SessionServices()->AppIni();
        ini.WriteString("Ftp", "FtpHost", m_ftp.host);
        ini.WriteString("Ftp", "FtpPort", QString::number(m_ftp.port));
        SessionServices()->CurrUser().UserKey = "RECORDSKEY";
    }
    ~TDocStore()
    {
        if (m_scope)
            SessionServices()->CurrUser().UserKey.clear();
    }

private:
    mhtest::ServerInfo m_ftp;
    std::unique_ptr<TOverlayScope> m_scope;
};

} // namespace tstrecords
