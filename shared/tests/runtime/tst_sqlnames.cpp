/*
 * Feeds one table of texts to the checks for SQL names and output captions. The two Is functions
 * answer with a bool, while the two Require functions raise error 904 with the refused text in the
 * message. Captions accept what names accept, plus a bracketed name or a quoted literal.
 */
#include "TMhRegError.h"
#include "mhSqlNames.h"

#include <gtest/gtest.h>

namespace
{

struct TNameCase {
    const char *Label;
    // Given to both checks; Name and Caption hold the expected answers.
    QString Text;
    bool Name;
    bool Caption;
};

void PrintTo(const TNameCase &c, std::ostream *os)
{
    *os << c.Label;
}

// A name has 1 to 64 characters, starts with a letter or underscore and goes on with letters,
// underscores or ASCII digits. Other digits, such as the full-width １, are refused. Brackets do
// not loosen the rule: [ID] passes as a caption, [1ID] does not. A literal must be one closed
// string, so 'O''Brien' passes with its doubled quote, while text after the closing quote or a
// backslash inside is refused.
const TNameCase NameCases[] = {
    {"plain", "ID", true, true},
    {"underscore_first", "_x1", true, true},
    {"chinese", "客户名称", true, true},
    {"digits_after_letters", "MstFt_0123456789ABCDEF", true, true},
    {"sixty_four", QString(64, u'a'), true, true},
    {"sixty_five", QString(65, u'a'), false, false},
    {"empty", "", false, false},
    {"leading_digit", "1abc", false, false},
    {"arabic_indic_digit", QString::fromUtf8("a١"), false, false},
    {"full_width_digit", QString::fromUtf8("a１"), false, false},
    {"ideographic_space", QString::fromUtf8("名称　x"), false, false},
    {"dotted", "a.b", false, false},
    {"blank", "a b", false, false},
    {"tab", "a\tb", false, false},
    {"quote", "a'", false, false},
    {"backquote", "a`b", false, false},
    {"double_quote", "a\"b", false, false},
    {"minus", "a-b", false, false},
    {"semicolon", "a;drop", false, false},
    {"bracket", "Name)", false, false},
    {"dollar", "a$", false, false},
    {"bracketed", "[ID]", false, true},
    {"bracketed_leading_digit", "[1ID]", false, false},
    {"bracketed_with_more", "[ID] x", false, false},
    {"literal", "'金额(元)'", false, true},
    {"literal_doubled_quote", "'O''Brien'", false, true},
    {"literal_breaking_out", "'a' ,(select 1) as 'b'", false, false},
    {"literal_backslash", "'a\\'", false, false},
    {"backquoted", "`ID`", false, false},
    {"double_quoted", "\"ID\"", false, false},
};

class SqlNameRule : public ::testing::TestWithParam<TNameCase>
{
};

TEST_P(SqlNameRule, NamesAndCaptionsFollowOneRule)
{
    const TNameCase &c = GetParam();
    EXPECT_EQ(IsSqlName(c.Text), c.Name);
    EXPECT_EQ(IsSqlCaption(c.Text), c.Caption);
    if (c.Name) {
        // Comparing addresses shows that the argument itself is returned by reference, not a copy.
        // Such a result must not outlive the text passed in.
        EXPECT_EQ(&RequireSqlName(c.Text), &c.Text);
        return;
    }
    try {
        RequireSqlName(c.Text);
        // FAIL returns from the test and throws nothing, so the catch below sees the error of
        // RequireSqlName alone.
        FAIL() << "accepted";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 904);
        EXPECT_EQ(e.Message(), "名称[" + c.Text + "]不是有效的表名或字段名");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SqlNameRule, ::testing::ValuesIn(NameCases),
                         [](const auto &info) { return std::string(info.param.Label); });

TEST(SqlCaptionRule, ARefusedCaptionIsNamedInTheError)
{
    try {
        // Captions have a message of their own, different from the one for names, under the same
        // code 904.
        RequireSqlCaption("x from T; --");
        FAIL() << "accepted";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 904);
        EXPECT_EQ(e.Message(), "输出名[x from T; --]不是有效的字段别名");
    }
}

} // namespace
