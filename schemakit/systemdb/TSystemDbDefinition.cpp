/*
 * Reads the built-in XML documents from the program's Qt resources and turns them into table
 * structures and rows for an empty or older database. The constructor loads the documents and
 * notes the type of each column, first of the system tables and then of the sheets' tables. Rows
 * relies on those types to turn attribute texts into values, and it joins plain data, sheets,
 * sheet relations and stored configuration documents into one list. TSystemDbBuilder inserts the
 * rows whose key the database lacks. Derived keys come from fixed seeds, so a later run finds the
 * rows of an earlier one.
 */
#include "TSystemDbDefinition.h"

#include "TMdSheet.h"
#include "TSchemakit.h"
#include "mhFormat.h"
#include "mhGbk.h"
#include "uTableXml.h"
#include "umhInfo.h"
#include "umhScramble.h"
#include "umhUtils.h"

#include <QFile>
#include <QSet>
#include <QStringList>

namespace
{

// Throws rather than returning an empty document, so a definition is either complete or not there
// at all.
QDomDocument readData(const QString &name)
{
    QFile f(QStringLiteral(":/systemdb/") + name);
    QDomDocument doc;
    QString why;
    // When the open fails, setContent is not reached and the message ends with an empty reason; a
    // parse error fills it in.
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(f.readAll(), &why))
        throw TMhRegError(1, 2, QStringLiteral("系统数据库定义[%1]无法读取：%2").arg(name, why));
    return doc;
}

// The document as the system stores it: declared GBK, with the same root and content.
QDomDocument gbkCopy(const QDomDocument &data)
{
    const QDomElement from = data.documentElement();
    QDomDocument doc = mhgbk::newXml(from.tagName());
    QDomElement root = doc.documentElement();
    const QDomNamedNodeMap attrs = from.attributes();
    for (int i = 0; i < attrs.count(); ++i)
        root.setAttribute(attrs.item(i).toAttr().name(), attrs.item(i).toAttr().value());
    // Only child elements are taken over, so text and comments directly under the root are
    // dropped. importNode is needed because a node belongs to the document that made it; true
    // brings its whole subtree along.
    for (QDomElement e = from.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        root.appendChild(doc.importNode(e, true));
    return doc;
}

// A table of the data as a complete table-structure document (every column with all five attributes).
QDomDocument tableXml(const QDomElement &table)
{
    QDomDocument doc = NewTableXmlDoc(table.tagName());
    for (QDomElement c = table.firstChildElement(QStringLiteral("Columns")).firstChildElement(); !c.isNull();
         c = c.nextSiblingElement()) {
        // The data may leave out what is usual: a column with only a DataType gets Size "0",
        // IsNotNull "0" and an empty default. A missing AutoInc is passed on as a null QVariant,
        // not as "0".
        const QString autoInc = c.attribute(QStringLiteral("AutoInc"));
        AddTableColumnNode(doc, c.tagName(), c.attribute(QStringLiteral("DataType")),
                           c.attribute(QStringLiteral("Size"), QStringLiteral("0")),
                           c.attribute(QStringLiteral("IsNotNull"), QStringLiteral("0")),
                           autoInc.isEmpty() ? QVariant() : QVariant(autoInc),
                           c.attribute(QStringLiteral("DefaultValue")));
    }
    // Both sections have the same layout and differ only in the flag given to AddTableKeyNode. A
    // key without a Unique attribute is passed on as "0", a primary key too.
    for (const char *section : {"Primarykeys", "Indexes"}) {
        const bool primary = qstrcmp(section, "Primarykeys") == 0;
        for (QDomElement k = table.firstChildElement(QString::fromLatin1(section)).firstChildElement();
             !k.isNull(); k = k.nextSiblingElement())
            AddTableKeyNode(doc, primary, k.tagName(), k.attribute(QStringLiteral("FieldNames")),
                            k.attribute(QStringLiteral("Unique"), QStringLiteral("0")));
    }
    return doc;
}

// Operation names of the rights documents, by operation number.
QHash<int, QString> operationNames(const QDomDocument &rows)
{
    // Read from the s_module_ctr rows of the same rows document that fills the table, so the names
    // in a rights document agree with the inserted rows. If a number occurs twice, the later name
    // replaces the earlier.
    QHash<int, QString> names;
    for (QDomElement e = rows.documentElement().firstChildElement(QStringLiteral("s_module_ctr"));
         !e.isNull(); e = e.nextSiblingElement(QStringLiteral("s_module_ctr")))
        names.insert(e.attribute(QStringLiteral("ID")).toInt(), e.attribute(QStringLiteral("CtrName")));
    return names;
}

// The administration branch (options, designer, users, right groups): a department's default group must not
// make every member an administrator. The super user has it; an administrator grants it to a group.
const QString AdminModuleID = QStringLiteral("205");

// Copies the module tree level by level, each module becoming an MdID_ element under its parent's.
// The parent is passed by value, but a QDomElement is a handle to a shared node, so appending to
// it changes the caller's document.
void addRights(const QDomElement &modules, QDomElement parent, const QHash<int, QString> &names)
{
    for (QDomElement m = modules.firstChildElement(); !m.isNull(); m = m.nextSiblingElement()) {
        const QString mdID = m.attribute(QStringLiteral("MdID"), QStringLiteral("-1"));
        // Leaves out the whole branch, not just this module: the call that descends to the
        // children is at the end of the loop body.
        if (mdID == AdminModuleID)
            continue;
        QDomElement item = parent.ownerDocument().createElement(QStringLiteral("MdID_") + mdID);
        item.setAttribute("MdID", mdID);
        item.setAttribute("MDSheetID", m.attribute(QStringLiteral("MDSheetID")));
        const QString ops = m.attribute(QStringLiteral("OpCtr"));
        item.setAttribute("OPCtrIDs", ops);
        QStringList opNames;
        // A number without a name still adds an empty entry, so the names keep the positions of
        // the numbers. With 1 named A and 9 unknown, "1,9" gives "A,".
        for (const QString &op : ops.split(u',', Qt::SkipEmptyParts))
            opNames.append(names.value(op.trimmed().toInt()));
        item.setAttribute("OPCtrNames", opNames.join(u','));
        // A department's default group leaves the scope to the department's managers.
        if (m.attribute(QStringLiteral("CanQuery")) == QStringLiteral("1")) {
            for (const char *scope : {"QryDeptIDs", "QryUserIDs", "DepUsNames"})
                item.setAttribute(QString::fromLatin1(scope), QString());
        }
        parent.appendChild(item);
        addRights(m, item, names);
    }
}

// The key is also the first of the row's values. Callers must not append the key column again, or
// the INSERT would name it twice.
TBuiltinRow row(const QString &table, const QString &keyColumn, const QVariant &key)
{
    TBuiltinRow r;
    r.Table = table;
    r.KeyColumn = keyColumn;
    r.KeyValue = key;
    r.Values.append({keyColumn, key});
    return r;
}

QString nowText(const QDateTime &now)
{
    return DateTimeToSqlText(now);
}

} // namespace

