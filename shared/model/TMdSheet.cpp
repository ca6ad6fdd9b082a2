/*
 * Keeps one sheet as an XML tree in memory and gives named access to its parts. loadDocument fills
 * a fresh document, either with a new skeleton or from the stored text, and then points XmlDoc and
 * the section nodes at it together. Qt's element handles share their nodes, so a change made
 * through one of them, here or by a caller, changes the sheet itself. Fields are looked up by tag
 * name before they are added, and the FieldGroup number written with a system group is what
 * RemoveFieldGroup later searches for. Nothing is saved here.
 */
#include "TMdSheet.h"
#include "mhGbk.h"
#include "umhInfo.h"
#include "umhScramble.h"
#include "umhUtils.h"

#include <QUuid>
#include <QVector>
#include <iterator>

namespace
{

// Exact tag match; an empty name matches nothing (Qt's own lookup would take any element for it).
QDomElement childElement(const QDomElement &parent, const QString &name)
{
    if (name.isEmpty())
        return QDomElement();
    // Only direct children are looked at, and the first match wins when a name occurs twice.
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == name)
            return e;
    }
    return QDomElement();
}

// Sheets spell one base column two ways: "MstRcMDSheetID" as the sheet routines write it, "MstRcMdSheetID"
// as the tables and built-in sheets do. Either spelling finds the field, so no sheet gets it twice.
QDomElement fieldElement(const QDomElement &parent, const QString &name)
{
    static const QString written = QStringLiteral("MstRcMDSheetID");
    static const QString tables = QStringLiteral("MstRcMdSheetID");
    // The spelling asked for is tried first. If "MstRcMDSheetID" is asked for and the sheet holds
    // just "MstRcMdSheetID", the second lookup finds it; any other name gets the exact result,
    // null or not.
    const QDomElement exact = childElement(parent, name);
    if (!exact.isNull() || (name != written && name != tables))
        return exact;
    return childElement(parent, name == written ? tables : written);
}

// The parent is passed by value, but the copy refers to the same node, so the child lands in the
// real tree. The element must be created by the parent's own document.
QDomElement appendElement(QDomElement parent, const QString &name)
{
    QDomElement e = parent.ownerDocument().createElement(name);
    parent.appendChild(e);
    return e;
}

// Makes repeated calls harmless: the second call gets the element the first one made.
QDomElement findOrAppend(QDomElement parent, const QString &name)
{
    QDomElement e = childElement(parent, name);
    return e.isNull() ? appendElement(parent, name) : e;
}

// Qt writes any element name it is given, and a stored sheet with a bad one no longer parses. Namespace
// prefixes are refused as well: field names never carry one.
bool isXmlName(const QString &name)
{
    if (name.isEmpty())
        return false;
    // The first character is stricter than the rest: "_2Code" and "Code2" pass, "2Code" does not.
    // A colon is in neither list, which is how prefixes are refused.
    const QChar first = name.at(0);
    if (!first.isLetter() && first != u'_')
        return false;
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && !c.isMark() && c != u'_' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

// To be called before the element is appended, so that a refused name leaves the tree as it was.
void requireXmlName(const QString &name)
{
    if (!isXmlName(name))
        throw TMhRegError(1, 2, QStringLiteral("字段名称[%1]不能用作配置节点名称").arg(name));
}

// One system field of a group or of the base fields. Extras: bit 1 DBIsNotNull 1 with DBDefaultValue 0,
// bit 2 DBIsNotNull 0 with an empty DBDefaultValue.
struct TSysFieldDef {
    const char *Name;
    // Size comes before type in this table, while AddSysField takes type before size;
    // addGroupFields swaps them.
    int DBSize;
    int DBDataType;
    const char *Caption;
    int Extras;
};

enum : int { NotNullZero = 1, NullableEmpty = 2 };

// AddSysField returns an element that is already there untouched, but the attributes below are
// written to it all the same. A field that existed before therefore becomes part of the group and
// goes with it in RemoveFieldGroup.
void addGroupFields(TMdSheet &sheet, int group, bool visible, std::initializer_list<TSysFieldDef> defs)
{
    for (const TSysFieldDef &d : defs) {
        QDomElement e = sheet.AddSysField(sheet.MstTbNode, QString::fromUtf8(d.Name),
                                          QString::fromUtf8(d.Caption), d.DBDataType, d.DBSize);
        if (d.Extras & NotNullZero) {
            e.setAttribute("DBIsNotNull", 1);
            e.setAttribute("DBDefaultValue", 0);
        } else if (d.Extras & NullableEmpty) {
            e.setAttribute("DBIsNotNull", 0);
            e.setAttribute("DBDefaultValue", QString());
        }
        // Without visible, FtVisible is left alone rather than set to 0.
        if (visible)
            e.setAttribute("FtVisible", 1);
        // The mark RemoveFieldGroup goes by; a field without it would stay behind when the group
        // is removed.
        e.setAttribute("FieldGroup", group);
    }
}

} // namespace

