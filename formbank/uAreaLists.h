#pragma once

#include "mhExport.h"

#include <QList>
#include <QString>
#include <memory>

class IDBExec;

// The reference lists of areas, provinces and cities (s_rm_Area, s_rm_Province, s_rm_City), read fresh
// from the database in the order it returns them.
struct TAreaItem {
    QString ID;
    QString Name;
    QString ParentID; // AreaID of a province, ProvinceID of a city
};

class MH_EXPORT TAreaLists
{
public:
    explicit TAreaLists(std::shared_ptr<IDBExec> exec) : m_exec(std::move(exec)) {}

    QList<TAreaItem> Areas() const;
    // The provinces of one area; every province for an empty id.
    QList<TAreaItem> Provinces(const QString &areaId) const;
    QList<TAreaItem> Cities(const QString &provinceId) const;

private:
    std::shared_ptr<IDBExec> m_exec;
};
