/*
 * Turns sheet descriptions into table structures and back, and carries structure and rows between
 * the server database (kind 2) and the local one (kind 1). Both directions meet in one table
 * document with Columns, Primarykeys and Indexes sections: a sheet is converted into it for a
 * handler to create the table, and a handler reads it from an existing table for a new sheet to be
 * filled. The structure run gathers its statements first and executes them as one list at the end,
 * while the record runs work table by table. Handlers are made afresh for each call, and nothing
 * is kept between calls.
 */
#include "TSchemakit.h"

#include "ISessionServices.h"
#include "TDbDialect.h"
#include "TDbHdBase.h"
#include "TMdSheet.h"
#include "mhDataSet.h"
#include "schemakit.h"
#include "synclib.h"
#include "uDbIdentifier.h"
#include "uTableRecords.h"
#include "uTableXml.h"
#include "umhInfo.h"
#include "umhScramble.h"
#include "umhUtils.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QUuid>

Q_LOGGING_CATEGORY(lcSchemakit, "mh.schemakit", QtWarningMsg)

namespace
{

// Progress is optional: callers may pass a null pointer, and these three wrappers keep that test
// out of the loops of the runs.
void setMax(ISyncProgress *p, int count)
{
    if (p)
        p->SetMax(count);
}

void setStep(ISyncProgress *p, const QString &text, int position)
{
    if (p)
        p->SetStep(text, position);
}

void setCaption(ISyncProgress *p, const QString &text)
{
    if (p)
        p->SetCaption(text);
}

// NewDbHd answers nullptr for a kind other than 1 and 2. Turning that into an exception here lets
// every caller in this unit use the result without a test.
std::shared_ptr<TDbHdBase> handler(quint8 kind)
{
    std::shared_ptr<TDbHdBase> hd = NewDbHd(kind);
    if (!hd)
        throw TMhRegError(1, 2, QStringLiteral("登录类型[%1]没有数据库结构处理").arg(kind));
    return hd;
}

// Sheets keep a key's uniqueness in IndexUnique, the table document keeps it in Unique, so the
// source attribute is named by the caller. addSheetKey makes the same translation the other way
// round.
void copyKey(QDomDocument &doc, bool primary, const QDomElement &key, const char *uniqueFrom)
{
    AddTableKeyNode(doc, primary, key.tagName(), key.attribute(QStringLiteral("FieldNames")),
                    key.attribute(QString::fromLatin1(uniqueFrom)));
}

// A section the new sheet already has is reused, so keys never end up in a second section of the
// same name.
QDomElement sheetSection(TMdSheet &sheet, const QString &name)
{
    QDomElement e = sheet.RootNode.firstChildElement(name);
    if (e.isNull())
        e = sheet.RootNode.appendChild(sheet.XmlDoc.createElement(name)).toElement();
    return e;
}

void addSheetKey(TMdSheet &sheet, QDomElement &parent, const QDomElement &key)
{
    QDomElement e = sheet.XmlDoc.createElement(key.tagName());
    e.setAttribute(QStringLiteral("FieldNames"), key.attribute(QStringLiteral("FieldNames")));
    e.setAttribute(QStringLiteral("IndexUnique"), key.attribute(QStringLiteral("Unique")));
    parent.appendChild(e);
}

// The handler that runs the statement also quotes the name, so the quoting fits the dialect of the
// database being read.
TClientDataSet selectAll(TDbHdBase &hd, const QString &tableName)
{
    return hd.OpenSql(QStringLiteral("select * from ") + hd.QuoteName(tableName));
}

// What a sheet's pages and bills look records up by: the record identifier, the owner and the owner's
// department (rights), code and name (searches, pickers), the creation and last change (the lists'
// order) and the date columns the list shows, and a detail line's bill. Each column not already first
// in a key gets an index of its own; texts too long for one and blobs get none. A list is always of
// one record identifier, so the owner's and the department's indexes carry it second and one user's or
// one department's records are counted from the index alone. They still lead with the owner and the
// department: SQLite without statistics takes the newer of two indexes that each match one equality,
// so an added index leading with the identifier would take over the code, date and department lookups.
void addUseIndexes(QDomDocument &doc, const TMdSheet &sheet)
{
    // Names the table lacks are harmless here: they read as type 0 in the loop below and are
    // passed over, such as MstBillId in a sheet that is no bill detail.
    QStringList wanted{QStringLiteral("RcIdentifier"), QStringLiteral("OwnerUserID"),
                       QStringLiteral("OwnerOrgID"),   QStringLiteral("Code"),
                       QStringLiteral("Name"),         QStringLiteral("MstBillId"),
                       QStringLiteral("CreateDate"),   QStringLiteral("RcLastModifyDate")};
    // Keyed in lower case because sheets, lists and keys may spell one column differently; a
    // missing column yields 0.
    QHash<QString, int> types;
    for (QDomElement c = TableXmlSection(doc, QStringLiteral("Columns")).firstChildElement(); !c.isNull();
         c = c.nextSiblingElement())
        types.insert(c.tagName().toLower(), TableXmlInt(c, QStringLiteral("DataType")));
    for (QDomElement g = sheet.RootNode.firstChildElement(QStringLiteral("GdCol")).firstChildElement();
         !g.isNull(); g = g.nextSiblingElement()) {
        // Only list columns of type 11 are added. An entry whose tag is not a column name, like
        // that of a related field, which is tagged by its node name, also reads as 0 and stays
        // out.
        if (types.value(g.tagName().toLower()) == 11)
            wanted.append(g.tagName());
    }
    // Only the first field of each key counts, since an index serves a lookup by its leading
    // column. A key over Code,Name therefore covers Code, and Name still gets an index.
    QSet<QString> leading;
    for (const char *section : {"Primarykeys", "Indexes"}) {
        for (QDomElement k = TableXmlSection(doc, QString::fromLatin1(section)).firstChildElement();
             !k.isNull(); k = k.nextSiblingElement())
            leading.insert(SplitFieldNames(k.attribute(QStringLiteral("FieldNames"))).value(0).toLower());
    }
    const QString identifier = QStringLiteral("RcIdentifier");
    // The rights indexes are widened only when the table really has the identifier column, and has
    // it as type 1; otherwise they stay on the single column.
    const bool identified = types.value(identifier.toLower(), 0) == 1;
    for (const QString &column : wanted) {
        const QString key = column.toLower();
        const int type = types.value(key, 0);
        if (type == 0 || type == 15 || type == 16 || leading.contains(key))
            continue;
        // Marks the column as served, so one wanted twice, such as CreateDate from the fixed list
        // and again from GdCol, gets a single index.
        leading.insert(key);
        const bool rights = key == QLatin1String("owneruserid") || key == QLatin1String("ownerorgid");
        AddTableKeyNode(doc, false, QStringLiteral("IX_") + column,
                        rights && identified ? column + u',' + identifier : column, 0);
    }
}

} // namespace

