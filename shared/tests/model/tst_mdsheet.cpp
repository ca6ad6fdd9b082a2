/*
 * Checks how a TMdSheet builds, loads, changes and saves its XML document. Most tests start from a
 * skeleton, made when the stored text is a null QString, or from a scrambled sheet text made by
 * the helpers below. They then call the sheet's methods and compare attributes, child order or the
 * canonical text of the whole document. Round-trip tests save with SaveXmlToScrambled and hand the
 * result to a second sheet. The public node members are live handles into XmlDoc, so a change
 * through one shows up in the document, and several tests rely on that.
 */
#include "TMdSheet.h"
#include "mhGbk.h"
#include "tstSheets.h"
#include "tstXmlText.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <iterator>

using namespace tstsheets;

// Readable failure output for texts and text lists.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace
{

// A customer sheet as an installation stores it: system and user master fields, a field with children, a
// related field, a passive relation, keys, a detail sheet and a code rule of three parts.
const char *const StoredCustomer = R"(<?xml version="1.0" encoding="GBK"?>
<FrameXml Caption="客户" DtName="t_Customer" NodeType="0" CheckState="2" Remark="客户资料" IsSellObj="1"
 IsAuditObj="0" MdRcQryByRule="1" QuickQryName="Name" MdKeyFtName="Code"
 RcIdentifier="{A225ADB2-162D-46A7-892C-BF87BF061B25}">
 <MstTb Caption="主表字段" CheckState="2" NodeType="1">
  <Code DBFieldName="Code" Caption="编码" DBDataType="1" DBSize="100" NodeType="4" SysHoldField="1"
   CheckState="2" FtVisible="1"/>
  <Name DBFieldName="Name" Caption="客户名称" DBDataType="1" DBSize="200" NodeType="4" FtType="0" FtVisible="1"
   FtDragCtr="1" CheckState="1" Remark="a'b&quot;c&lt;d&gt;&amp;e"/>
  <Phone DBFieldName="Phone" Caption="固定电话" DBDataType="1" DBSize="50" NodeType="4" FtType="7" FtVisible="1"
   FtDragCtr="1" CheckState="1" DropDownItems="甲&#10;乙"/>
  <Credit DBFieldName="Credit" Caption="信用额度" DBDataType="7" DBSize="4" NodeType="4" SysHoldField="1"
   CheckState="2" DBIsNotNull="1" DBDefaultValue="0" FtVisible="1" FieldGroup="1"/>
  <Area DBFieldName="Area" Caption="区域" DBDataType="1" DBSize="50" NodeType="4" FtType="1" FtVisible="1">
   <AreaInfoRltFts><Province/><City/></AreaInfoRltFts>
  </Area>
 </MstTb>
 <RltTbs Caption="关联字段" CheckState="2" NodeType="2">
  <RltDt_0F3C5A2B9D8E4F60A1B2C3D4E5F60718 MdSheetID="{1ECADF42-296F-4C70-BE40-E1DFD858B496}" DtName="s_User"
   RltTableCaption="人员" DBFieldName="Name" Caption="业务员" DtAlias="RltDt_0F3C5A2B9D8E4F60A1B2C3D4E5F60718"
   RltDtMappingFtName="SalesUserID" RltDtMappingValuesFtName="SalesUserIDValues" NodeType="3" CheckState="1"
   DBDataType="29" RltMulitiSel="0" Remark="" FtVisible="1"/>
 </RltTbs>
 <PassiveRlt>
  <Name RltDtMappingFtName="CustomerID" DtName="t_Contact" MdSheetID="{FE1677D6-A668-4F56-AB60-AD942DB09CC2}"/>
 </PassiveRlt>
 <DBPrimarykeys><PRIMARY FieldNames="Serial" IndexUnique="1"/></DBPrimarykeys>
 <DBIndexs><INDEX_Def FieldNames="ID" IndexUnique="1"/></DBIndexs>
 <DetailMS>
  <t_CustomerLine Caption="客户明细" MdSheetID="{2A9E1C44-0B7D-4C1E-9F3A-6D5B8E7C1A20}" DtName="t_CustomerLine"/>
 </DetailMS>
 <CodeRule GuidStr="{5B0E8F5C-3C2D-4E1A-9B7F-0A1B2C3D4E5F}">
  <P1 CodeRlType="常量" ConstValue="KH"/>
  <P2 CodeRlType="日期" DateMask="yyyymm"/>
  <P3 CodeRlType="流水号" NumLength="4" NumClearType="2" GuidStr="{9C8B7A60-5F4E-4D3C-2B1A-0F9E8D7C6B5A}"/>
 </CodeRule>
</FrameXml>)";

// Builds the text that the sheet constructor takes as its fourth argument: the XML is encoded to
// GBK bytes first and those bytes are scrambled, the reverse of the order in savedBytes.
QString storedForm(const QString &xml)
{
    return ScrambleXmlText(mhgbk::encode(xml), MhScrambleKey);
}

// Sends the expected XML through the same GBK encoding and reader as a stored sheet, so a
// comparison shows only what the sheet itself changed. A failed parse is recorded as a test
// failure, but the function still returns a text.
QString canonicalOfXml(const QString &xml)
{
    QDomDocument doc;
    EXPECT_TRUE(mhgbk::readXml(mhgbk::encode(xml), doc));
    return tstxml::canonical(doc);
}

// Undoes only the scrambling. The result is still GBK bytes, so tests can look at the XML
// declaration and at encoded characters exactly as they were written.
QByteArray savedBytes(const TMdSheet &sheet)
{
    return UnscrambleXmlText(SaveXmlToScrambled(sheet.XmlDoc), MhScrambleKey);
}

// Lists direct child elements in document order and keeps duplicates. Text nodes, comments and
// deeper levels are left out, so an order check sees elements only.
QStringList childNames(const QDomElement &parent)
{
    QStringList names;
    for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        names << c.tagName();
    return names;
}

// The element fields must be the document's own children, not detached copies.
void expectNodesInDocument(const TMdSheet &sheet)
{
    const QDomElement root = sheet.XmlDoc.documentElement();
    // Equality of QDomNode means the same underlying node, not equal content, so a clone with
    // identical attributes fails here.
    EXPECT_EQ(sheet.RootNode, root);
    // Pointers are used so that the sheet's own members are examined. A section that was never
    // found is a null element, and it fails on both its tag name and its parent.
    const std::pair<const QDomElement *, const char *> nodes[] = {
        {&sheet.MstTbNode, "MstTb"},           {&sheet.RltTbsNode, "RltTbs"},
        {&sheet.PassiveRltNode, "PassiveRlt"}, {&sheet.CodeRuleNode, "CodeRule"},
        {&sheet.DetailMSNode, "DetailMS"},
    };
    for (const auto &[node, name] : nodes) {
        EXPECT_EQ(node->tagName(), name);
        EXPECT_EQ(node->parentNode(), root) << name;
    }
}

// Thirty-two upper-case hexadecimal digits without braces or hyphens. This form is used inside
// element names, where XML does not allow braces.
const QRegularExpression GuidKey("^[0-9A-F]{32}$");
// The braced form with groups of 8-4-4-4-12 digits, used where the GUID is an attribute value
// rather than part of a name.
const QRegularExpression BracedGuid("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");

} // namespace