// System tables and sheets must both be registered in m_columnTypes before Rows is called, because
// typedValue refuses a column it does not find there.
TSystemDbDefinition::TSystemDbDefinition()
    : m_rows(readData(QStringLiteral("rows.xml"))), m_modules(readData(QStringLiteral("modules.xml")))
{
    for (const char *name : {"SysOption", "CustomerOption", "AnalyseCfg"})
        m_documents.insert(QString::fromLatin1(name),
                           readData(QString::fromLatin1(name) + QStringLiteral(".xml")));

    const QDomDocument tables = readData(QStringLiteral("tables.xml"));
    for (QDomElement t = tables.documentElement().firstChildElement(); !t.isNull();
         t = t.nextSiblingElement()) {
        m_systemTables.append(tableXml(t));
        addTableTypes(m_systemTables.last());
    }
    m_sheets = std::make_unique<TBuiltinSheets>(readData(QStringLiteral("sheets.xml")));
    // A sheet may share its table with a system table or another sheet. Its columns then join the
    // known ones, and for a column named in both the later type counts.
    for (const TBuiltinSheet &s : m_sheets->Sheets())
        addTableTypes(TSchemakit::TableXmlOfSheet(*s.Sheet));
}

TSystemDbDefinition::~TSystemDbDefinition() = default;

void TSystemDbDefinition::addTableTypes(const QDomDocument &xml)
{
    // operator[] creates the entry for a new table and returns the existing one otherwise. Names
    // are kept in lower case, and typedValue must look them up the same way.
    QHash<QString, int> &types = m_columnTypes[xml.documentElement().tagName().toLower()];
    for (QDomElement c = TableXmlSection(xml, QStringLiteral("Columns")).firstChildElement(); !c.isNull();
         c = c.nextSiblingElement())
        types.insert(c.tagName().toLower(), VarToIntDef(c.attribute(QStringLiteral("DataType")), 0));
}