QDomDocument TSchemakit::TableXmlOfSheet(const TMdSheet &sheet)
{
    // Columns go in first, then the declared keys, and addUseIndexes last, because it reads both
    // back from the document to decide which indexes are still needed.
    QDomDocument doc = NewTableXmlDoc(sheet.GetDtName());
    for (QDomElement f = sheet.MstTbNode.firstChildElement(); !f.isNull(); f = f.nextSiblingElement()) {
        AddTableColumnNode(
            doc, f.attribute(QStringLiteral("DBFieldName")), f.attribute(QStringLiteral("DBDataType")),
            f.attribute(QStringLiteral("DBSize")), f.attribute(QStringLiteral("DBIsNotNull")),
            f.attribute(QStringLiteral("DBAutoInc")), f.attribute(QStringLiteral("DBDefaultValue")));
    }
    for (QDomElement r = sheet.RltTbsNode.firstChildElement(); !r.isNull(); r = r.nextSiblingElement()) {
        // A single choice stores one ID in 38 characters, the length of a braced GUID: 32 digits,
        // 4 hyphens and 2 braces. A multiple choice has no fixed length and takes type 16 with
        // size 0.
        const bool multiple = VarToIntDef(r.attribute(QStringLiteral("RltMulitiSel")), 0) == 1;
        AddTableColumnNode(doc, r.attribute(QStringLiteral("RltDtMappingFtName")), multiple ? 16 : 1,
                           multiple ? 0 : 38, 0, 0, QString());
        AddTableColumnNode(doc, r.attribute(QStringLiteral("RltDtMappingValuesFtName")), 1, 200, 0, 0,
                           QString());
    }
    // Only the first element under DBPrimarykeys is used, as a table has one primary key; a
    // composite key lists its columns in FieldNames.
    const QDomElement primary =
        sheet.RootNode.firstChildElement(QStringLiteral("DBPrimarykeys")).firstChildElement();
    if (!primary.isNull())
        copyKey(doc, true, primary, "IndexUnique");
    for (QDomElement k = sheet.RootNode.firstChildElement(QStringLiteral("DBIndexs")).firstChildElement();
         !k.isNull(); k = k.nextSiblingElement())
        copyKey(doc, false, k, "IndexUnique");
    addUseIndexes(doc, sheet);
    return doc;
}

