/*
 * Converts the system options between plain structures and XML and reads and writes them in the
 * database. SysOption and CustomerOption are each one named row of s_sysconfig, holding a
 * scrambled document whose child elements carry their content in a Value attribute. Readers go
 * through readRow and intValue; writers build a document with SysOptionXml or CustomerOptionXml
 * and pass it to StoreSysConfig. Automatic audit works differently: it is a flag column on
 * s_mdsheet.
 */
#include "uSysOptions.h"

#include "ISessionServices.h"
#include "mhOpenDataSet.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QUuid>

namespace
{

QDomDocument newOptionDoc(const QString &rootName)
{
    QDomDocument doc;
    // The XML declaration has to precede the root element, so it is appended first.
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"gbk\"")));
    doc.appendChild(doc.createElement(rootName));
    return doc;
}

void addValue(QDomDocument &doc, const QString &name, const QString &value)
{
    // Needs a document that already has its root, as newOptionDoc returns it. The name Tel with
    // value 123 becomes a Tel element with Value="123" under the root.
    QDomElement e = doc.createElement(name);
    e.setAttribute(QStringLiteral("Value"), value);
    doc.documentElement().appendChild(e);
}

bool readRow(const QString &name, QDomDocument &doc)
{
    const TClientDataSet rows = OpenDataSet(
        *SessionServices()->DbExec(), QStringLiteral("select XmlStm from s_sysconfig where Name = :Name"),
        {{QStringLiteral(":Name"), name}});
    // A missing row and text that cannot be loaded both give false, so callers treat them alike.
    return !rows.IsEmpty() && LoadXmlFromScrambled(rows.AsString(QStringLiteral("XmlStm")), doc);
}

// An integer Value; anything else counts as Default.
int intValue(const QDomElement &e, int defaultValue)
{
    // With default 30, " 45 " gives 45, while "4.5", an empty or a missing Value gives 30.
    bool ok = false;
    const int v = e.attribute(QStringLiteral("Value")).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

TSqlInfo *statement(const QString &sql, const QList<QPair<QString, QVariant>> &params = {})
{
    // The caller receives a raw pointer: StoreSysConfig wraps it in a unique_ptr, StoreAutoAudit
    // adds it to its statement list.
    auto *s = new TSqlInfo(sql);
    for (const auto &[name, value] : params)
        s->GetParams()->Add(name, value);
    return s;
}

} // namespace

const QStringList &SysOptionSwitches()
{
    // These names are the XML element names in stored rows, so renaming one loses its saved value.
    // The order also pairs them with the captions in the dialog.
    static const QStringList names = {
        "AutoClearHistory",         "GroupSetPublic", "BookCountBySellCtr", "StorCountBySellCtr",
        "StorCountByOutStorageCtr", "AutoCus",        "BillPrint",          "CellHeight"};
    return names;
}

const QStringList &CompanyFields()
{
    static const QStringList names = {"Name",    "Address", "Supply",   "Corporation", "Bank",  "Accounts",
                                      "Revenue", "Tel",     "Fax",      "Postcode",    "Email", "Web",
                                      "JLink",   "JTel",    "JAddress", "JName"};
    return names;
}

QList<TCustomerStrategy> DefaultCustomerStrategies()
{
    QList<TCustomerStrategy> list;
    // Indexes 0 to 2 have no prefix and 3 to 5 have W; index 3, for instance, is WNoTouch with
    // WNoTouchDay and default 30.
    for (const QString &prefix : {QString(), QStringLiteral("W")}) {
        list.append({prefix + "NoTouch", prefix + "NoTouchDay", 30});
        list.append({prefix + "MaxCount", prefix + "MaxCountDay", 99});
        list.append({prefix + "NoSale", prefix + "NoSaleDay", 60});
    }
    // Starting from the default gives CustomerOptionXml a usable number even when none was ever
    // stored.
    for (TCustomerStrategy &s : list)
        s.Number = s.DefaultNumber;
    return list;
}

// On false the option is left as it was passed in.
bool ReadSysOption(TSysOption &option)
{
    QDomDocument doc;
    if (!readRow(QStringLiteral("SysOption"), doc))
        return false;
    const QDomElement root = doc.documentElement();
    for (const QString &name : SysOptionSwitches()) {
        const QDomElement e = root.firstChildElement(name);
        // Only the integer 1 means on; a missing element, 0 or unreadable text means off.
        option.Switches[name] = !e.isNull() && intValue(e, 0) == 1;
    }
    for (const QString &name : CompanyFields()) {
        const QDomElement e = root.firstChildElement(name);
        // A field without an element gets no entry in the map, whereas one stored as empty text
        // does.
        if (!e.isNull())
            option.Company[name] = e.attribute(QStringLiteral("Value"));
    }
    return true;
}