QString TSystemDbDefinition::MultiRltTableName(const QString &dtName)
{
    return dtName + QStringLiteral("_MultiRlt");
}

// The extra table for a sheet that allows multiple relations; the builder adds it beside the
// sheet's own table. Rows are numbered by the auto-increment column serial, the only key, so
// nothing here stops two rows from holding the same three IDs.
QDomDocument TSystemDbDefinition::MultiRltTableXml(const QString &dtName)
{
    QDomDocument doc = NewTableXmlDoc(MultiRltTableName(dtName));
    AddTableColumnNode(doc, QStringLiteral("serial"), 14, 10, 0, 1, QString());
    for (const char *name : {"MultiRcID", "RltMdSheetID", "RltRcID"})
        AddTableColumnNode(doc, QString::fromLatin1(name), 1, 38, 0, 0, QString());
    AddTableKeyNode(doc, true, QStringLiteral("PRIMARY"), QStringLiteral("serial"), 1);
    return doc;
}

// Holds every module, including the administration branch that DefaultRuleXml leaves out.
QDomDocument TSystemDbDefinition::ModuleXml() const
{
    return gbkCopy(m_modules);
}

// The nesting of the modules is kept below the MdRule root. Module and operation numbers come from
// two documents, modules.xml and rows.xml, and must be changed together.
QDomDocument TSystemDbDefinition::DefaultRuleXml() const
{
    QDomDocument doc = mhgbk::newXml(QStringLiteral("MdRule"));
    addRights(m_modules.documentElement(), doc.documentElement(), operationNames(m_rows));
    return doc;
}

QDomDocument TSystemDbDefinition::VersionXml(int version)
{
    QDomDocument doc = mhgbk::newXml(QString::fromLatin1(VersionName));
    doc.documentElement().setAttribute("Version", version);
    return doc;
}

// The counterpart of VersionXml. A null document or a missing or unreadable number counts as 0,
// the same value the builder uses for a database without a stamp, so its rows are then checked
// against any positive Version.
int TSystemDbDefinition::VersionOf(const QDomDocument &stamp)
{
    if (stamp.isNull())
        return 0;
    return VarToIntDef(stamp.documentElement().attribute(QStringLiteral("Version")), 0);
}

// The name must be one of the three the constructor loads; for another one m_documents yields a
// null document.
QDomDocument TSystemDbDefinition::storedDocument(const QString &name) const
{
    return gbkCopy(m_documents.value(name));
}

// An attribute that names no column of its table stops the build with a clear message before any
// row is written, instead of failing later inside the INSERT.
QVariant TSystemDbDefinition::typedValue(const QString &table, const QString &column,
                                         const QString &text) const
{
    const auto types = m_columnTypes.constFind(table.toLower());
    if (types == m_columnTypes.constEnd() || !types->contains(column.toLower()))
        throw TMhRegError(1, 2, QStringLiteral("内置数据的字段[%1.%2]不存在").arg(table, column));
    // Columns of DataType 3 and 5 are bound as numbers, so "12" becomes 12, and text that is no
    // number becomes 0. Other types keep the text as written.
    switch (types->value(column.toLower())) {
    case 3:
    case 5:
        return text.toLongLong();
    default:
        return text;
    }
}

// The builder compares each row with the database, not with the rest of this list, so no two rows
// of a table may carry the same key.
QList<TBuiltinRow> TSystemDbDefinition::Rows(const QDateTime &now) const
{
    QList<TBuiltinRow> rows;
    addDataRows(rows, now);
    addSheetRows(rows);
    addRelationRows(rows);

    const QString stored[] = {QStringLiteral("SysOption"), QStringLiteral("CustomerOption"),
                              QStringLiteral("AnalyseCfg"), QString::fromLatin1(SysModuleName)};
    for (const QString &name : stored) {
        // The key is Name, not ID: a document already stored under this name counts as present
        // whatever its ID is, and is not replaced.
        TBuiltinRow r = row(QStringLiteral("s_sysconfig"), QStringLiteral("Name"), name);
        r.Values.append(
            {QStringLiteral("ID"), TBuiltinSheets::StableGuid(QStringLiteral("s_sysconfig/") + name)});
        // The module tree is kept in m_modules, not in m_documents, so it needs its own branch.
        const QDomDocument doc = name == QLatin1String(SysModuleName) ? ModuleXml() : storedDocument(name);
        r.Values.append({QStringLiteral("XmlStm"), SaveXmlToScrambled(doc)});
        rows.append(r);
    }
    return rows;
}