bool TSchemakit::CreateTableBySheet(IDbHd &hd, const TMdSheet &sheet)
{
    return hd.CreateTable(TableXmlOfSheet(sheet));
}

// The session's login type picks the database; a type without a handler ends in the exception
// thrown by handler().
bool TSchemakit::CreateTableBySheet(const TMdSheet &sheet)
{
    const QDomDocument xml = TableXmlOfSheet(sheet);
    return handler(quint8(SessionServices()->LoginType()))->CreateTable(xml);
}

void TSchemakit::CreateSheetByTable(const QString &tableName, QString &sheetID)
{
    // Cleared at the start and set only after the insert succeeded, so each early exit leaves it
    // empty.
    sheetID.clear();
    TMdSheet sheet(QString(), tableName, tableName, QString());
    QDomDocument xml;
    handler(quint8(SessionServices()->LoginType()))->GetTableXml(tableName, xml);
    if (xml.isNull())
        return;

    for (QDomElement c = TableXmlSection(xml, QStringLiteral("Columns")).firstChildElement(); !c.isNull();
         c = c.nextSiblingElement()) {
        // Each column becomes a plain main-table field, captioned with its own name. The two
        // columns of a related field are not joined again, because the table structure doesn't
        // tell that they belong together.
        QDomElement f = sheet.XmlDoc.createElement(c.tagName());
        f.setAttribute(QStringLiteral("DBFieldName"), c.tagName());
        f.setAttribute(QStringLiteral("Caption"), c.tagName());
        f.setAttribute(QStringLiteral("DBDataType"), c.attribute(QStringLiteral("DataType")));
        f.setAttribute(QStringLiteral("DBSize"), c.attribute(QStringLiteral("Size")));
        f.setAttribute(QStringLiteral("NodeType"), 4);
        f.setAttribute(QStringLiteral("CheckState"), 1);
        sheet.MstTbNode.appendChild(f);
    }
    QDomElement primaryKeys = sheetSection(sheet, QStringLiteral("DBPrimarykeys"));
    const QDomElement primary = TableXmlSection(xml, QStringLiteral("Primarykeys")).firstChildElement();
    if (!primary.isNull())
        addSheetKey(sheet, primaryKeys, primary);
    QDomElement indexes = sheetSection(sheet, QStringLiteral("DBIndexs"));
    for (QDomElement k = TableXmlSection(xml, QStringLiteral("Indexes")).firstChildElement(); !k.isNull();
         k = k.nextSiblingElement())
        addSheetKey(sheet, indexes, k);

    // One new ID serves the sheet object and the stored row. It has to be set before the sheet's
    // document is serialised into FrameXml below.
    const QString id = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    sheet.ID = id;
    sheet.SetRcIdentifier(id);

    TSqlInfo insert(QStringLiteral(
        "Insert into s_mdsheet  "
        "(ID,DtName,Caption,FrameXml,Remark,IsSellObj,IsAuditObj,IsDetailObj,IsChildPageObj)"
        "  values "
        "(:ID,:DtName,:Caption,:FrameXml,:Remark,:IsSellObj,:IsAuditObj,:IsDetailObj,:IsChildPageObj)"));
    TParameList &p = *insert.GetParams();
    p.Add(QStringLiteral(":ID"), id);
    p.Add(QStringLiteral(":DtName"), sheet.GetDtName());
    p.Add(QStringLiteral(":Caption"), sheet.GetCaption());
    p.Add(QStringLiteral(":FrameXml"), SaveXmlToScrambled(sheet.XmlDoc));
    p.Add(QStringLiteral(":Remark"), QString());
    // The new sheet starts with all four kind flags off.
    for (const char *flag : {":IsSellObj", ":IsAuditObj", ":IsDetailObj", ":IsChildPageObj"})
        p.Add(QString::fromLatin1(flag), 0);
    // -1 is the failure result; any other count means the row is stored and the ID may be handed
    // out.
    if (SessionServices()->DbExec()->ExecSql(insert) != -1)
        sheetID = id;
}

