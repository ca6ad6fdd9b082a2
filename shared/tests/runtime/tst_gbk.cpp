/*
 * Checks conversion between QString and GBK bytes, and reading and writing XML in that encoding.
 * The tests look at the raw bytes as well as the round trip, because an encoder and decoder that
 * were wrong in the same way would still agree with each other.
 */
#include "mhGbk.h"

#include <gtest/gtest.h>

TEST(Gbk, ChineseTextRoundTripsThroughGbkBytes)
{
    const QString text = QStringLiteral("客户关系管理：报价单、销售单 ABC 123");
    // The full-width colon and comma count among the 14 two-byte characters, so 28 + 8 gives 36
    // bytes.
    const QByteArray bytes = mhgbk::encode(text);
    // Two bytes per Chinese character in GBK, one per ASCII character.
    EXPECT_EQ(bytes.size(), 14 * 2 + 8);
    EXPECT_EQ(mhgbk::decode(bytes), text);
    // "中" is D6 D0 in GBK.
    EXPECT_EQ(mhgbk::encode(QStringLiteral("中")), QByteArray("\xD6\xD0"));
}

TEST(Gbk, DeclaredXmlIsWrittenAndReadAsGbk)
{
    QDomDocument doc = mhgbk::newXml("FrameXml");
    QDomElement field = doc.createElement("Field");
    field.setAttribute("Caption", QStringLiteral("客户名称"));
    doc.documentElement().appendChild(field);

    const QByteArray bytes = mhgbk::writeXml(doc);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GBK\"?>"));
    EXPECT_TRUE(bytes.contains(mhgbk::encode(QStringLiteral("客户名称"))));
    // A GBK declaration over a UTF-8 body would be unreadable to other programs, so the UTF-8 form
    // must be absent.
    EXPECT_FALSE(bytes.contains(QStringLiteral("客户名称").toUtf8()));

    QDomDocument back;
    QString error;
    ASSERT_TRUE(mhgbk::readXml(bytes, back, &error)) << error.toStdString();
    EXPECT_EQ(back.documentElement().tagName(), "FrameXml");
    EXPECT_EQ(back.documentElement().firstChildElement("Field").attribute("Caption"),
              QStringLiteral("客户名称"));
}

TEST(Gbk, UndeclaredXmlIsReadAsUtf8AndMalformedXmlIsReported)
{
    QDomDocument doc;
    ASSERT_TRUE(mhgbk::readXml(QStringLiteral("<a b=\"中文\"/>").toUtf8(), doc));
    EXPECT_EQ(doc.documentElement().attribute("b"), QStringLiteral("中文"));

    QString error;
    EXPECT_FALSE(mhgbk::readXml("<a><b></a>", doc, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Gbk, CharactersOutsideGbkAreNotLost)
{
    // QString holds the emoji as a surrogate pair, and both halves must survive.
    const QString text = QStringLiteral("䶮 😀 客户");
    EXPECT_EQ(mhgbk::decode(mhgbk::encode(text)), text);
}