TMdSheet::TMdSheet(const QString &id, const QString &dtName, const QString &caption, const QString &frameXml)
{
    // The id is handed over because the ID member is still empty here, and a load error has to
    // name the sheet. DtName and Caption can only be set afterwards, since loading replaces
    // RootNode.
    loadDocument(frameXml, id);
    ID = id;
    SetDtName(dtName);
    SetCaption(caption);
}

TMdSheet::~TMdSheet() = default;

// Unlike the constructor, this lets the DtName and Caption of the loaded text stand. Elements
// fetched before the call belong to the old tree, so changes made through them no longer reach the
// sheet.
void TMdSheet::LoadFrameXml(const QString &text)
{
    loadDocument(text, ID);
}

void TMdSheet::loadDocument(const QString &text, const QString &sheetID)
{
    // Everything is built in these locals and taken over at the end. An exception on the way
    // leaves the members on the old document.
    QDomDocument doc;
    QDomElement root;
    if (text.isEmpty()) {
        doc = mhgbk::newXml("FrameXml");
        root = doc.documentElement();
        root.setAttribute("CheckState", 2);
        root.setAttribute("NodeType", 0);
        root.setAttribute("MdRcQryByRule", 1);
        root.setAttribute("IsSellObj", 0);
        QDomElement mst = appendElement(root, "MstTb");
        mst.setAttribute("Caption", QStringLiteral("主表字段"));
        mst.setAttribute("CheckState", 2);
        mst.setAttribute("NodeType", 1);
        QDomElement rlt = appendElement(root, "RltTbs");
        rlt.setAttribute("Caption", QStringLiteral("关联字段"));
        rlt.setAttribute("CheckState", 2);
        rlt.setAttribute("NodeType", 2);
        // DBPrimarykeys and DBIndexs are made for new sheets only; a loaded sheet that lacks them
        // gets them from AddBaseFields.
        for (const char *name : {"PassiveRlt", "DBPrimarykeys", "DBIndexs", "DetailMS", "CodeRule"})
            appendElement(root, name);
        // Each new sheet gets a GUID of its own for its code rule. A CodeRule added to a loaded
        // sheet further down stays without GuidStr.
        childElement(root, "CodeRule")
            .setAttribute("GuidStr", QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
    } else {
        try {
            LoadXmlFromScrambled(text, doc);
        } catch (const TMhRegError &e) {
            // Rethrown with the sheet's name in front, because the inner message cannot know which
            // sheet was being read. While the constructor runs, the name comes from the parameter
            // and not from ID.
            const QString who =
                sheetID.isEmpty() ? QStringLiteral("模块表单") : QStringLiteral("模块表单[%1]").arg(sheetID);
            throw TMhRegError(1, 2, QStringLiteral("%1的配置已损坏，无法读取：%2").arg(who, e.Message()));
        }
        root = doc.documentElement();
        for (const char *name : {"MstTb", "RltTbs", "PassiveRlt", "CodeRule", "DetailMS"})
            findOrAppend(root, name);
    }
    // Assigning a QDomDocument shares the tree instead of copying it, so the nodes set below lie
    // inside XmlDoc. All of them must change together: one left out would go on editing the
    // previous document.
    XmlDoc = doc;
    RootNode = root;
    MstTbNode = childElement(root, "MstTb");
    RltTbsNode = childElement(root, "RltTbs");
    PassiveRltNode = childElement(root, "PassiveRlt");
    CodeRuleNode = childElement(root, "CodeRule");
    DetailMSNode = childElement(root, "DetailMS");
}

// A missing attribute reads as empty text, so callers cannot tell it from one stored empty.
QString TMdSheet::rootText(const char *name) const
{
    return RootNode.attribute(name);
}

// Only the number 1 counts as set; a stored 2 reads as false.
bool TMdSheet::rootFlag(const char *name) const
{
    return VarToIntDef(RootNode.attribute(name), 0) == 1;
}

// Clearing a flag writes 0 and keeps the attribute.
void TMdSheet::setRootFlag(const char *name, bool value)
{
    RootNode.setAttribute(name, value ? 1 : 0);
}

QString TMdSheet::GetCaption() const
{
    return rootText("Caption");
}
QString TMdSheet::GetDtName() const
{
    return rootText("DtName");
}
QString TMdSheet::GetMstMsCaption() const
{
    return rootText("MstMsCaption");
}
QString TMdSheet::GetMstMsID() const
{
    return rootText("MstMsID");
}
QString TMdSheet::GetRemark() const
{
    return rootText("Remark");
}
QString TMdSheet::GetRcIdentifier() const
{
    return rootText("RcIdentifier");
}

QString TMdSheet::GetMdKeyFtName() const
{
    const QString name = rootText("MdKeyFtName");
    return name.isEmpty() ? QStringLiteral("Code") : name;
}

// The fallback differs from that of GetMdKeyFtName. AddBaseFields writes "Code" to both
// attributes, so the two fallbacks show only on sheets where they are absent or empty.
QString TMdSheet::GetQuickQryName() const
{
    const QString name = rootText("QuickQryName");
    return name.isEmpty() ? QStringLiteral("ID") : name;
}

void TMdSheet::SetCaption(const QString &value)
{
    RootNode.setAttribute("Caption", value);
}
void TMdSheet::SetDtName(const QString &value)
{
    RootNode.setAttribute("DtName", value);
}
void TMdSheet::SetMstMsCaption(const QString &value)
{
    RootNode.setAttribute("MstMsCaption", value);
}
void TMdSheet::SetMstMsID(const QString &value)
{
    RootNode.setAttribute("MstMsID", value);
}
void TMdSheet::SetRemark(const QString &value)
{
    RootNode.setAttribute("Remark", value);
}
void TMdSheet::SetRcIdentifier(const QString &value)
{
    RootNode.setAttribute("RcIdentifier", value);
}

bool TMdSheet::GetIsAuditObj() const
{
    return rootFlag("IsAuditObj");
}
bool TMdSheet::GetIsChargeObj() const
{
    return rootFlag("IsChargeObj");
}
bool TMdSheet::GetIsChildPageObj() const
{
    return rootFlag("IsChildPageObj");
}
bool TMdSheet::GetIsTouchObj() const
{
    return rootFlag("IsTouchObj");
}
bool TMdSheet::GetIsDetialObj() const
{
    return rootFlag("IsDetialObj");
}
bool TMdSheet::GetIsMultiRltObj() const
{
    return rootFlag("IsMultiRltObj");
}
bool TMdSheet::GetIsPurchaseObj() const
{
    return rootFlag("IsPurchaseObj");
}
bool TMdSheet::GetIsSellObj() const
{
    return rootFlag("IsSellObj");
}
// The class has no setter for this flag; loadDocument starts a new sheet with it at 1.
bool TMdSheet::GetMdRcQryByRule() const
{
    return rootFlag("MdRcQryByRule");
}

void TMdSheet::SetIsAuditObj(bool value)
{
    setRootFlag("IsAuditObj", value);
}
void TMdSheet::SetIsChargeObj(bool value)
{
    setRootFlag("IsChargeObj", value);
}
void TMdSheet::SetIsChildPageObj(bool value)
{
    setRootFlag("IsChildPageObj", value);
}
void TMdSheet::SetIsTouchObj(bool value)
{
    setRootFlag("IsTouchObj", value);
}
void TMdSheet::SetIsDetialObj(bool value)
{
    setRootFlag("IsDetialObj", value);
}
void TMdSheet::SetIsMultiRltObj(bool value)
{
    setRootFlag("IsMultiRltObj", value);
}
void TMdSheet::SetIsPurchaseObj(bool value)
{
    setRootFlag("IsPurchaseObj", value);
}
void TMdSheet::SetIsSellObj(bool value)
{
    setRootFlag("IsSellObj", value);
}

QDomElement TMdSheet::FindFieldNode(const QString &fieldName) const
{
    // Needed for the second search: a related field without RltDtMappingValuesFtName reads as
    // empty there and would match an empty name.
    if (fieldName.isEmpty())
        return QDomElement();
    QDomElement e = fieldElement(MstTbNode, fieldName);
    if (!e.isNull())
        return e;
    // Related fields have generated tag names, so they are found by the column that holds their
    // values. A main-table field of the same name takes precedence.
    for (e = RltTbsNode.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute("RltDtMappingValuesFtName") == fieldName)
            return e;
    }
    return QDomElement();
}

