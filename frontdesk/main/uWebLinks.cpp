/*
 * Reads web addresses from the client ini, checks them and hands them to the desktop or to a hook,
 * and starts a calculator program. WebLinkUrl and ShareUrl only build a checked address;
 * OpenWebAddress opens whatever it is given, so the check belongs to the step before. Settings
 * that cannot be used end in a TMhRegError.
 */
#include "uWebLinks.h"

#include "TIniFile.h"
#include "TMhRegError.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace
{

constexpr const char *Section = "WebLink";

TWebOpener &openHook()
{
    static TWebOpener hook;
    return hook;
}

// An empty setting is tested first so that it gets its own message. The scheme and host tests then
// turn away texts that parse as a URL but are no web page, such as a file path.
QUrl webAddress(const QString &text, const char *key)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (text.trimmed().isEmpty())
        throw TMhRegError(1, 2,
                          QStringLiteral("未设置网址：mhClient.ini [%1] %2")
                              .arg(QLatin1String(Section), QLatin1String(key)));
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw TMhRegError(1, 2,
                          QStringLiteral("网址设置不正确：mhClient.ini [%1] %2=%3")
                              .arg(QLatin1String(Section), QLatin1String(key), text));
    return url;
}

// Percent-encoding leaves plain ASCII, so Latin-1 loses nothing; "a b" becomes "a%20b".
QString encoded(const TIniFile &ini, const char *key)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(ini.ReadString(Section, key, QString())));
}

} // namespace

QUrl WebLinkUrl(const TIniFile &ini, TWebLink link)
{
    // Indexed by the enum value, so the order must match TWebLink.
    static const char *const keys[] = {"HomePage", "Download", "ProductNews", "QQGroup", "TouchMe"};
    const char *key = keys[int(link)];
    return webAddress(ini.ReadString(Section, key, QString()), key);
}

QUrl ShareUrl(const TIniFile &ini, int service)
{
    static const char *const keys[] = {"Share1", "Share2", "Share3", "Share4", "Share5"};
    if (service < 1 || service > 5)
        throw TMhRegError(1, 2, QStringLiteral("没有第%1个分享网站").arg(service));
    const char *key = keys[service - 1];
    QString address = ini.ReadString(Section, key, QString());
    // The template must be a web address by itself; the values go in encoded, so none can change its host.
    webAddress(QString(address)
                   .remove(QLatin1String("%url%"))
                   .remove(QLatin1String("%title%"))
                   .remove(QLatin1String("%summary%")),
               key);
    // Encoding turns a percent sign into %25, so a product page that contains "%title%" is not
    // filled in by the next replacement.
    address.replace(QLatin1String("%url%"), encoded(ini, "ProductPage"))
        .replace(QLatin1String("%title%"), encoded(ini, "ShareTitle"))
        .replace(QLatin1String("%summary%"), encoded(ini, "ShareSummary"));
    return webAddress(address, key);
}

void OpenWebAddress(const QUrl &url)
{
    // A hook that is set replaces the desktop entirely, and its result alone decides whether the
    // error is raised.
    const bool opened = openHook() ? openHook()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        throw TMhRegError(1, 2, QStringLiteral("无法打开网址[%1]").arg(url.toString()));
}

void SetWebOpenHook(TWebOpener opener)
{
    openHook() = std::move(opener);
}

void StartCalculator(const TIniFile &ini)
{
    QStringList candidates;
    // A configured program is the only candidate: if it cannot be started, the built-in names are
    // not tried.
    if (const QString own = ini.ReadString("AppOption", "Calculator", QString()).trimmed(); !own.isEmpty())
        candidates << own;
    else
        candidates << QStringLiteral("gnome-calculator") << QStringLiteral("mate-calc")
                   << QStringLiteral("kcalc") << QStringLiteral("galculator")
                   << QStringLiteral("qalculate-gtk") << QStringLiteral("xcalc");
    for (const QString &name : candidates) {
        // A program that is found but does not start is passed over for the next name.
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty() && QProcess::startDetached(program, {}))
            return;
    }
    throw TMhRegError(1, 2,
                      QStringLiteral("找不到计算器程序（可在mhClient.ini [AppOption] Calculator中指定）"));
}
