/*
 * Builds the built-in module sheets from a single definition document. The constructor indexes all
 * field sets and sheet definitions first, then one TSheetMaker turns each definition into a sheet
 * with its edit layout and list columns, and only when all sheets exist are the reverse relations
 * entered at their targets. Names and GUIDs are computed from a fixed namespace and a seed text,
 * so each build of the same definition yields the same ones. A definition that names an unknown
 * sheet or field set, or doubles a column, stops the construction with an exception that carries
 * the sheet's ID.
 */
#include "TBuiltinSheets.h"

#include "TMdSheet.h"
#include "TSchemakit.h"
#include "mhGbk.h"
#include "uTableXml.h"
#include "umhInfo.h"
#include "umhUtils.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QUuid>

namespace
{

// addRecordFields links the owner, creator and modifier fields to these two sheets. addRelated
// looks them up among the definitions when it creates such a field and throws if they are not
// there.
const char UsersSheet[] = "{1ECADF42-296F-4C70-BE40-E1DFD858B496}";
const char DepartmentsSheet[] = "{E2C050C3-F3BB-41C7-9A37-481E9B275D4C}";

// Attributes of a definition that are not attributes of the sheet document.
const QSet<QString> &builderAttributes()
{
    // ID goes to the sheet's constructor, ListNo, IsSystem and AutoAudit to the result,
    // EdClassName to the edit layout, and FieldsOf and FieldSets steer fieldSources. Any attribute
    // not named here is copied to the sheet's root, so a new steering attribute must be added to
    // this set.
    static const QSet<QString> names{"ID",          "ListNo",   "IsSystem", "AutoAudit",
                                     "EdClassName", "FieldsOf", "FieldSets"};
    return names;
}

// This value must not change: every StableGuid and StableKey is derived from it, and with them the
// names of related fields, code rules and edit pages that stored data may refer to.
const QUuid &stableNamespace()
{
    static const QUuid ns(QStringLiteral("{6F1D3C2A-8B4E-4F5A-9C71-2E0B5D8A4C13}"));
    return ns;
}

// QDom matches tag names by exact case, but column names are equal regardless of case. A
// definition that writes "code" has to find the existing Code field and not add a second one.
QDomElement childNoCase(const QDomElement &parent, const QString &name)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName().compare(name, Qt::CaseInsensitive) == 0)
            return e;
    }
    return QDomElement();
}

// Related fields carry a generated tag name, so they can be found only by one of their attributes.
QDomElement relatedByAttribute(const QDomElement &rltTbs, const char *attribute, const QString &value)
{
    for (QDomElement e = rltTbs.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QString::fromLatin1(attribute)).compare(value, Qt::CaseInsensitive) == 0)
            return e;
    }
    return QDomElement();
}

// The target is taken by value, yet the writes reach the document, as a QDomElement is a handle to
// a shared node. Attributes of the same name are overwritten and the others stay.
void copyAttributes(const QDomElement &from, QDomElement to)
{
    const QDomNamedNodeMap attrs = from.attributes();
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomAttr a = attrs.item(i).toAttr();
        to.setAttribute(a.name(), a.value());
    }
}

int intAttr(const QDomElement &e, const char *name, int def)
{
    return VarToIntDef(e.attribute(QString::fromLatin1(name)), def);
}

TMhRegError definitionError(const QString &sheetID, const QString &text)
{
    return TMhRegError(1, 2, QStringLiteral("内置模块表单[%1]的定义有误：%2").arg(sheetID, text));
}

// A relation waiting to be entered at the sheet it points to: TargetID is that sheet, Name the
// target's field that is displayed, and the rest describes the sheet and field pointing there. It
// has to wait because the target may be built later than the sheet that refers to it.
struct TPassive {
    QString TargetID;
    QString Name;
    QString SheetID;
    QString DtName;
    QString MappingFtName;
};

