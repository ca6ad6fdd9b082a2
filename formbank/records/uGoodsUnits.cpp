/*
 * Holds the measurement units of one goods in memory, keeps their sizes and copied names
 * consistent while they are edited, and turns the changes into posts. BaseUnitId links the units
 * into chains that lead up to the root unit, and a change to one is pushed down to those below it.
 * Append and Update rely on Check having accepted the same arguments just before. Edits set
 * Changed, which QueuePosts reads and MarkStored clears after the save. Indexes hold only until
 * the next call that loads, adds or sorts units.
 */
#include "uGoodsUnits.h"

#include "ISessionServices.h"
#include "mhOpenDataSet.h"
#include "uEdRecordPost.h"
#include "umhNudInfo.h"

#include <QSet>
#include <algorithm>
#include <limits>

const QString TGoodsUnits::BaseUnitCaption = QStringLiteral("(无)");

namespace
{

const QString UnitTable = QStringLiteral("s_goods_unititem");

// "Box" and " box " count as the same name.
bool sameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

void TGoodsUnits::Load(const QString &goodsId)
{
    m_goodsId = goodsId;
    m_units.clear();
    TClientDataSet ds = OpenDataSet(*SessionServices()->DbExec(),
                                    QStringLiteral("select * from s_goods_unititem where GoodsID = :GoodsID"),
                                    {{QStringLiteral(":GoodsID"), goodsId}});
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TGoodsUnit u;
        u.ID = ds.AsString(QStringLiteral("ID"));
        u.Name = ds.AsString(QStringLiteral("Name"));
        u.BaseUnitId = ds.AsString(QStringLiteral("BaseUnitId"));
        u.BaseUnitName = ds.AsString(QStringLiteral("BaseUnitName"));
        u.ConverNum = ds.AsInteger(QStringLiteral("ConverNum"));
        u.RootBaseNumber = ds.AsInteger(QStringLiteral("RootBaseNumber"));
        u.DefaultUnit = ds.AsInteger(QStringLiteral("DefaultUnit")) == 1;
        u.IsRootBase = ds.AsInteger(QStringLiteral("IsRootBase")) == 1;
        u.Serial = ds.AsInteger(QStringLiteral("Serial"));
        u.Stored = true;
        m_units.append(u);
    }
    // An empty id asks for the order alone; the -1 that comes back is not used.
    sort(QString());
}

int TGoodsUnits::IndexOf(const QString &unitId) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_units.at(i).ID.compare(unitId, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TGoodsUnits::BaseIndex() const
{
    for (int i = 0; i < Count(); ++i)
        if (m_units.at(i).IsRootBase)
            return i;
    return -1;
}

int TGoodsUnits::DefaultIndex() const
{
    for (int i = 0; i < Count(); ++i)
        if (m_units.at(i).DefaultUnit)
            return i;
    return -1;
}

// Sorting moves units, so the caller names one by id and gets its new index: a unit of size 6
// appended behind sizes 1, 12 and 144 ends at index 1.
int TGoodsUnits::sort(const QString &keepId)
{
    std::stable_sort(m_units.begin(), m_units.end(), [](const TGoodsUnit &a, const TGoodsUnit &b) {
        return a.RootBaseNumber != b.RootBaseNumber ? a.RootBaseNumber < b.RootBaseNumber : a.Serial < b.Serial;
    });
    return keepId.isEmpty() ? -1 : IndexOf(keepId);
}

void TGoodsUnits::SetBaseUnitName(const QString &name)
{
    const int base = BaseIndex();
    if (base < 0) {
        TGoodsUnit u;
        u.ID = TEdRecordPost::NewRecordID();
        u.Name = name;
        u.BaseUnitName = BaseUnitCaption;
        // A default that is already set among the units keeps its place.
        u.DefaultUnit = DefaultIndex() < 0;
        u.IsRootBase = true;
        u.Changed = true;
        m_units.prepend(u);
        return;
    }
    TGoodsUnit &root = m_units[base];
    root.Name = name;
    root.Changed = true;
    // Only units directly on the root copy its name; those further down carry the name of their
    // own base.
    for (TGoodsUnit &u : m_units) {
        if (!u.BaseUnitId.isEmpty() && u.BaseUnitId.compare(root.ID, Qt::CaseInsensitive) == 0) {
            u.BaseUnitName = name;
            u.Changed = true;
        }
    }
}

bool TGoodsUnits::definedOn(int index, int baseIndex) const
{
    // Follows the chain of base units upward; a chain longer than the list is a loop in stored data.
    int at = index;
    for (int steps = 0; at >= 0 && steps <= Count(); ++steps) {
        if (at == baseIndex)
            return true;
        const QString base = m_units.at(at).BaseUnitId;
        at = base.isEmpty() ? -1 : IndexOf(base);
    }
    // An index still valid here means the step limit was reached. Such a loop counts as defined on
    // the unit, so Check refuses that base. A chain that ends, or leads to an id not in the list,
    // gives -1 and so false.
    return at >= 0;
}

QString TGoodsUnits::Check(const QString &name, int baseIndex, qint64 number, int editIndex) const
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("名称不能为空");
    if (baseIndex < 0 || baseIndex >= Count())
        return QStringLiteral("基础单位不能为空");
    if (number <= 0)
        return QStringLiteral("换算数量不能小于１");
    if (editIndex >= 0) {
        if (m_units.at(editIndex).IsRootBase)
            return QStringLiteral("基本计量单位请在商品基本信息中修改");
        // The walk starts at the chosen base and climbs towards the edited unit. Equal indexes
        // match at the first step, which covers a unit based on itself.
        if (definedOn(baseIndex, editIndex))
            return QStringLiteral("基础单位不能为本单位或其下级单位");
    }
    // Dividing keeps the test itself from overflowing, and number is known to be above zero by
    // now. On a base of size 12, 178956970 passes (2147483640 in all) and 178956971 is refused.
    if (m_units.at(baseIndex).RootBaseNumber > std::numeric_limits<qint32>::max() / number)
        return QStringLiteral("换算数量过大");
    // A unit that keeps its name would otherwise collide with itself in the search below.
    if (editIndex >= 0 && sameName(name, m_units.at(editIndex).Name))
        return QString();
    for (const TGoodsUnit &u : m_units)
        if (sameName(u.Name, name))
            return QStringLiteral("单位名称已存在，请重新输入名称");
    return QString();
}

