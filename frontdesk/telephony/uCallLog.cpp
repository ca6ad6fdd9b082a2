/*
 * Looks numbers up in the customer and contact tables and writes call log rows, asking ag_DbExec
 * for the connection in each operation. FindCaller runs one query per entry of PhoneFields and
 * lets later hits overwrite earlier ones. InsertCallLog takes the caller's type and name as given
 * and adds the ID, the time and the current user itself. IsTelNo guards the look-up, while
 * InsertCallLog stores the number without checking it.
 */
#include "uCallLog.h"

#include "IDBExec.h"
#include "TUserInfo.h"
#include "corehub.h"
#include "mhDataSet.h"
#include "umhInfo.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

namespace
{

const QString CustomerIdentifier = QStringLiteral("{A225ADB2-162D-46A7-892C-BF87BF061B25}");

struct TPhoneField {
    const char *Table;
    const char *Field;
};

// Searched in this order; the last match wins, so a contact outranks a customer.
constexpr TPhoneField PhoneFields[] = {{"s_customer", "TelWork1"}, {"s_customer", "TelWork2"},
                                       {"s_customer", "Fax"},      {"s_linkman", "TelWork"},
                                       {"s_linkman", "TelHome"},   {"s_linkman", "Mobel"}};

std::shared_ptr<IDBExec> dbExec()
{
    std::shared_ptr<IDBExec> exec;
    ag_DbExec(exec);
    return exec;
}

} // namespace

bool IsTelNo(const QString &number)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9+*#-]{0,32}$"));
    return pattern.match(number).hasMatch();
}

TCaller FindCaller(const QString &number)
{
    TCaller caller;
    // The number goes into a LIKE pattern: only texts without its wildcards are looked up.
    if (number.isEmpty() || !IsTelNo(number))
        return caller;
    const std::shared_ptr<IDBExec> exec = dbExec();
    for (const TPhoneField &f : PhoneFields) {
        const QString table = QString::fromLatin1(f.Table);
        const bool customer = table == QLatin1String("s_customer");
        // Table and field names come from the fixed list above and can be joined into the text;
        // the number is bound as a parameter. Only s_customer is asked for RcIdentifier, which
        // tells the two customer kinds apart.
        TSqlInfo sql(QStringLiteral("Select Name%1 from %2 where %3 like :Pattern order by Serial")
                         .arg(customer ? QStringLiteral(", RcIdentifier") : QString(), table,
                              QString::fromLatin1(f.Field)));
        // 5551 becomes %5551%, which finds 010-5551 but not 555-1: the stored text is compared as
        // it stands, separators included.
        sql.GetParams()->Add(QStringLiteral(":Pattern"), QStringLiteral("%") + number + QStringLiteral("%"));
        QVariant data;
        exec->OpenQuery(sql, data);
        TClientDataSet rows;
        rows.SetData(data);
        if (rows.IsEmpty())
            continue;
        // Of several hits in one field, the row with the lowest Serial counts. A number found in a
        // customer's Fax and later in a contact's Mobel ends with the contact's name and type,
        // since both are replaced together.
        rows.First();
        caller.Name = rows.FieldValue(QStringLiteral("Name")).toString();
        if (!customer)
            caller.Type = QStringLiteral("联系人");
        else if (rows.FieldValue(QStringLiteral("RcIdentifier")).toString() == CustomerIdentifier)
            caller.Type = QStringLiteral("客户");
        else
            caller.Type = QStringLiteral("潜在客户");
    }
    return caller;
}

void InsertCallLog(const QString &telType, const QString &telNo, const QString &customerType,
                   const QString &customer)
{
    // Without a current user the person and owner columns get empty texts and the insert still
    // runs.
    const TUserInfo *user = ag_CurrUser();
    TSqlInfo sql(QStringLiteral(
        "Insert Into s_CallIn (ID,TelNo,CustomerType,Customer,TelDate,TelType,PersonName,OwnerOrgID,"
        "OwnerOrgIDValues,OwnerUserId,OwnerUserIdValues,RcReadOnly,Protected,RcRule) values (:ID,:TelNo,"
        ":CustomerType,:Customer,:TelDate,:TelType,:PersonName,:OwnerOrgID,:OwnerOrgIDValues,:OwnerUserId,"
        ":OwnerUserIdValues,0,0,2)"));
    TParameList *p = sql.GetParams();
    // A new GUID in upper case, with its braces.
    p->Add(QStringLiteral(":ID"), QUuid::createUuid().toString().toUpper());
    p->Add(QStringLiteral(":TelNo"), telNo);
    p->Add(QStringLiteral(":CustomerType"), customerType);
    p->Add(QStringLiteral(":Customer"), customer);
    p->Add(QStringLiteral(":TelDate"), QDateTime::currentDateTime());
    p->Add(QStringLiteral(":TelType"), telType);
    p->Add(QStringLiteral(":PersonName"), user ? user->Name : QString());
    p->Add(QStringLiteral(":OwnerOrgID"), user ? user->OrgID : QString());
    p->Add(QStringLiteral(":OwnerOrgIDValues"), user ? user->OrgName : QString());
    p->Add(QStringLiteral(":OwnerUserId"), user ? user->ID : QString());
    p->Add(QStringLiteral(":OwnerUserIdValues"), user ? user->Name : QString());
    sql.SetMinRowsAffected(1);
    dbExec()->ExecSql(sql);
}