// Builds one sheet from its definition; the definitions of the other sheets give the defaults of related
// fields and the fields of FieldsOf.
class TSheetMaker
{
public:
    // The maker keeps references only, so all three containers must outlive it, and the
    // definitions must be complete before the first Make, since a sheet may refer to one that
    // follows it.
    TSheetMaker(const QHash<QString, QDomElement> &definitions, const QHash<QString, QDomElement> &fieldSets,
                QList<TPassive> &passives)
        : m_definitions(definitions), m_fieldSets(fieldSets), m_passives(passives)
    {
    }

    // The order of the steps matters. Base fields, field groups and record fields come before the
    // definition's own fields, so that a definition naming one of them changes its attributes and
    // doesn't add it twice. The column check follows once all fields are in, and the layout and
    // the list come last because they read the finished fields.
    TBuiltinSheet Make(const QDomElement &def)
    {
        m_id = def.attribute(QStringLiteral("ID"));
        // One maker serves all sheets; without this the previous sheet's fields would appear in
        // this one's editor and list.
        m_declared.clear();
        TBuiltinSheet result;
        result.ListNo = intAttr(def, "ListNo", 0);
        result.IsSystem = intAttr(def, "IsSystem", 0);
        result.AutoAudit = intAttr(def, "AutoAudit", 0);
        result.Sheet = std::make_unique<TMdSheet>(m_id, def.attribute(QStringLiteral("DtName")),
                                                  def.attribute(QStringLiteral("Caption")), QString());
        // Borrowed from the result, which owns the sheet; the helper methods work on it during
        // this call.
        m_sheet = result.Sheet.get();

        m_sheet->AddBaseFields();
        // After the base fields, which set QuickQryName and MdKeyFtName of their own.
        const QDomNamedNodeMap attrs = def.attributes();
        // Copied before the groups are chosen below, so that the kind flags a definition sets can
        // take part in that choice.
        for (int i = 0; i < attrs.count(); ++i) {
            const QDomAttr a = attrs.item(i).toAttr();
            if (!builderAttributes().contains(a.name()))
                m_sheet->RootNode.setAttribute(a.name(), a.value());
        }
        // Lists delete and convert only rows whose flags read 0; a row written without them must too.
        for (const char *flag : {"RcReadOnly", "Protected"})
            m_sheet->FindFieldNode(QString::fromLatin1(flag)).setAttribute("DBDefaultValue", 0);

        // The order the sheet dialog adds the groups in, then the groups it adds when a sheet is edited.
        if (m_sheet->GetIsAuditObj())
            m_sheet->AddSysFieldGroup(2);
        if (m_sheet->GetIsSellObj())
            m_sheet->AddSysFieldGroup(1);
        if (m_sheet->GetIsDetialObj())
            m_sheet->AddSysFieldGroup(3);
        if (m_sheet->GetIsPurchaseObj())
            m_sheet->AddSysFieldGroup(4);
        if (m_sheet->GetIsTouchObj())
            m_sheet->AddSysFieldGroup(5);
        // Gives built-in names to the related fields present so far. Those added from here on are
        // renamed in addRelated as they are made.
        for (QDomElement r = m_sheet->RltTbsNode.firstChildElement(); !r.isNull(); r = r.nextSiblingElement())
            giveStableName(r);
        addRecordFields();

        // Applied in the order given: where two sources set the same attribute of a field, the
        // later one wins.
        for (const QDomElement &source : fieldSources(def))
            applyFields(source);
        copyDetailSheets(def);
        makeCodeRule(def.firstChildElement(QStringLiteral("CodeRule")));
        checkColumns();

        result.EdFrmXml = editLayout(def.attribute(QStringLiteral("EdClassName")));
        result.GridColXml = listColumns(def);
        return result;
    }

private:
    // Owner, creator, modifier and share columns: every record page, edit form and rule filter writes or
    // reads them.
    void addRecordFields()
    {
        struct TRecordField {
            const char *Mapping;
            const char *Values;
            const char *Caption;
            const char *Target;
        };
        static const TRecordField fields[] = {
            {"OwnerUserID", "OwnerUserIDValues", "所属人员", UsersSheet},
            {"OwnerOrgID", "OwnerOrgIDValues", "所属部门", DepartmentsSheet},
            {"RcCreateUserId", "RcCreateUserIdValues", "创建人员", UsersSheet},
            {"RcLastModifyUserID", "RcLastModifyUserIDValues", "最近修改人员", UsersSheet},
        };
        // The element is only a carrier for the attributes and is never attached to the document.
        // It gives no DBFieldName, so addRelated takes the target's QuickQryName as the displayed
        // field.
        for (const TRecordField &f : fields) {
            QDomElement r = m_sheet->XmlDoc.createElement(QStringLiteral("RltDt"));
            r.setAttribute("MdSheetID", QString::fromLatin1(f.Target));
            r.setAttribute("Caption", QString::fromUtf8(f.Caption));
            r.setAttribute("RltDtMappingFtName", QString::fromLatin1(f.Mapping));
            r.setAttribute("RltDtMappingValuesFtName", QString::fromLatin1(f.Values));
            // Marks a system field: addRelated then records no reverse relation for it and doesn't
            // count it as declared, which keeps it off the generated edit page.
            r.setAttribute("SysHoldField", 1);
            r.setAttribute("CheckState", 2);
            addRelated(r);
        }
        for (const char *name : {"ShareIDs", "ShareIDsValues"})
            m_sheet->AddSysField(m_sheet->MstTbNode, QString::fromLatin1(name), QStringLiteral("数据共享"),
                                 16, 0);
    }

