#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The system-wide settings the options dialog keeps: the SysOption and CustomerOption rows of
// s_sysconfig (scrambled XML, one child per setting with its Value) and the sheets' AutoAudit flags.
// Widget-free, so the stored formats are tested without the dialog.

// The eight switches and the sixteen company fields, in the order they are written.
MH_EXPORT const QStringList &SysOptionSwitches();
MH_EXPORT const QStringList &CompanyFields();

struct TSysOption {
    QMap<QString, bool> Switches;   // a missing switch is off
    QMap<QString, QString> Company; // a missing field is absent from the map
};

// One reclaim strategy: the enable element and the number element.
struct TCustomerStrategy {
    QString EnableName;
    QString NumberName;
    int DefaultNumber;
    bool Enabled = false;
    int Number = 0;
    bool HasNumber = false; // the number element was stored
};

// The six strategies in the order they are written, with their default numbers.
MH_EXPORT QList<TCustomerStrategy> DefaultCustomerStrategies();

// Reading: false when the row holds no text (the controls then keep their design values). Damaged text
// raises.
MH_EXPORT bool ReadSysOption(TSysOption &option);
MH_EXPORT bool ReadCustomerOption(QList<TCustomerStrategy> &strategies);

// The documents as written.
MH_EXPORT QDomDocument SysOptionXml(const TSysOption &option);
MH_EXPORT QDomDocument CustomerOptionXml(const QList<TCustomerStrategy> &strategies);

// Stores the document in the row Name of s_sysconfig, making the row when it is missing; a refused
// statement raises with the database's reason.
MH_EXPORT void StoreSysConfig(const QString &name, const QDomDocument &doc);

// The audited master sheets (ID, Caption, AutoAudit) in list order.
struct TAuditObject {
    QString ID;
    QString Caption;
    bool AutoAudit = false;
};
MH_EXPORT QList<TAuditObject> ReadAuditObjects();
// Every sheet's AutoAudit becomes 0, then 1 for the sheets named, in one transaction.
MH_EXPORT void StoreAutoAudit(const QStringList &autoAuditIds);