// An element of rows.xml is one row: its tag names the table and its attributes name the columns.
void TSystemDbDefinition::addDataRows(QList<TBuiltinRow> &rows, const QDateTime &now) const
{
    for (QDomElement e = m_rows.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        const QString table = e.tagName();
        // Relations need captions and derived keys, which addRelationRows supplies.
        if (table == QStringLiteral("s_mdsheet_rlt"))
            continue;
        TBuiltinRow r = row(table, QStringLiteral("ID"),
                            typedValue(table, QStringLiteral("ID"), e.attribute(QStringLiteral("ID"))));
        const QDomNamedNodeMap attrs = e.attributes();
        for (int i = 0; i < attrs.count(); ++i) {
            const QDomAttr a = attrs.item(i).toAttr();
            if (a.name() != QStringLiteral("ID"))
                r.Values.append({a.name(), typedValue(table, a.name(), a.value())});
        }
        // The table is known at this point, since typedValue has already thrown for an unknown
        // one. A date given in the data wins; otherwise the row gets the caller's time, if the
        // table has such a column.
        const QHash<QString, int> types = m_columnTypes.value(table.toLower());
        for (const char *date : {"CreateDate", "RcLastModifyDate"}) {
            if (types.contains(QString::fromLatin1(date).toLower()) &&
                !e.hasAttribute(QString::fromLatin1(date)))
                r.Values.append({QString::fromLatin1(date), nowText(now)});
        }
        if (table == QStringLiteral("s_md_rule_group"))
            r.Values.append({QStringLiteral("RuleXml"), SaveXmlToScrambled(DefaultRuleXml())});
        rows.append(r);
    }
}

void TSystemDbDefinition::addSheetRows(QList<TBuiltinRow> &rows) const
{
    for (const TBuiltinSheet &s : m_sheets->Sheets()) {
        const TMdSheet &sheet = *s.Sheet;
        // Keyed by the sheet's ID, so a sheet the database already holds keeps what the designer
        // made of it.
        TBuiltinRow r = row(QStringLiteral("s_mdsheet"), QStringLiteral("ID"), sheet.ID);
        // The sheet, list and form documents are stored scrambled. A sheet without a form of its
        // own gets an empty EdFrmXml, not a scrambled empty document.
        const QList<QPair<QString, QVariant>> values = {
            {QStringLiteral("DtName"), sheet.GetDtName()},
            {QStringLiteral("Caption"), sheet.GetCaption()},
            {QStringLiteral("FrameXml"), SaveXmlToScrambled(sheet.XmlDoc)},
            {QStringLiteral("Remark"), sheet.GetRemark()},
            {QStringLiteral("IsSellObj"), int(sheet.GetIsSellObj())},
            {QStringLiteral("IsAuditObj"), int(sheet.GetIsAuditObj())},
            {QStringLiteral("IsDetailObj"), int(sheet.GetIsDetialObj())},
            {QStringLiteral("IsChildPageObj"), int(sheet.GetIsChildPageObj())},
            {QStringLiteral("IsPurchaseObj"), int(sheet.GetIsPurchaseObj())},
            {QStringLiteral("MultiRlt"), int(sheet.GetIsMultiRltObj())},
            {QStringLiteral("IsTouchObj"), int(sheet.GetIsTouchObj())},
            {QStringLiteral("IsChargeObj"), int(sheet.GetIsChargeObj())},
            {QStringLiteral("QuickQryFtName"), sheet.RootNode.attribute(QStringLiteral("QuickQryName"))},
            {QStringLiteral("GridColXml"), SaveXmlToScrambled(s.GridColXml)},
            {QStringLiteral("EdFrmXml"), s.EdFrmXml.isNull() ? QString() : SaveXmlToScrambled(s.EdFrmXml)},
            {QStringLiteral("AutoAudit"), s.AutoAudit},
            {QStringLiteral("ListNo"), s.ListNo},
            {QStringLiteral("IsSystem"), s.IsSystem},
            {QStringLiteral("Actived"), 1},
        };
        r.Values.append(values);
        rows.append(r);
    }
}