    QList<QDomElement> fieldSources(const QDomElement &def) const
    {
        // The field sets come first and the definition itself last, so its own attributes override
        // those of a set. With FieldSets "A, B" the order is A, B, own.
        QList<QDomElement> sources;
        QDomElement own = def;
        const QString fieldsOf = def.attribute(QStringLiteral("FieldsOf"));
        if (!fieldsOf.isEmpty()) {
            // The named definition takes the place of this one, field sets included, so fields
            // written here are not read. The step is made once: a FieldsOf on the named definition
            // is not followed.
            own = m_definitions.value(fieldsOf);
            if (own.isNull())
                throw definitionError(m_id, QStringLiteral("未知的表单[%1]").arg(fieldsOf));
        }
        for (const QString &name :
             own.attribute(QStringLiteral("FieldSets")).split(u',', Qt::SkipEmptyParts)) {
            const QDomElement set = m_fieldSets.value(name.trimmed());
            if (set.isNull())
                throw definitionError(m_id, QStringLiteral("未知的字段组[%1]").arg(name));
            sources.append(set);
        }
        sources.append(own);
        return sources;
    }

    void applyFields(const QDomElement &source)
    {
        for (QDomElement f = source.firstChildElement(QStringLiteral("MstTb")).firstChildElement();
             !f.isNull(); f = f.nextSiblingElement())
            addMainField(f);
        for (QDomElement r = source.firstChildElement(QStringLiteral("RltTbs")).firstChildElement();
             !r.isNull(); r = r.nextSiblingElement())
            addRelated(r);
    }

    void addMainField(const QDomElement &f)
    {
        const QString name = f.tagName();
        // A field already there, from the base fields, a group or an earlier source, is kept, and
        // only its attributes are overwritten below.
        QDomElement e = childNoCase(m_sheet->MstTbNode, name);
        if (e.isNull()) {
            const QString caption = f.attribute(QStringLiteral("Caption"));
            const int type = intAttr(f, "DBDataType", 0);
            const int size = intAttr(f, "DBSize", 0);
            if (intAttr(f, "SysHoldField", 0) == 1)
                e = m_sheet->AddSysField(m_sheet->MstTbNode, name, caption, type, size);
            else
                e = m_sheet->AddMstField(name, caption, quint8(intAttr(f, "FtType", 0)), type, size,
                                         f.attribute(QStringLiteral("Remark")));
        }
        // Runs for new and existing fields alike, and after creation, so that the definition's
        // attributes win over the defaults the sheet gave the field.
        copyAttributes(f, e);
        // The sheet's spelling is recorded, not the definition's, since later lookups and the
        // comparison with Code go by it.
        m_declared.append(e.tagName());
    }

