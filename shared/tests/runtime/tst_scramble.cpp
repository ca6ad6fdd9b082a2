#include "mhGbk.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QSet>
#include <QTextStream>
#include <gtest/gtest.h>

namespace
{

const QByteArray Key(MhScrambleKey);

// The scrambler as earlier installations wrote their stored texts: 0 and 255 fall on the same value.
QString storedByEarlierScrambler(const QByteArray &text, const QByteArray &key, int a)
{
    QString out = QString::asprintf("%02X", a);
    for (qsizetype j = 0; j < text.size(); ++j) {
        a = ((a + quint8(text.at(j))) % 255) ^ quint8(key.at(j % key.size()));
        out += QString::asprintf("%02X", a);
    }
    return out;
}

QByteArray allBytes()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    for (int b = 255; b >= 0; --b)
        bytes.append(char(b));
    return bytes;
}

QDomDocument chineseDocument()
{
    QDomDocument doc = mhgbk::newXml("FrameXml");
    QDomElement root = doc.documentElement();
    root.setAttribute("Caption", QStringLiteral("客户资料"));
    QDomElement field = doc.createElement("Name");
    field.setAttribute("Caption", QStringLiteral("客户名称「甲」"));
    field.setAttribute("Remark", QStringLiteral("a'b\"c<d>&e"));
    root.appendChild(field);
    return doc;
}

QString elementText(const QDomDocument &doc)
{
    QString text;
    QTextStream stream(&text);
    doc.documentElement().save(stream, -1);
    return text;
}

} // namespace

TEST(Scramble, GoldenVectorsWithKnownStartValue)
{
    // 'a' (0x61) from start 0 with key letter 'm' (0x6D): 0x61 ^ 0x6D = 0x0C; 'b': (0x0C + 0x62) ^ 'h' =
    // 0x06.
    EXPECT_EQ(ScrambleXmlText("ab", Key, 0), "000C06");
    EXPECT_EQ(UnscrambleXmlText("000C06", Key), "ab");
    EXPECT_EQ(UnscrambleXmlText("000c06", Key), "ab");
    // A two-letter key cycles over its own length: the third byte uses 'a' again.
    EXPECT_EQ(ScrambleXmlText("xyz", "ab", 0), "0019F00A");
    EXPECT_EQ(UnscrambleXmlText("0019F00A", "ab"), "xyz");
    EXPECT_TRUE(ScrambleXmlText(QByteArray(), Key).isEmpty());
    EXPECT_TRUE(UnscrambleXmlText(QString(), Key).isEmpty());
}

TEST(Scramble, EveryByteValueRoundTripsFromEveryStartValue)
{
    for (int s0 = 0; s0 < 256; ++s0) {
        for (int b = 0; b < 256; ++b) {
            const QByteArray one(1, char(b));
            ASSERT_EQ(UnscrambleXmlText(ScrambleXmlText(one, Key, s0), Key), one)
                << "s0 " << s0 << " byte " << b;
        }
    }
    const QByteArray bytes = allBytes();
    const QString scrambled = ScrambleXmlText(bytes, Key);
    EXPECT_EQ(scrambled.size(), (bytes.size() + 1) * 2);
    EXPECT_EQ(scrambled, scrambled.toUpper());
    EXPECT_EQ(UnscrambleXmlText(scrambled, Key), bytes);
    EXPECT_EQ(UnscrambleXmlText(scrambled.toLower(), Key), bytes);
}

TEST(Scramble, TextsOfEarlierInstallationsReadBack)
{
    // Every byte but 0 after every possible previous value; 255 after a stored 255 included.
    for (int s0 = 0; s0 < 256; ++s0) {
        for (int b = 1; b < 256; ++b) {
            const QByteArray one(1, char(b));
            ASSERT_EQ(UnscrambleXmlText(storedByEarlierScrambler(one, Key, s0), Key), one)
                << "s0 " << s0 << " byte " << b;
        }
    }
    EXPECT_EQ(UnscrambleXmlText("FF6D", Key), QByteArray("\xFF"));

    const QByteArray xml = mhgbk::writeXml(chineseDocument());
    QDomDocument doc;
    ASSERT_TRUE(LoadXmlFromScrambled(storedByEarlierScrambler(xml, Key, 0xA7), doc));
    EXPECT_EQ(doc.documentElement().firstChildElement("Name").attribute("Caption"),
              QStringLiteral("客户名称「甲」"));
}

TEST(Scramble, StartValueIsRandomAndEveryStartReadsBack)
{
    QSet<QString> starts;
    for (int i = 0; i < 50; ++i) {
        const QString s = ScrambleXmlText("abc", Key);
        EXPECT_EQ(UnscrambleXmlText(s, Key), "abc");
        starts.insert(s.left(2));
    }
    EXPECT_GT(starts.size(), 1);
}