int TGoodsUnits::Append(const QString &name, int baseIndex, qint64 number)
{
    // This reference points into the list, so it must not be used after the append, which may move
    // the elements.
    const TGoodsUnit &base = m_units.at(baseIndex);
    qint64 serial = 0;
    for (const TGoodsUnit &u : m_units)
        serial = std::max(serial, u.Serial);
    TGoodsUnit u;
    u.ID = TEdRecordPost::NewRecordID();
    u.Name = name.trimmed();
    u.BaseUnitId = base.ID;
    u.BaseUnitName = base.Name;
    u.ConverNum = number;
    // Five of a base that counts 12 make 60 root units.
    u.RootBaseNumber = base.RootBaseNumber * number;
    // The highest number so far plus one puts the unit last among those of equal size. It orders
    // the list in memory only, as QueuePosts does not write Serial.
    u.Serial = serial + 1;
    u.Changed = true;
    m_units.append(u);
    return sort(u.ID);
}

void TGoodsUnits::resize(int index)
{
    // Every unit below follows, level by level; the chain check keeps this from looping.
    QList<int> pending{index};
    // Each unit enters this set once its size is settled, so none is worked out twice even when
    // stored ids form a ring.
    QSet<QString> seen{m_units.at(index).ID};
    while (!pending.isEmpty()) {
        const TGoodsUnit parent = m_units.at(pending.takeFirst());
        for (int i = 0; i < Count(); ++i) {
            TGoodsUnit &u = m_units[i];
            if (u.BaseUnitId.isEmpty() || u.BaseUnitId.compare(parent.ID, Qt::CaseInsensitive) != 0 ||
                seen.contains(u.ID))
                continue;
            seen.insert(u.ID);
            // The parent's size is already the new one: when a box goes from 12 to 24, a pallet of
            // 10 boxes goes from 120 to 240, and whatever is defined on the pallet follows in a
            // later round.
            u.RootBaseNumber = u.ConverNum * parent.RootBaseNumber;
            u.BaseUnitName = parent.Name;
            u.Changed = true;
            pending.append(i);
        }
    }
}

int TGoodsUnits::Update(int editIndex, const QString &name, int baseIndex, qint64 number)
{
    const TGoodsUnit base = m_units.at(baseIndex);
    TGoodsUnit &u = m_units[editIndex];
    u.Name = name.trimmed();
    u.BaseUnitId = base.ID;
    u.BaseUnitName = base.Name;
    u.ConverNum = number;
    u.RootBaseNumber = base.RootBaseNumber * number;
    u.Changed = true;
    // Copied before the sort, after which u may refer to a different unit.
    const QString id = u.ID;
    resize(editIndex);
    return sort(id);
}

void TGoodsUnits::SetDefault(int index)
{
    for (int i = 0; i < Count(); ++i) {
        TGoodsUnit &u = m_units[i];
        // Only units whose flag really changes are marked, so moving the default from one unit to
        // another writes two rows. An index outside the list leaves no default.
        if (u.DefaultUnit != (i == index)) {
            u.DefaultUnit = i == index;
            u.Changed = true;
        }
    }
}

void TGoodsUnits::QueuePosts(TNUDInfoList &posts) const
{
    for (const TGoodsUnit &u : m_units) {
        if (!u.Changed)
            continue;
        TNudInfoBase *write = nullptr;
        if (u.Stored) {
            auto *update = new TUpdateInfoBase(UnitTable);
            update->Where().Filters().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual, u.ID, FilterRel::And);
            // Asks for at least one affected row, since the filter on ID is meant to hit an
            // existing unit.
            update->SetMinRowsAffected(1);
            write = update;
        } else {
            write = new TNewInfoBase(UnitTable);
            // A new row's id travels as the name of the insert; it is not among the values below.
            write->SetName(u.ID);
        }
        TParameList &v = u.Stored ? write->UpdateValues() : write->InsertValues();
        // The goods id is written with each unit, so it must be set before posts are queued.
        v.Add(QStringLiteral("GoodsId"), m_goodsId);
        v.Add(QStringLiteral("Name"), u.Name);
        v.Add(QStringLiteral("BaseUnitId"), u.BaseUnitId);
        v.Add(QStringLiteral("BaseUnitName"), u.BaseUnitName);
        v.Add(QStringLiteral("ConverNum"), u.ConverNum);
        v.Add(QStringLiteral("RootBaseNumber"), u.RootBaseNumber);
        v.Add(QStringLiteral("DefaultUnit"), u.DefaultUnit ? 1 : 0);
        v.Add(QStringLiteral("IsRootBase"), u.IsRootBase ? 1 : 0);
        posts.Add(write);
    }
}

// Call it only once the save has gone through. It makes the next QueuePosts update these rows
// instead of inserting them a second time.
void TGoodsUnits::MarkStored()
{
    for (TGoodsUnit &u : m_units) {
        u.Stored = true;
        u.Changed = false;
    }
}