QDomElement TMdSheet::AddMstField(const QString &fieldName, const QString &caption, quint8 ftType,
                                  int dbDataType, int dbSize, const QString &remark)
{
    // Both checks come before the first change, so a refused field leaves no half-filled element.
    // The second one also catches the other spelling of the base column that fieldElement knows.
    requireXmlName(fieldName);
    if (!fieldElement(MstTbNode, fieldName).isNull())
        throw TMhRegError(1, 1, QStringLiteral("字段[%1]已存在").arg(fieldName));
    QDomElement e = appendElement(MstTbNode, fieldName);
    e.setAttribute("DBFieldName", fieldName);
    e.setAttribute("Caption", caption);
    e.setAttribute("DBDataType", dbDataType);
    e.setAttribute("DBSize", dbSize);
    e.setAttribute("Remark", remark);
    // NodeType 4 marks a main-table field and 3 a related one; GroupFieldsOf decides by it which
    // attribute holds the column name.
    e.setAttribute("NodeType", 4);
    e.setAttribute("FtType", ftType);
    e.setAttribute("FtVisible", 1);
    e.setAttribute("FtDragCtr", 1);
    // User fields get CheckState 1, system fields 2.
    e.setAttribute("CheckState", 1);
    // Type 11 is also the type of CreateDate and RcLastModifyDate in AddBaseFields.
    if (dbDataType == 10 || dbDataType == 11)
        e.setAttribute("DefInPutValue", QStringLiteral("当前时间"));
    return e;
}

