#pragma once

#include "mhExport.h"

#include <QList>
#include <QString>
#include <memory>

class IDBExec;

// The record print templates of one module sheet (s_report rows of RpType 1) and their rules: a sheet
// has at most one default, the default is never deleted or cleared, only replaced.
class MH_EXPORT TPrintTemplates
{
public:
    struct TItem {
        QString ID;
        QString Name;
        bool Default = false;
    };

    TPrintTemplates(std::shared_ptr<IDBExec> exec, const QString &mdSheetID);

    void Load();
    const QList<TItem> &Items() const { return m_items; }
    // The item of the default template (the last one when several rows say so), -1 without one.
    int DefaultIndex() const;
    int IndexOf(const QString &id) const;

    // Makes the template the only default of its sheet, in one transaction.
    void SetDefault(const QString &id);
    // Deletes a template that is not the default; a default one raises "默认打印模板不能删除".
    // The list is read again either way.
    void Delete(const QString &id);
    void Rename(const QString &id, const QString &name);

private:
    std::shared_ptr<IDBExec> m_exec;
    QString m_mdSheetID;
    QList<TItem> m_items;
};