// A damaged text raises 904 saying why and leaves no document.
void expectDamaged(const QString &text)
{
    QDomDocument doc = mhgbk::newXml("Old");
    try {
        LoadXmlFromScrambled(text, doc);
        ADD_FAILURE() << "read without error";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 904);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("保存的XML内容无法解析：")))
            << e.Message().toStdString();
    }
    EXPECT_TRUE(doc.isNull());
}

class ScrambleDamaged : public ::testing::TestWithParam<const char *>
{
};

TEST_P(ScrambleDamaged, UnscrambleAndLoadRaise)
{
    const QString text = QString::fromUtf8(GetParam());
    EXPECT_THROW(UnscrambleXmlText(text, Key), TMhRegError);
    expectDamaged(text);
}

INSTANTIATE_TEST_SUITE_P(Texts, ScrambleDamaged,
                         ::testing::Values("AB",        // start value only
                                           "AB1",       // odd trailing digit
                                           "AB12C",     // odd trailing digit after a pair
                                           "ABZZ",      // not hexadecimal
                                           "AB 1",      // blank inside a pair
                                           "AB+1",      // sign inside a pair
                                           "中文字符"), // not digits at all
                         [](const auto &info) { return "text" + std::to_string(info.index); });

TEST(ScrambleXml, ChineseGbkDocumentRoundTrips)
{
    const QString text = SaveXmlToScrambled(chineseDocument());
    // What is stored is the GBK bytes, declaration kept.
    const QByteArray bytes = UnscrambleXmlText(text, Key);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GBK\"?>"));
    EXPECT_TRUE(bytes.contains(mhgbk::encode(QStringLiteral("客户名称「甲」"))));

    QDomDocument doc;
    ASSERT_TRUE(LoadXmlFromScrambled(text, doc));
    EXPECT_TRUE(doc.firstChild().isProcessingInstruction());
    EXPECT_EQ(elementText(doc), elementText(chineseDocument()));
    EXPECT_EQ(doc.documentElement().firstChildElement("Name").attribute("Remark"), "a'b\"c<d>&e");
}

TEST(ScrambleXml, DocumentWithoutGbkDeclarationIsStoredAsUtf8)
{
    QDomDocument plain;
    ASSERT_TRUE(plain.setContent(QStringLiteral("<Cfg Name=\"设置\"/>")));
    const QString text = SaveXmlToScrambled(plain);
    EXPECT_EQ(UnscrambleXmlText(text, Key), QStringLiteral("<Cfg Name=\"设置\"/>").toUtf8());
    QDomDocument doc;
    ASSERT_TRUE(LoadXmlFromScrambled(text, doc));
    EXPECT_EQ(doc.documentElement().attribute("Name"), QStringLiteral("设置"));
}

// A control character pasted into a caption or a search value must not make the document unreadable.
TEST(ScrambleXml, ControlCharactersAreDroppedTabsAndLineBreaksKept)
{
    for (const bool gbk : {true, false}) {
        SCOPED_TRACE(gbk ? "GBK" : "UTF-8");
        QDomDocument source = gbk ? mhgbk::newXml("Cfg") : QDomDocument();
        if (!gbk)
            source.appendChild(source.createElement("Cfg"));
        QDomElement root = source.documentElement();
        root.setAttribute("Caption", QString::fromUtf8("客户\x01名称\x1f"));
        root.appendChild(source.createTextNode(QString::fromUtf8("a\tb\nc\x0b")));
        QDomDocument doc;
        ASSERT_TRUE(LoadXmlFromScrambled(SaveXmlToScrambled(source), doc));
        EXPECT_EQ(doc.documentElement().attribute("Caption"), QStringLiteral("客户名称"));
        EXPECT_EQ(doc.documentElement().text(), QStringLiteral("a\tb\nc"));
    }
}

TEST(ScrambleXml, EmptyTextGivesNoDocumentAndMalformedTextRaises)
{
    QDomDocument doc = mhgbk::newXml("Old");
    EXPECT_FALSE(LoadXmlFromScrambled(QString(), doc));
    EXPECT_TRUE(doc.isNull());
    // No document saves as an empty text, which reads as no document again.
    EXPECT_TRUE(SaveXmlToScrambled(QDomDocument()).isEmpty());

    // Well-formed hexadecimal, but not XML once unscrambled.
    expectDamaged(ScrambleXmlText("<a><b></a>", Key));
    // A stored text cut short.
    const QString whole = SaveXmlToScrambled(chineseDocument());
    expectDamaged(whole.left(whole.size() / 2));
    expectDamaged(whole.left(whole.size() - 1));
    // Scrambled with another key.
    expectDamaged(ScrambleXmlText(mhgbk::writeXml(chineseDocument()), "zzzzzz"));
}