QDomElement TMdSheet::AddRltField(const QString &mdSheetID, const QString &dtName,
                                  const QString &rltTableCaption, const QString &dbFieldName,
                                  const QString &caption, const QString &rltDtMappingFtName,
                                  const QString &rltDtMappingValuesFtName, quint8 rltMulitiSel,
                                  const QString &remark)
{
    // RltDtMappingFtName is the key here: when a field with it exists, all other arguments are
    // ignored. The hasAttribute test keeps an empty argument from matching an element that has no
    // such attribute.
    for (QDomElement e = RltTbsNode.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.hasAttribute("RltDtMappingFtName") && e.attribute("RltDtMappingFtName") == rltDtMappingFtName)
            return e;
    }
    // The same generated name serves as tag and as DtAlias, so two fields shown from one table
    // still have different aliases.
    const QString name = "RltDt_" + NewGuidKey();
    QDomElement e = appendElement(RltTbsNode, name);
    e.setAttribute("MdSheetID", mdSheetID);
    e.setAttribute("DtName", dtName);
    e.setAttribute("RltTableCaption", rltTableCaption);
    e.setAttribute("DBFieldName", dbFieldName);
    e.setAttribute("Caption", caption);
    e.setAttribute("DtAlias", name);
    e.setAttribute("RltDtMappingFtName", rltDtMappingFtName);
    e.setAttribute("RltDtMappingValuesFtName", rltDtMappingValuesFtName);
    e.setAttribute("NodeType", 3);
    e.setAttribute("CheckState", 1);
    e.setAttribute("DBDataType", 29);
    e.setAttribute("RltMulitiSel", rltMulitiSel);
    e.setAttribute("Remark", remark);
    e.setAttribute("FtVisible", 1);
    return e;
}

// No check for duplicates: calling twice with the same values leaves two entries, and
// DeletePassiveRlt takes away one per call.
QDomElement TMdSheet::AddPassiveRlt(const QString &elementName, const QString &mdSheetID,
                                    const QString &dtName, const QString &rltDtMappingFtName)
{
    requireXmlName(elementName);
    QDomElement e = appendElement(PassiveRltNode, elementName);
    e.setAttribute("RltDtMappingFtName", rltDtMappingFtName);
    e.setAttribute("DtName", dtName);
    e.setAttribute("MdSheetID", mdSheetID);
    return e;
}

// Stays true as long as any sheet still points at the field, whichever sheet that is.
bool TMdSheet::HasPassiveRlt(const QString &name) const
{
    return !childElement(PassiveRltNode, name).isNull();
}