    void addRelated(const QDomElement &r)
    {
        const QString mapping = r.attribute(QStringLiteral("RltDtMappingFtName"));
        // The mapping column identifies a related field. If it exists already, no target is looked
        // up and the attributes alone are taken over.
        QDomElement e = relatedByAttribute(m_sheet->RltTbsNode, "RltDtMappingFtName", mapping);
        if (e.isNull()) {
            const QString targetID = r.attribute(QStringLiteral("MdSheetID"));
            const QDomElement target = m_definitions.value(targetID);
            if (target.isNull())
                throw definitionError(m_id,
                                      QStringLiteral("关联字段[%1]的表单[%2]未定义").arg(mapping, targetID));
            // An attribute given at the field wins, otherwise the target sheet supplies it:
            // without a RltTableCaption the target's own Caption is used.
            auto attr = [&r, &target](const char *name, const char *fromTarget) {
                const QString v = r.attribute(QString::fromLatin1(name));
                return v.isEmpty() ? target.attribute(QString::fromLatin1(fromTarget)) : v;
            };
            const QString dbFieldName = attr("DBFieldName", "QuickQryName");
            e = m_sheet->AddRltField(targetID, attr("DtName", "DtName"), attr("RltTableCaption", "Caption"),
                                     dbFieldName, r.attribute(QStringLiteral("Caption")), mapping,
                                     r.attribute(QStringLiteral("RltDtMappingValuesFtName")),
                                     quint8(intAttr(r, "RltMulitiSel", 0)),
                                     r.attribute(QStringLiteral("Remark")));
            // Must follow AddRltField, because the name is computed from the mapping attribute of
            // the finished node.
            giveStableName(e);
            // Fields the definition itself brings can be placed in the editor, show up at the
            // target sheet as a reverse relation and count as declared; system fields get none of
            // this.
            if (intAttr(r, "SysHoldField", 0) != 1) {
                e.setAttribute("FtDragCtr", 1);
                m_passives.append(TPassive{targetID, dbFieldName, m_id, m_sheet->GetDtName(), mapping});
                m_declared.append(e.attribute(QStringLiteral("RltDtMappingValuesFtName")));
            }
        }
        copyAttributes(r, e);
    }

    // A related field is named by a new key; a built-in one by a key that is the same on every build.
    void giveStableName(QDomElement e) const
    {
        // The sheet's ID in the seed keeps equal mapping names of two sheets apart. StableKey has
        // neither braces nor hyphens, and with the prefix in front the result is a valid XML tag
        // name.
        const QString name =
            QStringLiteral("RltDt_") +
            TBuiltinSheets::StableKey(m_id + u'/' + e.attribute(QStringLiteral("RltDtMappingFtName")));
        e.setTagName(name);
        e.setAttribute("DtAlias", name);
    }

    void copyDetailSheets(const QDomElement &def)
    {
        for (QDomElement d = def.firstChildElement(QStringLiteral("DetailMS")).firstChildElement();
             !d.isNull(); d = d.nextSiblingElement()) {
            // It is enough that the detail sheet is defined; it need not be built yet, so the
            // order of the definitions doesn't matter.
            if (!m_definitions.contains(d.attribute(QStringLiteral("MdSheetID"))))
                throw definitionError(m_id, QStringLiteral("明细表单[%1]未定义").arg(d.tagName()));
            // The element belongs to the definition document, so a deep copy is imported into the
            // sheet's own document before it is attached.
            m_sheet->DetailMSNode.appendChild(m_sheet->XmlDoc.importNode(d, true));
        }
    }