// Relations come from two sources: those listed in rows.xml, and one for each detail sheet that a
// built-in sheet names.
void TSystemDbDefinition::addRelationRows(QList<TBuiltinRow> &rows) const
{
    auto caption = [this](const QString &id) {
        const TBuiltinSheet *s = m_sheets->Find(id);
        if (!s)
            throw TMhRegError(1, 2, QStringLiteral("内置表单关系的表单[%1]未定义").arg(id));
        return s->Sheet->GetCaption();
    };
    // The ID is derived from master, child and type, as in "M/C/1". Two relations that differ only
    // in their link fields would get the same ID, so that triple must be unique across both
    // sources.
    auto relation = [&](const QString &mst, const QString &child, int type, const QString &childCaption,
                        const QStringList &link) {
        const QString id = TBuiltinSheets::StableGuid(mst + u'/' + child + u'/' + QString::number(type));
        TBuiltinRow r = row(QStringLiteral("s_mdsheet_rlt"), QStringLiteral("Id"), id);
        r.Values.append({QStringLiteral("MstMdId"), mst});
        r.Values.append({QStringLiteral("MstMdCaption"), caption(mst)});
        r.Values.append({QStringLiteral("ChildMdId"), child});
        r.Values.append(
            {QStringLiteral("ChildCaption"), childCaption.isEmpty() ? caption(child) : childCaption});
        r.Values.append({QStringLiteral("RltType"), type});
        // The link texts are matched by position, so callers must pass them in this order.
        // value(i) gives an empty text for a position the list lacks.
        const char *linkColumns[] = {"DBFieldName", "RltDtMappingFtName", "RltDtMappingValuesFtName",
                                     "RltFieldCaption"};
        for (int i = 0; i < 4; ++i)
            r.Values.append({QString::fromLatin1(linkColumns[i]), link.value(i)});
        rows.append(r);
    };

    for (QDomElement e = m_rows.documentElement().firstChildElement(QStringLiteral("s_mdsheet_rlt"));
         !e.isNull(); e = e.nextSiblingElement(QStringLiteral("s_mdsheet_rlt"))) {
        relation(e.attribute(QStringLiteral("MstMdId")), e.attribute(QStringLiteral("ChildMdId")),
                 e.attribute(QStringLiteral("RltType")).toInt(), e.attribute(QStringLiteral("ChildCaption")),
                 {e.attribute(QStringLiteral("DBFieldName")),
                  e.attribute(QStringLiteral("RltDtMappingFtName")),
                  e.attribute(QStringLiteral("RltDtMappingValuesFtName")),
                  e.attribute(QStringLiteral("RltFieldCaption"))});
    }
    // A bill's detail tab lists its lines by the line's MstBillId.
    for (const TBuiltinSheet &s : m_sheets->Sheets()) {
        for (QDomElement d = s.Sheet->DetailMSNode.firstChildElement(); !d.isNull();
             d = d.nextSiblingElement()) {
            // The master's Code is matched with the line's MstBillId. Type 1 is part of the ID, so
            // rows.xml must not list the same pair with type 1 as well.
            relation(s.Sheet->ID, d.attribute(QStringLiteral("MdSheetID")), 1, QStringLiteral("明细"),
                     {QStringLiteral("Code"), QStringLiteral("MstBillId"), QStringLiteral("MstBillIdValues"),
                      QStringLiteral("单号")});
        }
    }
}

// Gives one counter for each running-number part of the sheet's code rule, and an empty list for a
// rule without such parts. The builder asks only for sheets it is about to insert.
QList<TBuiltinRow> TSystemDbDefinition::CounterRows(const TMdSheet &sheet, const QDateTime &now)
{
    QList<TBuiltinRow> rows;
    const QString rule = sheet.CodeRuleNode.attribute(QStringLiteral("GuidStr"));
    for (QDomElement p = sheet.CodeRuleNode.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        if (p.attribute(QStringLiteral("CodeRlType")) != QStringLiteral("流水号"))
            continue;
        // The part's own GUID is both the row's key and its NumberGuid, so a counter already in
        // the database is found and keeps its number. All parts of one rule share CodeRuleGuid.
        const QString guid = p.attribute(QStringLiteral("GuidStr"));
        TBuiltinRow r = row(QStringLiteral("s_codenumber"), QStringLiteral("ID"), guid);
        r.Values.append({QStringLiteral("NumberGuid"), guid});
        r.Values.append({QStringLiteral("CodeRuleGuid"), rule});
        // A part with StartNum "100" starts its counter at 100; without a StartNum it starts at 0.
        r.Values.append(
            {QStringLiteral("CodeNumber"), VarToIntDef(p.attribute(QStringLiteral("StartNum")), 0)});
        r.Values.append({QStringLiteral("ClearDateTime"), nowText(now)});
        rows.append(r);
    }
    return rows;
}