bool ReadCustomerOption(QList<TCustomerStrategy> &strategies)
{
    QDomDocument doc;
    if (!readRow(QStringLiteral("CustomerOption"), doc))
        return false;
    const QDomElement root = doc.documentElement();
    // Updates the passed list in place: whatever the document does not mention keeps its value.
    for (TCustomerStrategy &s : strategies) {
        const QDomElement enable = root.firstChildElement(s.EnableName);
        if (!enable.isNull())
            s.Enabled = intValue(enable, 0) == 1;
        const QDomElement number = root.firstChildElement(s.NumberName);
        if (!number.isNull()) {
            // An unreadable number becomes the default but still counts as present.
            s.Number = intValue(number, s.DefaultNumber);
            s.HasNumber = true;
        }
    }
    return true;
}

QDomDocument SysOptionXml(const TSysOption &option)
{
    QDomDocument doc = newOptionDoc(QStringLiteral("SysOption"));
    // A switch that is off is left out, which ReadSysOption reads back as off. Company fields are
    // always written, even when empty.
    for (const QString &name : SysOptionSwitches())
        if (option.Switches.value(name))
            addValue(doc, name, QStringLiteral("1"));
    for (const QString &name : CompanyFields())
        addValue(doc, name, option.Company.value(name));
    return doc;
}

QDomDocument CustomerOptionXml(const QList<TCustomerStrategy> &strategies)
{
    QDomDocument doc = newOptionDoc(QStringLiteral("CustomerOption"));
    for (const TCustomerStrategy &s : strategies) {
        if (s.Enabled)
            addValue(doc, s.EnableName, QStringLiteral("1"));
        // Written for disabled strategies too, so the number is still there when one is enabled
        // again.
        addValue(doc, s.NumberName, QString::number(s.Number));
    }
    return doc;
}

void StoreSysConfig(const QString &name, const QDomDocument &doc)
{
    const std::shared_ptr<IDBExec> exec = SessionServices()->DbExec();
    // Scrambled once and bound to both statements, so update and insert store the same text.
    const QString text = SaveXmlToScrambled(doc);
    const std::unique_ptr<TSqlInfo> update(
        statement(QStringLiteral("update s_sysconfig set XmlStm = :XmlStm where Name = :Name"),
                  {{QStringLiteral(":XmlStm"), text}, {QStringLiteral(":Name"), name}}));
    // A database set up without the row gets it, so the settings are not lost.
    if (exec->ExecSql(*update) > 0)
        return;
    // The new ID is a fresh GUID in braces and upper case.
    const std::unique_ptr<TSqlInfo> insert(
        statement(QStringLiteral("insert into s_sysconfig (ID, Name, XmlStm) values (:ID, :Name, :XmlStm)"),
                  {{QStringLiteral(":ID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper()},
                   {QStringLiteral(":Name"), name},
                   {QStringLiteral(":XmlStm"), text}}));
    exec->ExecSql(*insert);
}

QList<TAuditObject> ReadAuditObjects()
{
    TClientDataSet rows =
        OpenDataSet(*SessionServices()->DbExec(),
                    QStringLiteral("select ID, Caption, AutoAudit from s_mdsheet where IsDetailObj = 0 and "
                                   "IsAuditObj = 1 order by ListNo"));
    QList<TAuditObject> list;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        bool ok = false;
        // A value that does not convert to an integer, such as an empty one, counts as no
        // automatic audit.
        const int flag = rows.FieldValue(QStringLiteral("AutoAudit")).toInt(&ok);
        list.append(
            {rows.AsString(QStringLiteral("ID")), rows.AsString(QStringLiteral("Caption")), ok && flag == 1});
    }
    return list;
}

void StoreAutoAudit(const QStringList &autoAuditIds)
{
    TSqlInfoList list;
    // The reset must come first, since it clears the flag on every sheet and the following
    // statements set it again for the given IDs. An empty list therefore turns automatic audit off
    // everywhere.
    list.Add(statement(QStringLiteral("update s_mdsheet set AutoAudit = 0")));
    for (const QString &id : autoAuditIds)
        list.Add(statement(QStringLiteral("update s_mdsheet set AutoAudit = 1 where ID = :ID"),
                           {{QStringLiteral(":ID"), id}}));
    SessionServices()->DbExec()->ExecTransaction(list);
}