    void makeCodeRule(const QDomElement &parts)
    {
        QDomElement rule = m_sheet->CodeRuleNode;
        rule.setAttribute("GuidStr", TBuiltinSheets::StableGuid(m_id + QStringLiteral("/CodeRule")));
        rule.setAttribute("CanModify", 1);
        // Counts every part, not just serial numbers. A serial number in third place gets the seed
        // ending in "/CodeRule/2", so putting another part before it changes its GUID.
        int index = 0;
        for (QDomElement p = parts.firstChildElement(); !p.isNull(); p = p.nextSiblingElement(), ++index) {
            const QString type = p.tagName();
            QDomElement e = m_sheet->XmlDoc.createElement(type);
            e.setAttribute("CodeRlType", type);
            e.setAttribute("Actived", 1);
            if (type == QStringLiteral("流水号")) {
                e.setAttribute("GuidStr", TBuiltinSheets::StableGuid(m_id + QStringLiteral("/CodeRule/") +
                                                                     QString::number(index)));
                // Defaults for a serial number: four digits starting from 0. The attribute copy
                // below comes later, so a definition can replace any of them, the GUID included.
                e.setAttribute("StartNum", 0);
                e.setAttribute("NumLength", 4);
                e.setAttribute("NumClearType", 0);
            }
            copyAttributes(p, e);
            rule.appendChild(e);
        }
    }

    void checkColumns() const
    {
        // Checks the very document tables are created from, so both columns of each related field
        // are included. This catches what addMainField cannot see, for example a main field
        // OwnerOrgIDValues beside the owner department's display column.
        const QDomDocument xml = TSchemakit::TableXmlOfSheet(*m_sheet);
        QSet<QString> seen;
        for (QDomElement c = TableXmlSection(xml, QStringLiteral("Columns")).firstChildElement(); !c.isNull();
             c = c.nextSiblingElement()) {
            // Lower case, because two names that differ only in case are the same column to the
            // database.
            const QString key = c.tagName().toLower();
            if (seen.contains(key))
                throw definitionError(m_id, QStringLiteral("字段[%1]重复").arg(c.tagName()));
            seen.insert(key);
        }
    }

    // Fields a generic record editor shows: the code, then the fields the sheet itself declares.
    QList<QDomElement> placeableFields() const
    {
        QList<QDomElement> fields;
        QDomElement code = m_sheet->MstTbNode.firstChildElement(QStringLiteral("Code"));
        // Makes the code placeable like the declared fields; it always takes the first place on
        // the page.
        code.setAttribute("FtDragCtr", 1);
        fields.append(code);
        for (const QString &name : m_declared) {
            QDomElement e = m_sheet->FindFieldNode(name);
            // Only fields that are shown, may be placed and are not held by the system get a
            // position.
            if (intAttr(e, "FtVisible", 0) == 1 && intAttr(e, "FtDragCtr", 0) == 1 &&
                intAttr(e, "SysHoldField", 0) != 1)
                fields.append(e);
        }
        return fields;
    }