bool TMdSheet::DeletePassiveRlt(const QString &name, const QString &mdSheetID,
                                const QString &rltDtMappingFtName)
{
    for (QDomElement e = PassiveRltNode.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // The tag alone is not enough, since several sheets may share it; sheet and mapping field
        // must agree too.
        if (e.tagName() == name && e.attribute("MdSheetID") == mdSheetID &&
            e.attribute("RltDtMappingFtName") == rltDtMappingFtName) {
            PassiveRltNode.removeChild(e);
            // The loop has to stop here, because a removed element has no next sibling to go on
            // from.
            break;
        }
    }
    return true;
}

QDomElement TMdSheet::AddSysField(QDomElement parent, const QString &fieldName, const QString &caption,
                                  int dbDataType, int dbSize)
{
    // Looked up before the name is checked, so a field already present is returned whatever its
    // name. FtVisible is not set below; callers add it where the field is to be shown.
    QDomElement e = fieldElement(parent, fieldName);
    if (!e.isNull())
        return e;
    requireXmlName(fieldName);
    e = appendElement(parent, fieldName);
    e.setAttribute("DBFieldName", fieldName);
    e.setAttribute("Caption", caption);
    e.setAttribute("DBDataType", dbDataType);
    e.setAttribute("NodeType", 4);
    e.setAttribute("DBSize", dbSize);
    e.setAttribute("SysHoldField", 1);
    e.setAttribute("CheckState", 2);
    return e;
}

void TMdSheet::AddBaseFields()
{
    // Takes size before type and swaps them for AddSysField: add("Code", 100, 1, ...) means type 1
    // with size 100.
    auto add = [this](const char *name, int size, int type, const char *caption) {
        return AddSysField(MstTbNode, QString::fromUtf8(name), QString::fromUtf8(caption), type, size);
    };
    QDomElement serial = add("Serial", 10, 14, "Serial");
    // Written like every other flag, and like AutoInc in the table-structure documents built from it.
    serial.setAttribute("DBAutoInc", 1);
    // Attributes set on the returned element are also written when the field was there before, so
    // a repeated call restores them.
    serial.setAttribute("DBIsNotNull", 1);
    add("ID", 38, 1, "ID").setAttribute("DBIsNotNull", 1);
    add("RcRule", 11, 3, "RcRule");
    add("RcReadOnly", 0, 5, "只读");
    add("Code", 100, 1, "编码").setAttribute("FtVisible", 1);
    RootNode.setAttribute("QuickQryName", "Code");
    RootNode.setAttribute("MdKeyFtName", "Code");
    add("Protected", 0, 5, "Protected");
    add("PYCode", 100, 1, "拼音编码");
    // A sheet that holds this column under the other spelling keeps its element and tag; no second
    // one is added.
    add("MstRcMDSheetID", 38, 1, "MstRcMDSheetID");
    add("MstRcMdSheetIDValues", 200, 1, "MstRcMdSheetIDValues");
    add("MstRCID", 38, 1, "MstRCID");
    add("MstRCIDValue", 200, 1, "MstRCIDValue");
    add("RcIdentifier", 38, 1, "RcIdentifier");
    add("CreateDate", 0, 11, "创建时间").setAttribute("FtVisible", 1);
    add("RcLastModifyDate", 0, 11, "最近修改时间").setAttribute("FtVisible", 1);

    // Found again rather than appended twice, so a second call leaves one key and one index.
    QDomElement primary = findOrAppend(findOrAppend(RootNode, "DBPrimarykeys"), "PRIMARY");
    // Serial is the primary key, while ID is held unique by the index below.
    primary.setAttribute("FieldNames", "Serial");
    primary.setAttribute("IndexUnique", 1);
    QDomElement index = findOrAppend(findOrAppend(RootNode, "DBIndexs"), "INDEX_Def");
    index.setAttribute("FieldNames", "ID");
    index.setAttribute("IndexUnique", 1);
}

