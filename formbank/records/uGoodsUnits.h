#pragma once

#include "mhCurrency.h"
#include "mhExport.h"

#include <QList>
#include <QString>

class TNUDInfoList;

// One measurement unit of a goods (a row of s_goods_unititem): ConverNum of its base unit, RootBaseNumber
// base units in all. The goods' base unit has no base unit of its own and counts 1.
struct TGoodsUnit {
    QString ID;
    QString Name;
    QString BaseUnitId;
    QString BaseUnitName;
    qint64 ConverNum = 1;
    qint64 RootBaseNumber = 1;
    bool DefaultUnit = false;
    bool IsRootBase = false;
    qint64 Serial = 0;
    bool Stored = false;  // read from the database
    bool Changed = false; // to be written

    // The price of this unit from the price of one base unit.
    TCurrency PriceOf(const TCurrency &basePrice) const { return basePrice * RootBaseNumber; }
};

// The units of one goods as its editor keeps them: read, added and changed, one of them the default, and
// written with the goods row in its transaction. Units are kept in order of size (RootBaseNumber, then
// Serial); none is ever removed.
class MH_EXPORT TGoodsUnits
{
public:
    static const QString BaseUnitCaption; // "(无)": the base unit's base

    explicit TGoodsUnits(const QString &goodsId = QString()) : m_goodsId(goodsId) {}

    // Reads the units of the goods.
    void Load(const QString &goodsId);
    const QString &GoodsID() const { return m_goodsId; }
    const QList<TGoodsUnit> &Units() const { return m_units; }
    int Count() const { return int(m_units.size()); }
    const TGoodsUnit &At(int index) const { return m_units.at(index); }
    int IndexOf(const QString &unitId) const;
    // The goods' base unit, -1 while a new goods has none; the default unit, -1 without units.
    int BaseIndex() const;
    int DefaultIndex() const;

    // The base unit's name was typed: the first unit is made (base "(无)", 1, the default) or the base unit
    // renamed, and with it the base-unit name of the units defined on it.
    void SetBaseUnitName(const QString &name);

    // Why a unit named Name, Number times the unit at BaseIndex, cannot be added (EditIndex -1) or cannot
    // replace the unit at EditIndex; empty when it can. A unit cannot be defined on itself or on a unit
    // defined on it, and names are unique.
    QString Check(const QString &name, int baseIndex, qint64 number, int editIndex = -1) const;
    // Adds the unit (after Check); its index.
    int Append(const QString &name, int baseIndex, qint64 number);
    // Changes the unit at EditIndex (after Check); every unit defined on it, however far down, follows its
    // new size, and those defined on it directly its new name. The unit's index afterwards.
    int Update(int editIndex, const QString &name, int baseIndex, qint64 number);
    // Makes the unit the only default.
    void SetDefault(int index);

    // An update of every changed stored unit and an insert of every new one.
    void QueuePosts(TNUDInfoList &posts) const;
    // After the goods was saved: everything is stored.
    void MarkStored();

private:
    bool definedOn(int index, int baseIndex) const;
    void resize(int index);
    int sort(const QString &keepId);

    QString m_goodsId;
    QList<TGoodsUnit> m_units;
};