    // The generic editor gets one page of its own before the fixed pages, with the fields two to a row and
    // memos across the page; editors with a designed form keep their own pages.
    QDomDocument editLayout(const QString &editorClass) const
    {
        // Without an editor class the sheet has no layout, and a null document says so.
        if (editorClass.isEmpty())
            return QDomDocument();
        QDomDocument doc = mhgbk::newXml(QStringLiteral("EdXml"));
        QDomElement root = doc.documentElement();
        root.setAttribute("EdClassName", editorClass);
        if (editorClass != QStringLiteral("TfrmEdRcByPro"))
            return doc;

        // Gaps of 5 are built into these sizes: Column is Width 250 plus 5, Step is Height 23 plus
        // 5.
        enum : int { Margin = 10, Column = 255, Width = 250, Height = 23, Step = 28, MemoHeight = 56 };
        int top = Margin;
        int column = 0;
        // Positions are written into the sheet's own field nodes, not into the returned document,
        // which carries just the form size and the pages. The sheet must therefore be stored after
        // this has run.
        for (QDomElement f : placeableFields()) {
            const bool memo = intAttr(f, "DBDataType", 0) == 16;
            // A memo needs a whole row, so a half-filled one is closed first. With three plain
            // fields at (10,10), (265,10) and (10,38), the memo lands at (10,66) and is 505 wide.
            if (memo && column == 1) {
                column = 0;
                top += Step;
            }
            f.setAttribute("Visible", 1);
            f.setAttribute("PageIndex", 0);
            f.setAttribute("Left", Margin + column * Column);
            f.setAttribute("Top", top);
            f.setAttribute("Width", memo ? Column + Width : Width);
            f.setAttribute("Height", memo ? MemoHeight : Height);
            f.setAttribute("CtrLblAlign", 3);
            f.setAttribute("CtrLblColoer", 0);
            f.setAttribute("CtrLblWidth", 80);
            if (memo) {
                // Moves on by 56 + 28 - 23 = 61, which leaves the usual gap of 5 below the memo;
                // one placed at 66 puts the next row at 127.
                top += MemoHeight + Step - Height;
            } else if (++column == 2) {
                column = 0;
                top += Step;
            }
        }
        // A last row with only one field still takes up its height.
        if (column == 1)
            top += Step;
        // The width comes to 20 + 255 + 250 = 525. The height follows the fields but doesn't go
        // below 300, which keeps room for the fixed pages.
        root.setAttribute("FrmWidth", 2 * Margin + Column + Width);
        root.setAttribute("FrmHeight", std::max(top + Margin, 300));

        const QString page =
            QStringLiteral("EdCusPage") + TBuiltinSheets::StableKey(m_id + QStringLiteral("/EdCusPage"));
        struct TPage {
            QString Name;
            QString Caption;
            QString Type;
        };
        // The generated page has to stay first, as the fields above were given PageIndex 0.
        const TPage pages[] = {
            {page, QStringLiteral("基本信息"), QStringLiteral("TMhDisgPageTab")},
            {QStringLiteral("pgTabSysPro"), QStringLiteral("属性"), QStringLiteral("TcxTabSheet")},
            {QStringLiteral("pgTabUserChange"), QStringLiteral("人员变更记录"),
             QStringLiteral("TcxTabSheet")}};
        for (const TPage &p : pages) {
            QDomElement e = doc.createElement(p.Name);
            e.setAttribute("PageCaption", p.Caption);
            e.setAttribute("PageName", p.Name);
            e.setAttribute("PageType", p.Type);
            root.appendChild(e);
        }
        return doc;
    }

    QDomDocument listColumns(const QDomElement &def) const
    {
        struct TColumn {
            QString Name;
            int Width;
            QString Aggregate;
        };
        QList<TColumn> columns;
        const QDomElement given = def.firstChildElement(QStringLiteral("GdCol"));
        // A GdCol in the definition replaces the default list completely; nothing is added to it,
        // not even the code or the owner.
        if (!given.isNull()) {
            for (QDomElement c = given.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                columns.append(
                    TColumn{c.tagName(), intAttr(c, "ColWidth", 120), c.attribute(QStringLiteral("ColAgg"))});
        } else {
            // The code is listed by default only when the sheet has a rule with parts to form it.
            if (m_sheet->CodeRuleNode.hasChildNodes())
                columns.append(TColumn{QStringLiteral("Code"), 110, QString()});
            int count = 0;
            for (const QString &name : m_declared) {
                const QDomElement e = m_sheet->FindFieldNode(name);
                const int type = intAttr(e, "DBDataType", 0);
                // At most ten declared fields are taken, and memos are left out. Code is excluded
                // as it was dealt with above. With Code, the audit state, the owner and the last
                // change, a default list has 14 columns at most.
                if (count < 10 && intAttr(e, "FtVisible", 0) == 1 && type != 16 &&
                    name != QStringLiteral("Code")) {
                    columns.append(TColumn{name, 120, type == 7 ? QStringLiteral("合计") : QString()});
                    ++count;
                }
            }
            if (m_sheet->GetIsAuditObj())
                columns.append(TColumn{QStringLiteral("AuditState"), 80, QString()});
            columns.append(TColumn{QStringLiteral("OwnerUserIDValues"), 80, QString()});
            columns.append(TColumn{QStringLiteral("RcLastModifyDate"), 130, QString()});
        }

        QDomDocument doc = mhgbk::newXml(QStringLiteral("GdCol"));
        for (const TColumn &c : columns) {
            // Main fields are searched first and marked 4. A related field is named by its
            // display-text column and marked 3, and its entry gets the tag of the related node,
            // not the column's name.
            QDomElement field = childNoCase(m_sheet->MstTbNode, c.Name);
            int nodeType = 4;
            if (field.isNull()) {
                field = relatedByAttribute(m_sheet->RltTbsNode, "RltDtMappingValuesFtName", c.Name);
                nodeType = 3;
            }
            // The list builder skips a column whose field is not shown.
            if (field.isNull() || intAttr(field, "FtVisible", 0) != 1)
                throw definitionError(m_id, QStringLiteral("列表字段[%1]不是显示字段").arg(c.Name));
            QDomElement e = doc.createElement(field.tagName());
            e.setAttribute("ColWidth", c.Width);
            if (!c.Aggregate.isEmpty())
                e.setAttribute("ColAgg", c.Aggregate);
            e.setAttribute("NodeType", nodeType);
            doc.documentElement().appendChild(e);
        }
        return doc;
    }

    const QHash<QString, QDomElement> &m_definitions;
    const QHash<QString, QDomElement> &m_fieldSets;
    QList<TPassive> &m_passives;
    QString m_id;
    TMdSheet *m_sheet = nullptr;
    QStringList m_declared; // fields the definition names, in order (a related field by its values field)
};

} // namespace

