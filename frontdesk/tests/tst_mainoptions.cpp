/*
 * Checks the functions behind the program options without opening a window: the first-run notice,
 * the close choice, the web and share links and the calculator. Each takes a TIniFile, and the
 * fixture gives each test a path in a new temporary directory, so a test starts with no ini at all
 * and writes just the keys it is about. Refusals arrive as TMhRegError, which errorOf turns into a
 * text that can be compared.
 */
#include "TIniFile.h"
#include "TMhRegError.h"
#include "uMainState.h"
#include "uWebLinks.h"
#include "ufrmCloseOption.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace
{

// GoogleTest builds a new fixture object per test, so the directory and the ini in it are not
// shared. The path names a file that does not exist until the first write.
class MainOptions : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("mhClient.ini")); }
};

// An empty result means that f ran through. Exceptions of other types are not caught here and fail
// the test.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const TMhRegError &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST_F(MainOptions, TheFirstRunNoticeIsDueOnceAndAlwaysWithoutAnIni)
{
    TIniFile ini(path());
    // No ini yet: due, and nothing is written for it.
    EXPECT_TRUE(FirstRunNoticeDue(ini));
    EXPECT_TRUE(FirstRunNoticeDue(ini));
    EXPECT_FALSE(QFile::exists(path()));
    // An unrelated key is enough to bring the file into being. The next call still answers true,
    // but now it can record the notice as Frist = 1, so the one after answers false.
    ini.WriteString("AppOption", "Other", "x");
    EXPECT_TRUE(FirstRunNoticeDue(ini));
    EXPECT_EQ(ini.ReadInteger("AppOption", "Frist", 0), 1);
    EXPECT_FALSE(FirstRunNoticeDue(ini));
}

TEST_F(MainOptions, ClosingAsksOrFollowsTheStoredChoice)
{
    TIniFile ini(path());
    int asked = 0;
    // Counts how often the user would be asked, and returns no value, which stands for a cancelled
    // prompt.
    const auto prompt = [&]() -> std::optional<int> {
        ++asked;
        return std::nullopt;
    };
    // CloseQuery is not set yet, and the default is to ask. The cancelled prompt is passed on as
    // an empty choice.
    EXPECT_EQ(CloseChoice(ini, prompt), std::nullopt);
    EXPECT_EQ(asked, 1);
    ini.WriteBool("AppOption", "CloseQuery", false);
    // With asking turned off the stored number is returned unchanged, 7 included, and the counter
    // stays at 1.
    for (int type : {0, 1, 7}) {
        ini.WriteInteger("AppOption", "CloseType", type);
        EXPECT_EQ(CloseChoice(ini, prompt), type);
    }
    EXPECT_EQ(asked, 1);
}

TEST_F(MainOptions, WebLinksComeFromTheSettingsAndOnlyAsWebAddresses)
{
    TIniFile ini(path());
    EXPECT_EQ(errorOf([&] { WebLinkUrl(ini, TWebLink::Download); }),
              QStringLiteral("未设置网址：mhClient.ini [WebLink] Download"));
    // Acceptance needs the scheme http or https and also a host: the last case has the right
    // scheme but nothing after it.
    const struct {
        const char *Value;
        bool Accepted;
    } cases[] = {{"https://crm.example.com/home", true},
                 {"http://crm.example.com:8080/guest/", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"/usr/bin/xterm", false},
                 {"https://", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        ini.WriteString("WebLink", "HomePage", QString::fromLatin1(c.Value));
        const QString error = errorOf([&] { WebLinkUrl(ini, TWebLink::HomePage); });
        EXPECT_EQ(error.isEmpty(), c.Accepted) << error.toStdString();
    }
}

TEST_F(MainOptions, ASharePageCarriesTheProductEncodedAndCannotBeTurnedIntoAnotherAddress)
{
    TIniFile ini(path());
    ini.WriteString("WebLink", "Share4",
                    "https://share.example.com/post?url=%url%&title=%title%&text=%summary%");
    ini.WriteString("WebLink", "ProductPage", "https://crm.example.com/p?a=1&b=2");
    // The ampersand and the hash would end a parameter or begin a fragment if they were inserted
    // unencoded. Decoding the query must return the full texts, and the fragment must be empty.
    ini.WriteString("WebLink", "ShareTitle", "客户管理 & 进销存#top");
    ini.WriteString("WebLink", "ShareSummary", "好用");
    const QUrl url = ShareUrl(ini, 4);
    EXPECT_EQ(url.host(), QStringLiteral("share.example.com"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("url", QUrl::FullyDecoded),
              QStringLiteral("https://crm.example.com/p?a=1&b=2"));
    EXPECT_EQ(query.queryItemValue("title", QUrl::FullyDecoded), QStringLiteral("客户管理 & 进销存#top"));
    EXPECT_EQ(query.queryItemValue("text", QUrl::FullyDecoded), QStringLiteral("好用"));
    EXPECT_TRUE(url.fragment().isEmpty());
    // Share1 has no entry, so the error names the missing key. For number 6 only the fact of an
    // error is checked, not its text.
    EXPECT_EQ(errorOf([&] { ShareUrl(ini, 1); }),
              QStringLiteral("未设置网址：mhClient.ini [WebLink] Share1"));
    EXPECT_FALSE(errorOf([&] { ShareUrl(ini, 6); }).isEmpty());
}

TEST_F(MainOptions, TheCalculatorIsTheSetProgramAndAMissingOneSaysSo)
{
    TIniFile ini(path());
    // The Unix command true starts and ends at once, so it serves as a calculator that can be
    // found.
    ini.WriteString("AppOption", "Calculator", "true");
    EXPECT_EQ(errorOf([&] { StartCalculator(ini); }), QString());
    ini.WriteString("AppOption", "Calculator", "no-such-calculator-here");
    EXPECT_TRUE(errorOf([&] { StartCalculator(ini); }).startsWith(QStringLiteral("找不到计算器程序")));
}
