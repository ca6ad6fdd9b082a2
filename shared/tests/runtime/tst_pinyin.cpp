/*
 * Runs two table-driven suites over the conversion of Chinese text to pinyin. GetCharPY takes the
 * GBK bytes of one character and gives its syllable, or a replacement text for letters, digits and
 * symbols. GetPYCode takes Unicode text and strings together the first letter of what each
 * character yields. Characters without a result add nothing, so a code can be shorter than its
 * text.
 */
#include "mhPinyin.h"

#include <gtest/gtest.h>

struct CharCase {
    const char *name;
    // One character in GBK: a single byte for ASCII, two bytes otherwise. Some rows break this on
    // purpose to show that the result is then empty.
    QByteArray bytes;
    const char *syllable;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const CharCase &c, std::ostream *os)
{
    *os << c.name;
}

class CharPY : public ::testing::TestWithParam<CharCase> {};

TEST_P(CharPY, GivesTheSyllableOrText)
{
    EXPECT_EQ(GetCharPY(GetParam().bytes), QString::fromLatin1(GetParam().syllable));
}

// Full-width forms map to their ASCII counterparts: A3 C1 has the trail byte C1, and C1 minus 80
// is 41, the letter A, given in lower case as "a". Numbered symbols give their whole number, such
// as "10" or "20". Malformed input, such as a trail byte of 30 or three bytes at once, gives an
// empty text and no error.
INSTANTIATE_TEST_SUITE_P(
    Gbk, CharPY,
    ::testing::Values(CharCase{"Ah", QByteArray("\xB0\xA1"), "a"}, CharCase{"Country", QByteArray("\xB9\xFA"), "guo"},
                      CharCase{"Middle", QByteArray("\xD6\xD0"), "zhong"},
                      CharCase{"FirstOfGbk", QByteArray("\x81\x40"), "yu"},
                      CharCase{"FullWidthUpper", QByteArray("\xA3\xC1"), "a"},
                      CharCase{"FullWidthDigit", QByteArray("\xA3\xB7"), "7"},
                      CharCase{"FullWidthBracket", QByteArray("\xA3\xDB"), "["},
                      CharCase{"FullWidthComma", QByteArray("\xA3\xAC"), ""},
                      CharCase{"GreekUpperAlpha", QByteArray("\xA6\xA1"), "a"},
                      CharCase{"GreekUpperOmega", QByteArray("\xA6\xB8"), "o"},
                      CharCase{"GreekLowerTheta", QByteArray("\xA6\xC8"), "th"},
                      CharCase{"GreekGap", QByteArray("\xA6\xB9"), ""},
                      CharCase{"CircledTen", QByteArray("\xA2\xE2"), "10"},
                      CharCase{"NumberedTwenty", QByteArray("\xA2\xC4"), "20"},
                      CharCase{"NumberRowBelowSymbols", QByteArray("\xA2\xA0"), ""},
                      CharCase{"IdeographicComma", QByteArray("\xA1\xA2"), ""},
                      CharCase{"NoSyllable", QByteArray("\x83\xBE"), ""},
                      CharCase{"TrailBelowRange", QByteArray("\xB0\x30"), ""},
                      CharCase{"LeadOutsideGbk", QByteArray("\xFF\xA1"), ""},
                      CharCase{"Upper", QByteArray("Q"), "q"}, CharCase{"At", QByteArray("@"), "@"},
                      CharCase{"Caret", QByteArray("^"), "^"}, CharCase{"Space", QByteArray(" "), ""},
                      CharCase{"Quote", QByteArray("'"), ""}, CharCase{"Underscore", QByteArray("_"), ""},
                      CharCase{"Tab", QByteArray("\t"), ""}, CharCase{"Empty", QByteArray(), ""},
                      CharCase{"ThreeBytes", QByteArray("abc"), ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct CodeCase {
    const char *name;
    const char *text; // UTF-8
    const char *code;
};

void PrintTo(const CodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class PYCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(PYCode, TakesTheFirstLetterOfEachCharacter)
{
    EXPECT_EQ(GetPYCode(QString::fromUtf8(GetParam().text)), QString::fromLatin1(GetParam().code));
}

// The first letter is taken after conversion: ① gives "1" and ⒛ gives "20", of which "2" is kept,
// so the code is "12". Characters that GBK lacks, such as the emoji, are skipped and the rest of
// the text is still coded.
INSTANTIATE_TEST_SUITE_P(
    Texts, PYCode,
    ::testing::Values(CodeCase{"Letters", "ABC", "abc"}, CodeCase{"Blanks", "a b", "ab"},
                      CodeCase{"Chinese", "中国a", "zga"}, CodeCase{"Company", "北京科技有限公司", "bjkjyxgs"},
                      CodeCase{"FullWidth", "ＡＢ１（）", "ab1()"}, CodeCase{"Greek", "αΩ", "ao"},
                      CodeCase{"NumberedSymbols", "①⒛", "12"},
                      CodeCase{"SymbolsDropped", "',/;=\\_`{|}~，。", ""},
                      CodeCase{"PunctuationKept", "!\"#$%&()*+-.:<>?[]^@", "!\"#$%&()*+-.:<>?[]^@"},
                      CodeCase{"OutsideGbk", "한😀x", "x"}, CodeCase{"WithoutSyllable", "兙a", "a"},
                      CodeCase{"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Every character the table's override list names keeps its syllable.
TEST(PYCode, OverriddenCharactersGiveTheirSyllable)
{
    EXPECT_EQ(GetCharPY(QByteArray("\x81\x40")), "yu");
    // 丂 is the character with the GBK bytes 81 40 tested above, so both functions must agree on
    // it: "yu" there, "y" here.
    EXPECT_EQ(GetPYCode(QString::fromUtf8("丂啊国中")), "yagz");
}