TBuiltinSheets::TBuiltinSheets(const QDomDocument &definition)
{
    QHash<QString, QDomElement> definitions;
    QHash<QString, QDomElement> fieldSets;
    QList<QDomElement> order;
    const QDomElement root = definition.documentElement();
    // A later field set of the same name replaces the earlier one, whereas a sheet ID that occurs
    // twice is an error.
    for (QDomElement e = root.firstChildElement(QStringLiteral("FieldSet")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("FieldSet")))
        fieldSets.insert(e.attribute(QStringLiteral("Name")), e);
    for (QDomElement e = root.firstChildElement(QStringLiteral("FrameXml")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("FrameXml"))) {
        const QString id = e.attribute(QStringLiteral("ID"));
        if (definitions.contains(id))
            throw definitionError(id, QStringLiteral("表单ID重复"));
        definitions.insert(id, e);
        // The hash has no order of its own; this list keeps the sheets in the sequence of the
        // document.
        order.append(e);
    }

    QList<TPassive> passives;
    TSheetMaker maker(definitions, fieldSets, passives);
    // All definitions are indexed by now, so sheets may refer to each other in either direction,
    // or to themselves.
    for (const QDomElement &def : order)
        m_sheets.push_back(maker.Make(def));
    for (const TPassive &p : passives) {
        // Find cannot come back empty here: addRelated recorded only targets that have a
        // definition, and each definition has been built by the loop above.
        const TBuiltinSheet *target = Find(p.TargetID);
        target->Sheet->AddPassiveRlt(p.Name, p.SheetID, p.DtName, p.MappingFtName);
    }
}

// Defined here, where TMdSheet is a complete type, as deleting the sheets held by unique_ptr
// requires.
TBuiltinSheets::~TBuiltinSheets() = default;

// The result points into m_sheets and lives no longer than this object; nullptr when no sheet has
// the ID. Case is ignored, unlike in the definition lookups during the build.
const TBuiltinSheet *TBuiltinSheets::Find(const QString &id) const
{
    for (const TBuiltinSheet &s : m_sheets) {
        if (s.Sheet->ID.compare(id, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

QString TBuiltinSheets::StableGuid(const QString &seed)
{
    // A version 5 UUID is a hash of namespace and seed, so equal seeds give equal GUIDs. Each use
    // needs a seed of its own, which is why callers append a suffix such as "/CodeRule" to the
    // sheet's ID.
    return QUuid::createUuidV5(stableNamespace(), seed).toString(QUuid::WithBraces).toUpper();
}

// The same UUID as StableGuid gives for the seed, but as 32 bare hexadecimal digits, a form that
// can be part of an XML tag or page name.
QString TBuiltinSheets::StableKey(const QString &seed)
{
    return QUuid::createUuidV5(stableNamespace(), seed).toString(QUuid::Id128).toUpper();
}