void TSchemakit::SyncServerStructToLocal(ISyncProgress *progress)
{
    setCaption(progress, QStringLiteral("正在清除本地数据库表"));
    const std::shared_ptr<TDbHdBase> server = handler(2);
    const std::shared_ptr<TDbHdBase> local = handler(1);

    // Nothing runs on the local database until the whole new structure is known.
    TSqlInfoList statements;
    // Every local table is dropped, also one the server doesn't have. The drops enter the list
    // ahead of the creations, so each name is free again when its new table is made.
    const QStringList localNames = local->GetTableNames();
    setMax(progress, int(localNames.size()));
    for (int i = 0; i < localNames.size(); ++i) {
        setStep(progress, localNames.at(i), i);
        statements.Add(new TSqlInfo(local->DropTableSql(localNames.at(i))));
    }

    const QStringList serverNames = server->GetTableNames();
    setMax(progress, int(serverNames.size()));
    setCaption(progress, QStringLiteral("正在同步数据库结构："));
    for (int i = 0; i < serverNames.size(); ++i) {
        setStep(progress, serverNames.at(i), i + 1);
        QDomDocument xml;
        server->GetTableXml(serverNames.at(i), xml);
        // A table without a structure document adds no creation statements and is left out of the
        // new structure.
        if (xml.isNull())
            continue;
        local->CreateTableSql(xml, statements);
    }
    qCDebug(lcSchemakit) << "structure run:" << localNames.size() << "local tables replaced by"
                         << serverNames.size() << "server tables";
    std::shared_ptr<IDBExec> localExec;
    local->GetDbExec(localExec);
    // Drops and creations go down together in a single transaction, the only point of the run
    // where the local database is changed.
    localExec->ExecTransaction(statements);
}

void TSchemakit::SyncServerRecordsToLocal(ISyncProgress *progress)
{
    const std::shared_ptr<TDbHdBase> server = handler(2);
    const QStringList names = server->GetTableNames();
    const std::shared_ptr<TDbHdBase> local = handler(1);
    std::shared_ptr<IDBExec> localExec;
    local->GetDbExec(localExec);

    setCaption(progress, QStringLiteral("正在同步数据"));
    setMax(progress, int(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        setStep(progress, names.at(i), i + 1);
        // The server's rows are fetched before the local table is touched, so a failed read leaves
        // that table alone. Tables done earlier in the run keep their new rows.
        const TClientDataSet rows = selectAll(*server, names.at(i));
        // The dialect is the local one, since the replacing statements run on localExec and not
        // where the rows came from.
        ReplaceTableRecords(*localExec, TDbDialect::ForDBType(dbtLocal), names.at(i), rows);
        qCDebug(lcSchemakit) << "records of" << names.at(i)
                             << "copied to the local database:" << rows.RecordCount();
    }
}

void TSchemakit::SyncLocalRecordsToServer(ISyncProgress *progress)
{
    const std::shared_ptr<TDbHdBase> local = handler(1);
    // The local table list drives the run, so a server table without a local counterpart is not
    // visited.
    const QStringList names = local->GetTableNames();
    setCaption(progress, QStringLiteral("正在同步数据"));
    setMax(progress, int(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        setStep(progress, names.at(i), i + 1);
        cf_SynRcToSvc(names.at(i), selectAll(*local, names.at(i)).Data());
    }
}