// A null stored text asks for a new document instead of failing as damaged text, and the sections,
// defaults and code rule GUID must all be there straight after construction.
TEST(MdSheet, NewSheetGetsTheSkeleton)
{
    TMdSheet sheet("{11111111-2222-3333-4444-555555555555}", "t_Goods", QStringLiteral("商品"), QString());
    expectNodesInDocument(sheet);
    EXPECT_EQ(sheet.ID, "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(sheet.RootNode.tagName(), "FrameXml");
    // The order differs from what loading produces: here CodeRule comes last, while a loaded sheet
    // that lacks both gets CodeRule before DetailMS. The two DB sections also belong to the
    // skeleton only and are not added on load.
    EXPECT_EQ(childNames(sheet.RootNode), QStringList({"MstTb", "RltTbs", "PassiveRlt", "DBPrimarykeys",
                                                       "DBIndexs", "DetailMS", "CodeRule"}));
    EXPECT_EQ(sheet.RootNode.attribute("CheckState"), "2");
    EXPECT_EQ(sheet.RootNode.attribute("NodeType"), "0");
    EXPECT_EQ(sheet.RootNode.attribute("IsSellObj"), "0");
    EXPECT_TRUE(sheet.GetMdRcQryByRule());
    EXPECT_EQ(sheet.GetDtName(), "t_Goods");
    EXPECT_EQ(sheet.GetCaption(), QStringLiteral("商品"));
    EXPECT_EQ(sheet.MstTbNode.attribute("Caption"), QStringLiteral("主表字段"));
    EXPECT_EQ(sheet.MstTbNode.attribute("CheckState"), "2");
    EXPECT_EQ(sheet.MstTbNode.attribute("NodeType"), "1");
    EXPECT_EQ(sheet.RltTbsNode.attribute("Caption"), QStringLiteral("关联字段"));
    EXPECT_EQ(sheet.RltTbsNode.attribute("NodeType"), "2");

    const QString guid = sheet.CodeRuleNode.attribute("GuidStr");
    EXPECT_TRUE(BracedGuid.match(guid).hasMatch()) << guid.toStdString();
    // A second sheet shows that the GUID is made anew for each skeleton and is not a constant.
    TMdSheet other("", "", "", QString());
    EXPECT_NE(other.CodeRuleNode.attribute("GuidStr"), guid);

    EXPECT_TRUE(savedBytes(sheet).startsWith(R"(<?xml version="1.0" encoding="GBK"?>)"));
}

// Loading and saving must lose nothing, including parts that have no accessor such as the children
// of Area, so the whole document is compared before single values are checked.
TEST(MdSheet, StoredSheetRoundTripsUnchanged)
{
    const QString xml = QString::fromUtf8(StoredCustomer);
    // The table name and caption repeat those in the stored XML. The constructor writes its
    // arguments over the stored values, so other arguments would make the comparison below fail.
    TMdSheet sheet(Customers, "t_Customer", QStringLiteral("客户"), storedForm(xml));
    expectNodesInDocument(sheet);
    EXPECT_EQ(tstxml::canonical(sheet.XmlDoc), canonicalOfXml(xml));

    const QByteArray bytes = savedBytes(sheet);
    EXPECT_TRUE(bytes.startsWith(R"(<?xml version="1.0" encoding="GBK"?>)"));
    // Chinese text has to be written as GBK bytes. A writer that fell back to numeric character
    // references would still parse, but it would fail here.
    EXPECT_TRUE(bytes.contains(mhgbk::encode(QStringLiteral("客户名称"))));

    // Loaded again from what it saved, as the next session would.
    TMdSheet again(Customers, "t_Customer", QStringLiteral("客户"), SaveXmlToScrambled(sheet.XmlDoc));
    EXPECT_EQ(tstxml::canonical(again.XmlDoc), canonicalOfXml(xml));
    EXPECT_EQ(childNames(again.MstTbNode), QStringList({"Code", "Name", "Phone", "Credit", "Area"}));
    // Quotes, angle brackets and the ampersand must be escaped once on saving and unescaped once
    // on loading. Escaping twice would show up as a literal entity in this value.
    EXPECT_EQ(again.MstTbNode.firstChildElement("Name").attribute("Remark"), "a'b\"c<d>&e");
    // An XML parser turns a raw line break inside an attribute into a space, so the writer has to
    // emit it as a character reference for the two items to stay apart.
    EXPECT_EQ(again.MstTbNode.firstChildElement("Phone").attribute("DropDownItems"),
              QStringLiteral("甲\n乙"));
    EXPECT_EQ(again.GetQuickQryName(), "Name");
    EXPECT_EQ(again.GetRcIdentifier(), CustomerKind);
    EXPECT_TRUE(again.GetIsSellObj());
    EXPECT_FALSE(again.GetIsAuditObj());
    EXPECT_EQ(childNames(again.CodeRuleNode), QStringList({"P1", "P2", "P3"}));
    EXPECT_EQ(again.DetailMSNode.firstChildElement().attribute("DtName"), "t_CustomerLine");
    EXPECT_TRUE(again.HasPassiveRlt("Name"));
}

// The round trip for a sheet put together through the adding methods, with nodes appended directly
// to two sections as well. It covers attributes that the stored sample does not contain.
TEST(MdSheet, BuiltSheetRoundTripsUnchanged)
{
    TMdSheet sheet(Customers, "t_Order", QStringLiteral("销售订单"), QString());
    sheet.AddBaseFields();
    // Group 2 puts fields in both sections: the audit state and time among the main fields and the
    // audit user among the related ones.
    sheet.AddSysFieldGroup(2);
    sheet.AddMstField("Amount", QStringLiteral("金额"), 0, 7, 2, QStringLiteral("含税"));
    sheet.AddMstField(TMdSheet::NewMstFieldName(), QStringLiteral("交货时间"), 0, 11, 0, QString());
    sheet.AddRltField(Customers, "t_Customer", QStringLiteral("客户"), "Name", QStringLiteral("客户名称"),
                      "CustomerID", "CustomerIDValues", 1, QString());
    sheet.AddPassiveRlt("Code", "{2A9E1C44-0B7D-4C1E-9F3A-6D5B8E7C1A20}", "t_Invoice", "OrderID");
    // The element is created by the sheet's own XmlDoc and appended through DetailMSNode, which
    // changes the document in place with no further call.
    QDomElement line = sheet.XmlDoc.createElement("t_OrderLine");
    line.setAttribute("DtName", "t_OrderLine");
    line.setAttribute("MdSheetID", "{3B0F2D55-1C8E-4D2F-8A4B-7E6C9F8D2B31}");
    sheet.DetailMSNode.appendChild(line);
    QDomElement part = sheet.XmlDoc.createElement("P1");
    part.setAttribute("CodeRlType", QStringLiteral("常量"));
    part.setAttribute("ConstValue", "SO");
    sheet.CodeRuleNode.appendChild(part);
    sheet.SetIsAuditObj(true);
    sheet.SetMstMsCaption(QStringLiteral("订单"));
    // Taken after the last change, since the reloaded sheet is compared with exactly this state.
    const QString before = tstxml::canonical(sheet.XmlDoc);

    TMdSheet loaded(Customers, "t_Order", QStringLiteral("销售订单"), SaveXmlToScrambled(sheet.XmlDoc));
    EXPECT_EQ(tstxml::canonical(loaded.XmlDoc), before);
    EXPECT_TRUE(loaded.GetIsAuditObj());
    EXPECT_EQ(loaded.GetMstMsCaption(), QStringLiteral("订单"));
    // The related field is looked up by its shown-value column, not by CustomerID, which
    // FindFieldNode would not find.
    EXPECT_EQ(loaded.FindFieldNode("CustomerIDValues").attribute("MdSheetID"), Customers);
}

TEST(MdSheet, CreateTakesDtNameAndCaptionFromTheRow)
{
    // The stored XML says t_Customer and 客户 while the arguments say t_Client and 客户档案. The
    // arguments win, and the other root attributes, such as the remark, keep their stored values.
    TMdSheet sheet(Customers, "t_Client", QStringLiteral("客户档案"),
                   storedForm(QString::fromUtf8(StoredCustomer)));
    EXPECT_EQ(sheet.GetDtName(), "t_Client");
    EXPECT_EQ(sheet.GetCaption(), QStringLiteral("客户档案"));
    EXPECT_EQ(sheet.GetRemark(), QStringLiteral("客户资料"));
}

// The XML is kept unscrambled to stay readable; the test passes it through storedForm before
// loading.
struct SparseCase {
    const char *name;
    const char *xml;
    QStringList children; // root children after loading
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the same namespace
// as its type. Without it a failing parameter is printed as raw bytes.
void PrintTo(const SparseCase &c, std::ostream *os)
{
    *os << c.name;
}

class SparseSheet : public ::testing::TestWithParam<SparseCase>
{
};

// Sections that are missing get created on load, whereas missing attributes are covered by the
// getters' defaults. An attribute that is present but empty must read the same as an absent one.
TEST_P(SparseSheet, GainsMissingSectionsAndDefaults)
{
    const auto &c = GetParam();
    TMdSheet sheet("", "t_X", "X", storedForm(QString::fromUtf8(c.xml)));
    expectNodesInDocument(sheet);
    EXPECT_EQ(childNames(sheet.RootNode), c.children);
    // The two name getters have defaults of their own, ID and Code. The texts checked below fall
    // back to an empty string.
    EXPECT_EQ(sheet.GetQuickQryName(), "ID");
    EXPECT_EQ(sheet.GetMdKeyFtName(), "Code");
    EXPECT_EQ(sheet.GetRemark(), "");
    EXPECT_EQ(sheet.GetMstMsID(), "");
    EXPECT_EQ(sheet.GetMstMsCaption(), "");
    EXPECT_EQ(sheet.GetRcIdentifier(), "");
    // An absent or empty flag reads as false without throwing. That includes MdRcQryByRule, which
    // is true on a new sheet because the skeleton sets it.
    for (auto flag : {&TMdSheet::GetIsAuditObj, &TMdSheet::GetIsChargeObj, &TMdSheet::GetIsChildPageObj,
                      &TMdSheet::GetIsTouchObj, &TMdSheet::GetIsDetialObj, &TMdSheet::GetIsMultiRltObj,
                      &TMdSheet::GetIsPurchaseObj, &TMdSheet::GetIsSellObj, &TMdSheet::GetMdRcQryByRule})
        EXPECT_FALSE((sheet.*flag)());
    // Lookups in sections that were only just created return a null element or false, so callers
    // can ask before any field exists.
    EXPECT_TRUE(sheet.FindFieldNode("Code").isNull());
    EXPECT_FALSE(sheet.HasPassiveRlt("Code"));
}

// Present sections stay where they are, and missing ones are appended in the order MstTb, RltTbs,
// PassiveRlt, CodeRule, DetailMS. With CodeRule, Other and MstTb present, the result is CodeRule,
// Other, MstTb, RltTbs, PassiveRlt, DetailMS: the unknown section survives and only three are
// added.
INSTANTIATE_TEST_SUITE_P(
    MdSheet, SparseSheet,
    ::testing::Values(
        SparseCase{"RootOnly",
                   R"(<?xml version="1.0" encoding="GBK"?><FrameXml/>)",
                   {"MstTb", "RltTbs", "PassiveRlt", "CodeRule", "DetailMS"}},
        SparseCase{
            "NoDetailMS",
            R"(<FrameXml><MstTb/><RltTbs/><PassiveRlt/><DBPrimarykeys/><DBIndexs/><CodeRule/></FrameXml>)",
            {"MstTb", "RltTbs", "PassiveRlt", "DBPrimarykeys", "DBIndexs", "CodeRule", "DetailMS"}},
        SparseCase{"SectionsKeptWhereTheyStand",
                   R"(<FrameXml><CodeRule/><Other/><MstTb/></FrameXml>)",
                   {"CodeRule", "Other", "MstTb", "RltTbs", "PassiveRlt", "DetailMS"}},
        SparseCase{"EmptyAttributes",
                   R"(<FrameXml QuickQryName="" MdKeyFtName="" IsSellObj=""/>)",
                   {"MstTb", "RltTbs", "PassiveRlt", "CodeRule", "DetailMS"}},
        SparseCase{"AnyRootName",
                   R"(<Sheet><MstTb/></Sheet>)",
                   {"MstTb", "RltTbs", "PassiveRlt", "CodeRule", "DetailMS"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Here text is the stored form itself and reaches the sheet unchanged, unlike the xml member of
// SparseCase.
struct DamagedCase {
    const char *name;
    QString text;
};

void PrintTo(const DamagedCase &c, std::ostream *os)
{
    *os << c.name;
}

class DamagedSheet : public ::testing::TestWithParam<DamagedCase>
{
};

// Damaged text must fail in both ways of loading: in the constructor, and in LoadFrameXml on a
// sheet that already has content.
TEST_P(DamagedSheet, IsReportedNotLoaded)
{
    const auto &c = GetParam();
    // A try block is used instead of EXPECT_THROW because the kind and message of the exception
    // are checked too. FAIL ends the test at once if the sheet loads.
    try {
        TMdSheet sheet(Customers, "t_X", "X", c.text);
        FAIL() << "a damaged sheet loaded";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Kind(), 2);
        // The message has to carry the sheet's ID, so that a report tells which stored sheet is
        // broken.
        EXPECT_TRUE(e.Message().contains(Customers)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("配置已损坏"))) << e.Message().toStdString();
    }

    // A sheet in use keeps its document when a damaged text is loaded into it.
    TMdSheet sheet(Customers, "t_X", "X", QString());
    // The base fields make the document differ from a bare skeleton, so a failed load that reset
    // the sheet would be noticed below.
    sheet.AddBaseFields();
    const QString before = tstxml::canonical(sheet.XmlDoc);
    EXPECT_THROW(sheet.LoadFrameXml(c.text), TMhRegError);
    EXPECT_EQ(tstxml::canonical(sheet.XmlDoc), before);
    // The node members must still belong to the kept document. Replacing them before the new text
    // has parsed would leave them pointing into a discarded one.
    expectNodesInDocument(sheet);
}

// The cases fail at different stages. Some are not valid scrambled text, and others unscramble but
// do not hold well-formed XML. Three blanks count as damage, although a null text means a new
// sheet. The cut at 400 characters is even, so that case does not merely repeat the odd digit one.
INSTANTIATE_TEST_SUITE_P(
    MdSheet, DamagedSheet,
    ::testing::Values(
        DamagedCase{"StartPairOnly", "A7"}, DamagedCase{"OddDigit", storedForm("<FrameXml/>") + "3"},
        DamagedCase{"NotHexadecimal", "A7ZZ10"}, DamagedCase{"Blank", "   "},
        DamagedCase{"PlainXml", "<FrameXml/>"}, DamagedCase{"NotXml", storedForm(QStringLiteral("客户资料"))},
        DamagedCase{"Truncated", storedForm(QString::fromUtf8(StoredCustomer)).left(400)},
        DamagedCase{"BadElementName", storedForm("<FrameXml><MstTb><my field/></MstTb></FrameXml>")}),
    [](const auto &info) { return std::string(info.param.name); });

// Ties an attribute name to the setter and getter that must use it, so one test body serves all
// the flags.
struct FlagCase {
    const char *attribute;
    void (TMdSheet::*set)(bool);
    bool (TMdSheet::*get)() const;
};

void PrintTo(const FlagCase &c, std::ostream *os)
{
    *os << c.attribute;
}

class SheetFlag : public ::testing::TestWithParam<FlagCase>
{
};

// The setter is checked against the raw attribute before the getter is used. A setter and getter
// that shared a wrong attribute name would otherwise agree with each other.
TEST_P(SheetFlag, WrittenAsOneOrZeroAndReadAsOne)
{
    const auto &c = GetParam();
    TMdSheet sheet("", "", "", QString());
    (sheet.*c.set)(true);
    EXPECT_EQ(sheet.RootNode.attribute(c.attribute), "1");
    EXPECT_TRUE((sheet.*c.get)());
    (sheet.*c.set)(false);
    EXPECT_EQ(sheet.RootNode.attribute(c.attribute), "0");
    EXPECT_FALSE((sheet.*c.get)());
    // Only the number 1 means true. 2 is a readable number and gives false, not an error.
    sheet.RootNode.setAttribute(c.attribute, 2);
    EXPECT_FALSE((sheet.*c.get)());
    // Text that is no number throws instead of reading as false, so a damaged flag is not mistaken
    // for one that is switched off.
    sheet.RootNode.setAttribute(c.attribute, "yes");
    EXPECT_THROW((sheet.*c.get)(), TMhRegError);
}

// The attribute strings are the spelling used in stored sheets. Changing a letter in the class
// would leave the values of existing sheets unread, and the raw attribute check catches that.
INSTANTIATE_TEST_SUITE_P(
    MdSheet, SheetFlag,
    ::testing::Values(FlagCase{"IsAuditObj", &TMdSheet::SetIsAuditObj, &TMdSheet::GetIsAuditObj},
                      FlagCase{"IsChargeObj", &TMdSheet::SetIsChargeObj, &TMdSheet::GetIsChargeObj},
                      FlagCase{"IsChildPageObj", &TMdSheet::SetIsChildPageObj, &TMdSheet::GetIsChildPageObj},
                      FlagCase{"IsTouchObj", &TMdSheet::SetIsTouchObj, &TMdSheet::GetIsTouchObj},
                      FlagCase{"IsDetialObj", &TMdSheet::SetIsDetialObj, &TMdSheet::GetIsDetialObj},
                      FlagCase{"IsMultiRltObj", &TMdSheet::SetIsMultiRltObj, &TMdSheet::GetIsMultiRltObj},
                      FlagCase{"IsPurchaseObj", &TMdSheet::SetIsPurchaseObj, &TMdSheet::GetIsPurchaseObj},
                      FlagCase{"IsSellObj", &TMdSheet::SetIsSellObj, &TMdSheet::GetIsSellObj}),
    [](const auto &info) { return std::string(info.param.attribute); });

// The same arrangement as FlagCase, for root attributes that hold text.
struct TextCase {
    const char *attribute;
    void (TMdSheet::*set)(const QString &);
    QString (TMdSheet::*get)() const;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.attribute;
}

class SheetText : public ::testing::TestWithParam<TextCase>
{
};

// The value mixes a Chinese character with every character XML treats specially in an attribute,
// so it tests encoding and escaping together.
TEST_P(SheetText, SetterWritesTheRootAttribute)
{
    const auto &c = GetParam();
    TMdSheet sheet("", "", "", QString());
    (sheet.*c.set)(QStringLiteral("值<&\"'>"));
    EXPECT_EQ(sheet.RootNode.attribute(c.attribute), QStringLiteral("值<&\"'>"));
    // The table name and caption are taken from the changed sheet. The constructor overwrites
    // both, so fixed arguments would wipe out the value under test in the Caption and DtName
    // cases.
    TMdSheet loaded("", sheet.GetDtName(), sheet.GetCaption(), SaveXmlToScrambled(sheet.XmlDoc));
    EXPECT_EQ((loaded.*c.get)(), QStringLiteral("值<&\"'>"));
}

INSTANTIATE_TEST_SUITE_P(
    MdSheet, SheetText,
    ::testing::Values(TextCase{"Caption", &TMdSheet::SetCaption, &TMdSheet::GetCaption},
                      TextCase{"DtName", &TMdSheet::SetDtName, &TMdSheet::GetDtName},
                      TextCase{"MstMsCaption", &TMdSheet::SetMstMsCaption, &TMdSheet::GetMstMsCaption},
                      TextCase{"MstMsID", &TMdSheet::SetMstMsID, &TMdSheet::GetMstMsID},
                      TextCase{"Remark", &TMdSheet::SetRemark, &TMdSheet::GetRemark},
                      TextCase{"RcIdentifier", &TMdSheet::SetRcIdentifier, &TMdSheet::GetRcIdentifier}),
    [](const auto &info) { return std::string(info.param.attribute); });

// Fixes the search order and the limits of FindFieldNode: main fields by element name first, then
// related fields by RltDtMappingValuesFtName.
TEST(MdSheet, FindFieldNodeLooksAtMainFieldsThenShownValues)
{
    TMdSheet sheet(Customers, "t_Customer", "", storedForm(QString::fromUtf8(StoredCustomer)));
    EXPECT_EQ(sheet.FindFieldNode("Phone").attribute("Caption"), QStringLiteral("固定电话"));
    EXPECT_EQ(sheet.FindFieldNode("SalesUserIDValues").attribute("Caption"), QStringLiteral("业务员"));
    // The related field is found by its shown-value column only, and names are case-sensitive.
    EXPECT_TRUE(sheet.FindFieldNode("SalesUserID").isNull());
    EXPECT_TRUE(sheet.FindFieldNode("phone").isNull());
    // Province exists in the sample, but two levels below Area. Only direct children of the main
    // section count as fields.
    EXPECT_TRUE(sheet.FindFieldNode("Province").isNull());
    EXPECT_TRUE(sheet.FindFieldNode("").isNull());

    // A main field wins over a related field showing a value of the same name.
    sheet.AddRltField("{X}", "t_Y", "Y", "Name", "Y", "PhoneID", "Phone", 0, "");
    // Both sections now have a match for Phone, so the parent node shows which of them was
    // returned.
    EXPECT_EQ(sheet.FindFieldNode("Phone").parentNode(), sheet.MstTbNode);
}

// currentTime says whether a field of this data type is expected to get the default input 当前时间.
struct MstFieldCase {
    int dbDataType;
    bool currentTime;
};

void PrintTo(const MstFieldCase &c, std::ostream *os)
{
    *os << "type " << c.dbDataType;
}

class MstFieldType : public ::testing::TestWithParam<MstFieldCase>
{
};

// Besides the default input, this pins the full set of attributes that a user field is created
// with.
TEST_P(MstFieldType, DefaultInputOnlyForTimes)
{
    const auto &c = GetParam();
    TMdSheet sheet("", "", "", QString());
    const QDomElement e =
        sheet.AddMstField("F", QStringLiteral("字段"), 5, c.dbDataType, 30, QStringLiteral("说明"));
    EXPECT_EQ(e.parentNode(), sheet.MstTbNode);
    EXPECT_EQ(e.tagName(), "F");
    const std::pair<const char *, QString> expected[] = {
        {"DBFieldName", "F"},
        {"Caption", QStringLiteral("字段")},
        {"DBDataType", QString::number(c.dbDataType)},
        {"DBSize", "30"},
        {"Remark", QStringLiteral("说明")},
        {"NodeType", "4"},
        {"FtType", "5"},
        {"FtVisible", "1"},
        {"FtDragCtr", "1"},
        {"CheckState", "1"},
    };
    for (const auto &[name, value] : expected)
        EXPECT_EQ(e.attribute(name), value) << name;
    // Presence is tested on its own because attribute() returns an empty string both for a missing
    // attribute and for an empty one.
    EXPECT_EQ(e.hasAttribute("DefInPutValue"), c.currentTime);
    EXPECT_EQ(e.attribute("DefInPutValue"), c.currentTime ? QStringLiteral("当前时间") : QString());
    // The ten attributes listed above plus DefInPutValue make eleven. The exact count fails when a
    // new attribute is written without being added to the list.
    EXPECT_EQ(e.attributes().count(), c.currentTime ? 11 : 10);
}

// Types 10 and 11 get the default input. Type 9 lies just below them and guards the lower edge of
// that range.
INSTANTIATE_TEST_SUITE_P(MdSheet, MstFieldType,
                         ::testing::Values(MstFieldCase{1, false}, MstFieldCase{9, false},
                                           MstFieldCase{10, true}, MstFieldCase{11, true},
                                           MstFieldCase{16, false}),
                         [](const auto &info) { return "Type" + std::to_string(info.param.dbDataType); });

// The field name becomes an element name, so a bad one would produce a document that cannot be
// loaded again. It therefore has to be refused when the field is added, not when the sheet is
// saved.
TEST(MdSheet, AddMstFieldRefusesNamesThatWouldSpoilTheSheet)
{
    TMdSheet sheet("", "", "", QString());
    sheet.AddBaseFields();
    const QString before = tstxml::canonical(sheet.XmlDoc);
    // Code is refused because the base fields already contain it. The others cannot serve as field
    // element names: empty, with a space, starting with a digit, with an angle bracket, and with a
    // colon, which XML reserves for namespace prefixes.
    for (const QString &name : {QString("Code"), QString(), QString("my field"), QString("1st"),
                                QString("a<b"), QString("ns:name")})
        EXPECT_THROW(sheet.AddMstField(name, "x", 0, 1, 10, ""), TMhRegError) << name.toStdString();
    EXPECT_EQ(tstxml::canonical(sheet.XmlDoc), before);
    // Names the database and the parser both take.
    for (const QString &name :
         {QStringLiteral("客户等级"), QStringLiteral("_x.y-2"), TMdSheet::NewMstFieldName()})
        EXPECT_FALSE(sheet.AddMstField(name, "x", 0, 1, 10, "").isNull());
    // Accepted names must also survive the parser, which only a reload can show.
    TMdSheet loaded("", "", "", SaveXmlToScrambled(sheet.XmlDoc));
    EXPECT_EQ(tstxml::canonical(loaded.XmlDoc), tstxml::canonical(sheet.XmlDoc));
}

// RltDtMappingFtName decides whether a related field already exists. The element name cannot do
// so, since it contains a newly made GUID.
TEST(MdSheet, AddRltFieldIsKeyedByItsMappingField)
{
    TMdSheet sheet("", "", "", QString());
    const QDomElement e =
        sheet.AddRltField("{S}", "t_Supplier", QStringLiteral("供应商"), "Name", QStringLiteral("供应商名称"),
                          "SupplierID", "SupplierIDValues", 1, QStringLiteral("备注"));
    EXPECT_EQ(e.parentNode(), sheet.RltTbsNode);
    // Stops the test when the prefix is wrong, because the next check cuts off exactly these six
    // characters and expects only the GUID digits after them.
    ASSERT_TRUE(e.tagName().startsWith("RltDt_"));
    EXPECT_TRUE(GuidKey.match(e.tagName().mid(6)).hasMatch()) << e.tagName().toStdString();
    const std::pair<const char *, QString> expected[] = {
        {"MdSheetID", "{S}"},
        {"DtName", "t_Supplier"},
        {"RltTableCaption", QStringLiteral("供应商")},
        {"DBFieldName", "Name"},
        {"Caption", QStringLiteral("供应商名称")},
        {"DtAlias", e.tagName()},
        {"RltDtMappingFtName", "SupplierID"},
        {"RltDtMappingValuesFtName", "SupplierIDValues"},
        {"NodeType", "3"},
        {"CheckState", "1"},
        {"DBDataType", "29"},
        {"RltMulitiSel", "1"},
        {"Remark", QStringLiteral("备注")},
        {"FtVisible", "1"},
    };
    for (const auto &[name, value] : expected)
        EXPECT_EQ(e.attribute(name), value) << name;
    // The table above has to be complete: an attribute missing from it makes the count differ.
    EXPECT_EQ(e.attributes().count(), int(std::size(expected)));

    const QString before = tstxml::canonical(sheet.XmlDoc);
    // Every argument except the mapping field SupplierID differs from the first call, yet the
    // existing element comes back and none of the new values are written into it.
    const QDomElement same =
        sheet.AddRltField("{T}", "t_Other", "", "Code", "", "SupplierID", "Other", 0, "");
    EXPECT_EQ(same, e);
    EXPECT_EQ(tstxml::canonical(sheet.XmlDoc), before);
    // The same target sheet under another mapping field is a separate relation with its own alias,
    // so one table can be related to more than once.
    const QDomElement second =
        sheet.AddRltField("{S}", "t_Supplier", "", "Name", "", "Supplier2ID", "", 0, "");
    EXPECT_NE(second.tagName(), e.tagName());
    EXPECT_EQ(sheet.RltTbsNode.childNodes().count(), 2);
}

// Calling AddSysField again must be harmless. An existing field keeps its caption, type and size,
// so a caller cannot use this method to update one.
TEST(MdSheet, AddSysFieldLeavesAnExistingFieldAlone)
{
    TMdSheet sheet("", "", "", QString());
    const QDomElement e = sheet.AddSysField(sheet.MstTbNode, "Flag", QStringLiteral("标记"), 5, 0);
    EXPECT_EQ(e.attribute("DBFieldName"), "Flag");
    EXPECT_EQ(e.attribute("Caption"), QStringLiteral("标记"));
    EXPECT_EQ(e.attribute("DBDataType"), "5");
    EXPECT_EQ(e.attribute("NodeType"), "4");
    EXPECT_EQ(e.attribute("DBSize"), "0");
    EXPECT_EQ(e.attribute("SysHoldField"), "1");
    EXPECT_EQ(e.attribute("CheckState"), "2");
    const QString before = tstxml::canonical(sheet.XmlDoc);
    // Caption, type and size all differ here. The returned element is the original node and the
    // document text does not change.
    EXPECT_EQ(sheet.AddSysField(sheet.MstTbNode, "Flag", "other", 1, 99), e);
    EXPECT_EQ(tstxml::canonical(sheet.XmlDoc), before);
}

// Pins the system fields each table starts with, including their order, keys and index, and shows
// that adding them twice changes nothing.
TEST(MdSheet, BaseFieldsKeysAndIndex)
{
    TMdSheet sheet("", "t_New", "", QString());
    sheet.AddBaseFields();
    // The size comes before the type, so the Serial row {10, 14} means DBSize 10 and DBDataType
    // 14.
    struct Row {
        const char *name;
        int size;
        int type;
        QString caption;
    };
    // The rows stand in the order in which the fields must appear in the main section; the
    // collected names are compared with it after the loop.
    const Row rows[] = {
        {"Serial", 10, 14, "Serial"},
        {"ID", 38, 1, "ID"},
        {"RcRule", 11, 3, "RcRule"},
        {"RcReadOnly", 0, 5, QStringLiteral("只读")},
        {"Code", 100, 1, QStringLiteral("编码")},
        {"Protected", 0, 5, "Protected"},
        {"PYCode", 100, 1, QStringLiteral("拼音编码")},
        {"MstRcMDSheetID", 38, 1, "MstRcMDSheetID"},
        {"MstRcMdSheetIDValues", 200, 1, "MstRcMdSheetIDValues"},
        {"MstRCID", 38, 1, "MstRCID"},
        {"MstRCIDValue", 200, 1, "MstRCIDValue"},
        {"RcIdentifier", 38, 1, "RcIdentifier"},
        {"CreateDate", 0, 11, QStringLiteral("创建时间")},
        {"RcLastModifyDate", 0, 11, QStringLiteral("最近修改时间")},
    };
    QStringList names;
    for (const Row &r : rows) {
        names << r.name;
        const QDomElement e = sheet.FindFieldNode(r.name);
        ASSERT_FALSE(e.isNull()) << r.name;
        EXPECT_EQ(e.attribute("DBSize"), QString::number(r.size)) << r.name;
        EXPECT_EQ(e.attribute("DBDataType"), QString::number(r.type)) << r.name;
        EXPECT_EQ(e.attribute("Caption"), r.caption) << r.name;
        EXPECT_EQ(e.attribute("SysHoldField"), "1") << r.name;
        // names.last() is the current row's name as a QString. Comparing r.name with a literal
        // would compare pointers, not text.
        const bool visible =
            names.last() == "Code" || names.last() == "CreateDate" || names.last() == "RcLastModifyDate";
        // FtVisible is not written as 0 for the hidden fields; it reads as an empty string.
        EXPECT_EQ(e.attribute("FtVisible"), visible ? "1" : "") << r.name;
    }
    EXPECT_EQ(childNames(sheet.MstTbNode), names);
    EXPECT_EQ(sheet.FindFieldNode("Serial").attribute("DBAutoInc"), "1");
    EXPECT_EQ(sheet.FindFieldNode("Serial").attribute("DBIsNotNull"), "1");
    EXPECT_EQ(sheet.FindFieldNode("ID").attribute("DBIsNotNull"), "1");
    // Reads the stored attribute and not the getter's fallback: AddBaseFields sets Code, while a
    // sheet without the attribute answers ID.
    EXPECT_EQ(sheet.RootNode.attribute("QuickQryName"), "Code");
    EXPECT_EQ(sheet.GetMdKeyFtName(), "Code");

    // Serial is the primary key, and ID gets a unique index of its own in the other section.
    const QDomElement primary =
        sheet.RootNode.firstChildElement("DBPrimarykeys").firstChildElement("PRIMARY");
    EXPECT_EQ(primary.attribute("FieldNames"), "Serial");
    EXPECT_EQ(primary.attribute("IndexUnique"), "1");
    const QDomElement index = sheet.RootNode.firstChildElement("DBIndexs").firstChildElement("INDEX_Def");
    EXPECT_EQ(index.attribute("FieldNames"), "ID");
    EXPECT_EQ(index.attribute("IndexUnique"), "1");

    const QString before = tstxml::canonical(sheet.XmlDoc);
    // Comparing the whole document shows that keys and index are not doubled either, which a check
    // of the field names alone would miss.
    sheet.AddBaseFields();
    EXPECT_EQ(tstxml::canonical(sheet.XmlDoc), before);
}

// The names are listed in the order in which the group adds them. Both lists are empty for a
// number that has no group.
struct GroupCase {
    int group;
    QStringList mainFields;
    QStringList relatedFields; // by RltDtMappingFtName
};

void PrintTo(const GroupCase &c, std::ostream *os)
{
    *os << "group " << c.group;
}

class FieldGroup : public ::testing::TestWithParam<GroupCase>
{
};

// Adds one group, checks its marks, removes it, and expects the document to be exactly as it was
// before.
TEST_P(FieldGroup, AddsItsFieldsAndRemovesThemAgain)
{
    const auto &c = GetParam();
    TMdSheet sheet("", "t_Bill", "", QString());
    sheet.AddBaseFields();
    // A user field placed directly in front of the group's fields, to show that removal does not
    // reach beyond the group.
    sheet.AddMstField("Before", "b", 0, 1, 10, "");
    const QString base = tstxml::canonical(sheet.XmlDoc);
    const int baseCount = sheet.MstTbNode.childNodes().count();

    sheet.AddSysFieldGroup(c.group);
    // The fields present before the call are skipped by count, which works because new fields are
    // appended at the end.
    QStringList added = childNames(sheet.MstTbNode).mid(baseCount);
    EXPECT_EQ(added, c.mainFields);
    // Group numbers are taken modulo 128. 129 % 128 = 1, so group 129 adds the fields of group 1
    // and marks them with FieldGroup 1.
    const int group = c.group % 128;
    for (const QString &name : added) {
        const QDomElement e = sheet.FindFieldNode(name);
        EXPECT_EQ(e.attribute("FieldGroup"), QString::number(group)) << name.toStdString();
        // Group 3 is the one whose field is not marked visible.
        EXPECT_EQ(e.attribute("FtVisible"), group == 3 ? "" : "1") << name.toStdString();
        EXPECT_EQ(e.attribute("SysHoldField"), "1") << name.toStdString();
        // A group field that must not be null needs a default of 0, so that a row can be written
        // without a value for it.
        if (e.attribute("DBIsNotNull") == "1") {
            EXPECT_EQ(e.attribute("DBDefaultValue"), "0") << name.toStdString();
        }
    }
    QStringList related;
    for (QDomElement e = sheet.RltTbsNode.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        related << e.attribute("RltDtMappingFtName");
    EXPECT_EQ(related, c.relatedFields);

    // A field of the user's between group fields stays; adjacent group fields all go.
    sheet.AddMstField("After", "a", 0, 1, 10, "");
    // Removal goes by the reduced number, since that is what the fields carry. In the case of
    // group 0, fields without a FieldGroup, such as Before, must not be taken for members of it.
    sheet.RemoveFieldGroup(group);
    EXPECT_EQ(childNames(sheet.MstTbNode).mid(baseCount), QStringList({"After"}));
    EXPECT_FALSE(sheet.RltTbsNode.hasChildNodes());
    sheet.MstTbNode.removeChild(sheet.FindFieldNode("After"));
    // With After taken out, the document must equal the earlier snapshot, so the removal has left
    // no trace in any section.
    EXPECT_EQ(tstxml::canonical(sheet.XmlDoc), base);
}

// Groups 0 and 6 lie on either side of the known range of 1 to 5 and add nothing, without an
// error.
INSTANTIATE_TEST_SUITE_P(
    MdSheet, FieldGroup,
    ::testing::Values(GroupCase{1,
                                {"TotalSellMoney", "TotalGathering", "TotalReceivables", "TotalSalePrepay",
                                 "Credit", "FreeCredit", "LastSaleTime", "FirstSaleTime", "SaleCount"},
                                {}},
                      GroupCase{2, {"AuditState", "AuditDateTime"}, {"AuditUserID"}},
                      GroupCase{3, {"MstBillId"}, {}},
                      GroupCase{4,
                                {"TotalStockMoney", "TotalPayment", "TotalPayable", "TotalPurPrepay",
                                 "LastPurTime", "PurchaseCount"},
                                {}},
                      GroupCase{5, {"FirstContactDate", "LastContactDate", "ContactCount"}, {}},
                      GroupCase{129,
                                {"TotalSellMoney", "TotalGathering", "TotalReceivables", "TotalSalePrepay",
                                 "Credit", "FreeCredit", "LastSaleTime", "FirstSaleTime", "SaleCount"},
                                {}},
                      GroupCase{0, {}, {}}, GroupCase{6, {}, {}}),
    [](const auto &info) { return "Group" + std::to_string(info.param.group); });

// Covers the attributes in which fields differ within a group, and how several groups behave
// together in one sheet.
TEST(MdSheet, FieldGroupDetails)
{
    TMdSheet sheet("", "t_Customer", "", QString());
    sheet.AddSysFieldGroup(1);
    sheet.AddSysFieldGroup(2);
    sheet.AddSysFieldGroup(5);
    const QDomElement credit = sheet.FindFieldNode("Credit");
    EXPECT_EQ(credit.attribute("DBSize"), "4");
    EXPECT_EQ(credit.attribute("DBDataType"), "7");
    EXPECT_EQ(credit.attribute("Caption"), QStringLiteral("信用额度"));
    const QDomElement last = sheet.FindFieldNode("LastSaleTime");
    EXPECT_EQ(last.attribute("DBIsNotNull"), "0");
    // The default must be present though empty. Reading the value alone could not tell that from a
    // missing attribute.
    ASSERT_TRUE(last.hasAttribute("DBDefaultValue"));
    EXPECT_EQ(last.attribute("DBDefaultValue"), "");
    EXPECT_EQ(sheet.FindFieldNode("SaleCount").attribute("DBDataType"), "3");

    const QDomElement state = sheet.FindFieldNode("AuditState");
    EXPECT_EQ(state.attribute("DBSize"), "50");
    EXPECT_EQ(state.attribute("InputType"), QStringLiteral("禁止输入"));
    EXPECT_EQ(state.attribute("ReadOnly"), "1");
    // The shown-value column is spelt AuditUserIdValues, while the mapping field is AuditUserID.
    // The lookup is case-sensitive, so the exact spelling matters.
    const QDomElement user = sheet.FindFieldNode("AuditUserIdValues");
    EXPECT_EQ(user.attribute("MdSheetID"), OrgUsers);
    EXPECT_EQ(user.attribute("DtName"), "s_User");
    EXPECT_EQ(user.attribute("RltTableCaption"), QStringLiteral("人员"));
    EXPECT_EQ(user.attribute("DBFieldName"), "Name");
    EXPECT_EQ(user.attribute("Caption"), QStringLiteral("审核人员"));
    EXPECT_EQ(user.attribute("RltMulitiSel"), "0");
    EXPECT_EQ(user.attribute("SysHoldField"), "1");
    EXPECT_EQ(user.attribute("CheckState"), "2");
    EXPECT_EQ(user.attribute("FieldGroup"), "2");

    // The contact dates have no DBIsNotNull attribute at all, whereas LastSaleTime above has one
    // set to 0.
    EXPECT_FALSE(sheet.FindFieldNode("FirstContactDate").hasAttribute("DBIsNotNull"));
    EXPECT_EQ(sheet.FindFieldNode("ContactCount").attribute("DBIsNotNull"), "1");

    // Adding a group twice changes nothing; removing one group keeps the others.
    const QString before = tstxml::canonical(sheet.XmlDoc);
    sheet.AddSysFieldGroup(2);
    EXPECT_EQ(tstxml::canonical(sheet.XmlDoc), before);
    sheet.RemoveFieldGroup(1);
    EXPECT_EQ(childNames(sheet.MstTbNode), QStringList({"AuditState", "AuditDateTime", "FirstContactDate",
                                                        "LastContactDate", "ContactCount"}));
    // The audit user of group 2 remains; removing group 1 must filter the related section by group
    // as well.
    EXPECT_EQ(sheet.RltTbsNode.childNodes().count(), 1);
}

// RemoveFieldGroup must work completely or not at all. A group number that cannot be read stops it
// before the first field is removed.
TEST(MdSheet, RemoveFieldGroupWithDamagedGroupDeletesNothing)
{
    TMdSheet sheet("", "", "", QString());
    sheet.AddSysFieldGroup(4);
    // The unreadable field stands behind the six main fields of group 4. Code that deleted while
    // walking the list would have removed all six before it reached this one and threw.
    sheet.AddMstField("Odd", "o", 0, 1, 10, "").setAttribute("FieldGroup", "x");
    const QString before = tstxml::canonical(sheet.XmlDoc);
    EXPECT_THROW(sheet.RemoveFieldGroup(4), TMhRegError);
    EXPECT_EQ(tstxml::canonical(sheet.XmlDoc), before);
}

// Field order is part of the sheet's content and must survive saving, also when nodes were moved
// directly and not through a method of the sheet.
TEST(MdSheet, MovedFieldsKeepTheirOrderThroughTheStoredForm)
{
    TMdSheet sheet(Customers, "t_Customer", "", storedForm(QString::fromUtf8(StoredCustomer)));
    // The designer moves elements in place: Credit before Phone, then Code after Area.
    const QDomElement credit = sheet.FindFieldNode("Credit");
    // Inserting a node that is already in the document moves it and makes no copy. Code, Name,
    // Phone, Credit, Area becomes Code, Name, Credit, Phone, Area, and the next line takes Code to
    // the end.
    sheet.MstTbNode.insertBefore(credit, sheet.FindFieldNode("Phone"));
    sheet.MstTbNode.insertAfter(sheet.FindFieldNode("Code"), sheet.FindFieldNode("Area"));
    EXPECT_EQ(childNames(sheet.MstTbNode), QStringList({"Name", "Credit", "Phone", "Area", "Code"}));

    TMdSheet loaded(Customers, "t_Customer", "", SaveXmlToScrambled(sheet.XmlDoc));
    EXPECT_EQ(childNames(loaded.MstTbNode), QStringList({"Name", "Credit", "Phone", "Area", "Code"}));
    EXPECT_EQ(tstxml::canonical(loaded.XmlDoc), tstxml::canonical(sheet.XmlDoc));
    // The nested Province and City elements stay with their field when its neighbours move.
    EXPECT_EQ(loaded.FindFieldNode("Area").firstChildElement("AreaInfoRltFts").childNodes().count(), 2);
}

// The referenced field's name is the element name of a passive relation, so several entries can
// share one name and are told apart by their attributes.
TEST(MdSheet, PassiveRelations)
{
    TMdSheet sheet("{B}", "t_Customer", "", QString());
    const QDomElement added = sheet.AddPassiveRlt("Code", "{A}", "t_Contact", "CustomerID");
    EXPECT_EQ(added.attribute("MdSheetID"), "{A}");
    EXPECT_EQ(added.attribute("DtName"), "t_Contact");
    EXPECT_EQ(added.attribute("RltDtMappingFtName"), "CustomerID");
    sheet.AddPassiveRlt("Code", "{C}", "t_Bill", "CustomerID");
    sheet.AddPassiveRlt("Code", "{A}", "t_Contact", "OtherCustomerID");
    sheet.AddPassiveRlt("Name", "{A}", "t_Contact", "CustomerID");
    // An empty field name is refused, since it cannot become an element name.
    EXPECT_THROW(sheet.AddPassiveRlt("", "{A}", "t_Contact", "CustomerID"), TMhRegError);

    EXPECT_TRUE(sheet.HasPassiveRlt("Code"));
    EXPECT_TRUE(sheet.HasPassiveRlt("Name"));
    EXPECT_FALSE(sheet.HasPassiveRlt("code"));
    EXPECT_FALSE(sheet.HasPassiveRlt(""));

    // Reads the live section on every call, so the same lambda shows the state after each
    // deletion.
    auto entries = [&sheet] {
        QStringList out;
        for (QDomElement e = sheet.PassiveRltNode.firstChildElement(); !e.isNull();
             e = e.nextSiblingElement())
            out << e.tagName() + "/" + e.attribute("MdSheetID") + "/" + e.attribute("RltDtMappingFtName");
        return out;
    };
    // An entry is deleted only when field, sheet and mapping field all match. The other Code entry
    // for the same sheet {A}, mapped through CustomerID, stays.
    EXPECT_TRUE(sheet.DeletePassiveRlt("Code", "{A}", "OtherCustomerID"));
    EXPECT_EQ(entries(), QStringList({"Code/{A}/CustomerID", "Code/{C}/CustomerID", "Name/{A}/CustomerID"}));
    // True is returned even when nothing matches, so the result does not tell whether an entry was
    // removed.
    EXPECT_TRUE(sheet.DeletePassiveRlt("Code", "{Z}", "CustomerID"));
    EXPECT_TRUE(sheet.DeletePassiveRlt("Phone", "{A}", "CustomerID"));
    EXPECT_EQ(entries().count(), 3);
    EXPECT_TRUE(sheet.DeletePassiveRlt("Code", "{A}", "CustomerID"));
    EXPECT_TRUE(sheet.DeletePassiveRlt("Code", "{C}", "CustomerID"));
    // The field counts as referenced until its last entry is gone; two deletions were needed to
    // get here.
    EXPECT_FALSE(sheet.HasPassiveRlt("Code"));
    EXPECT_EQ(entries(), QStringList({"Name/{A}/CustomerID"}));
}

// Both prefixes are six characters long, hence mid(6). The related prefix is RltDT_ here, while
// the elements made by AddRltField begin with RltDt_, so code that tests for a prefix must mind
// the case.
TEST(MdSheet, NewFieldNames)
{
    const QString mst = TMdSheet::NewMstFieldName();
    const QString rlt = TMdSheet::NewRltFieldName();
    ASSERT_TRUE(mst.startsWith("MstFt_"));
    ASSERT_TRUE(rlt.startsWith("RltDT_"));
    EXPECT_TRUE(GuidKey.match(mst.mid(6)).hasMatch());
    EXPECT_TRUE(GuidKey.match(rlt.mid(6)).hasMatch());
    EXPECT_NE(mst, TMdSheet::NewMstFieldName());
}

// FtTypeCaption writes into its second argument for a known code and leaves it alone otherwise.
TEST(MdSheet, FtTypeCaptions)
{
    const std::pair<int, QString> known[] = {{0, QStringLiteral("自定义字段")},
                                             {6, QStringLiteral("移动电话字段")},
                                             {10, QStringLiteral("网址字段")}};
    for (const auto &[code, caption] : known) {
        // Starts with a text that is no caption, so the check proves it was overwritten.
        QString text = "x";
        FtTypeCaption(code, text);
        EXPECT_EQ(text, caption) << code;
    }
    // Codes just above the range, below it and far outside it keep the caller's text, so the
    // caller has to set a fallback before the call.
    for (int code : {11, -1, 255}) {
        QString text = "kept";
        FtTypeCaption(code, text);
        EXPECT_EQ(text, "kept") << code;
    }
}

// This column is an exception to the case-sensitive lookup: MstRcMDSheetID and MstRcMdSheetID name
// the same field.
TEST(MdSheetFields, TheRelatedSheetColumnIsFoundInEitherSpelling)
{
    TMdSheet sheet("{S}", "t_X", "X", QString());
    sheet.AddBaseFields();
    const QDomElement written = sheet.FindFieldNode("MstRcMDSheetID");
    ASSERT_FALSE(written.isNull());
    // The same node must come back, not merely a field with similar attributes.
    EXPECT_EQ(sheet.FindFieldNode("MstRcMdSheetID"), written);
    // The other spelling counts as a duplicate as well, so it is refused just like a repeated
    // Code.
    EXPECT_THROW(sheet.AddMstField("MstRcMdSheetID", "x", 0, 1, 38, QString()), TMhRegError);
}

// A sheet that spells the column as the stored tables do gets no second column of that name.
TEST(MdSheetFields, BaseFieldsJoinAFieldSpeltOtherwise)
{
    TMdSheet sheet("{S}", "t_X", "X", QString());
    // Put in before the base fields, so AddBaseFields meets the column in the spelling that it
    // does not write itself.
    sheet.AddMstField("MstRcMdSheetID", "对象", 0, 1, 38, QString());
    sheet.AddBaseFields();
    int named = 0;
    // Counts both spellings, because a lookup by name would return one element even if the section
    // held two.
    for (QDomElement e = sheet.MstTbNode.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        named += e.tagName() == "MstRcMDSheetID" || e.tagName() == "MstRcMdSheetID" ? 1 : 0;
    EXPECT_EQ(named, 1);
}