void TMdSheet::AddSysFieldGroup(int group)
{
    // 129 becomes 1 and 128 becomes 0, which adds nothing. The fields are tagged with the reduced
    // number and RemoveFieldGroup does not reduce its argument, so group 129 is removed by asking
    // for 1.
    group %= 128;
    switch (group) {
    case 1:
        addGroupFields(*this, 1, true,
                       {{"TotalSellMoney", 4, 7, "销售金额合计", NotNullZero},
                        {"TotalGathering", 4, 7, "收款合计", NotNullZero},
                        {"TotalReceivables", 4, 7, "应收余额", NotNullZero},
                        {"TotalSalePrepay", 4, 7, "预收款余额", NotNullZero},
                        {"Credit", 4, 7, "信用额度", NotNullZero},
                        {"FreeCredit", 4, 7, "可用信用额度", NotNullZero},
                        {"LastSaleTime", 0, 11, "最近销售时间", NullableEmpty},
                        {"FirstSaleTime", 0, 11, "首次销售时间", NullableEmpty},
                        {"SaleCount", 0, 3, "销售次数", NotNullZero}});
        break;
    case 2: {
        addGroupFields(*this, 2, true, {{"AuditState", 50, 1, "审核状态", 0}});
        // addGroupFields returns nothing, so the field is fetched again to be made read-only.
        QDomElement state = childElement(MstTbNode, "AuditState");
        state.setAttribute("InputType", QStringLiteral("禁止输入"));
        state.setAttribute("ReadOnly", 1);
        addGroupFields(*this, 2, true, {{"AuditDateTime", 0, 11, "审核时间", 0}});
        QDomElement user =
            AddRltField("{1ECADF42-296F-4C70-BE40-E1DFD858B496}", "s_User", QStringLiteral("人员"), "Name",
                        QStringLiteral("审核人员"), "AuditUserID", "AuditUserIdValues", 0, QString());
        // AddRltField makes an ordinary user field, or returns the one already mapped to
        // AuditUserID. These attributes turn it into a system field of group 2, so it is removed
        // together with the two audit columns.
        user.setAttribute("SysHoldField", 1);
        user.setAttribute("CheckState", 2);
        user.setAttribute("FtVisible", 1);
        user.setAttribute("FieldGroup", 2);
        break;
    }
    case 3:
        // The one group added without FtVisible.
        addGroupFields(*this, 3, false, {{"MstBillId", 38, 1, "主表ID", 0}});
        break;
    case 4:
        addGroupFields(*this, 4, true,
                       {{"TotalStockMoney", 4, 7, "采购金额合计", NotNullZero},
                        {"TotalPayment", 4, 7, "付款合计", NotNullZero},
                        {"TotalPayable", 4, 7, "应付余额", NotNullZero},
                        {"TotalPurPrepay", 4, 7, "预付款余额", NotNullZero},
                        {"LastPurTime", 0, 11, "最近采购时间", NullableEmpty},
                        {"PurchaseCount", 0, 3, "采购次数", NotNullZero}});
        break;
    case 5:
        addGroupFields(*this, 5, true,
                       {{"FirstContactDate", 0, 11, "首次联系时间", 0},
                        {"LastContactDate", 0, 11, "最近联系时间", 0},
                        {"ContactCount", 0, 3, "联系次数", NotNullZero}});
        break;
    default:
        break;
    }
}

void TMdSheet::RemoveFieldGroup(int group)
{
    // Collected first and removed afterwards: removing inside the loop would cut off the walk to
    // the next sibling.
    QVector<QDomElement> doomed;
    // Both sections are searched because the audit group has a field in each.
    for (const QDomElement &parent : {MstTbNode, RltTbsNode}) {
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (VarToIntDef(e.attribute("FieldGroup"), -1) == group)
                doomed.append(e);
        }
    }
    // The list mixes children of both sections, so each one is removed through its own parent.
    for (QDomElement &e : doomed)
        e.parentNode().removeChild(e);
}

// The prefix also makes the result a valid element name for AddMstField, whatever character the
// key begins with.
QString TMdSheet::NewMstFieldName()
{
    return "MstFt_" + NewGuidKey();
}

// The prefix is spelled "RltDT_" here and "RltDt_" in AddRltField; a case-sensitive search for one
// misses the other.
QString TMdSheet::NewRltFieldName()
{
    return "RltDT_" + NewGuidKey();
}

void FtTypeCaption(int code, QString &text)
{
    // The position in the array is the code, 0 for the first and 10 for the last, so a new caption
    // may only go at the end.
    static const char *const captions[] = {"自定义字段", "区域字段",     "省份字段",     "城市字段",
                                           "邮编字段",   "地址字段",     "移动电话字段", "固定电话字段",
                                           "传真字段",   "电子邮件字段", "网址字段"};
    if (code >= 0 && code < int(std::size(captions)))
        text = QString::fromUtf8(captions[code]);
}
