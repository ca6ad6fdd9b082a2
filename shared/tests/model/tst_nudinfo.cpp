/*
 * Builds insert, update and delete descriptions in memory and checks what they hold; no statement
 * is run. Column values go into InsertValues() or UpdateValues(), row conditions into
 * Where().Filters(), and both start from the table name given to the constructor. Two suites
 * repeat one test body over a table of cases, first per kind of description, then per kind of
 * value. The remaining tests cover conditions, copying, duplicate columns, and the order and
 * lifetime of descriptions held in a TNUDInfoList.
 */
#include "umhNudInfo.h"

#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// One row per way to construct a description. The name becomes part of the test's name, so it must
// be unique and made of letters, digits or underscores.
struct KindCase {
    const char *name;
    std::function<TNudInfoBase *(const QString &)> make;
    quint8 nudType;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KindCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const KindCase &c, std::ostream *os)
{
    *os << c.name;
}

class NudKind : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(NudKind, StartsEmptyOnItsTable)
{
    // The factory returns a plain new object; the unique_ptr takes it over and deletes it through
    // the base type.
    std::unique_ptr<TNudInfoBase> d(GetParam().make("s_Goods"));
    EXPECT_EQ(d->NudType(), GetParam().nudType);
    EXPECT_EQ(d->InfoKind(), 2);
    EXPECT_TRUE(d->GetName().isEmpty());
    EXPECT_EQ(d->TableName(), "s_Goods");
    EXPECT_EQ(d->InsertValues().Name(), "s_Goods");
    EXPECT_EQ(d->UpdateValues().Name(), "s_Goods");
    EXPECT_EQ(d->InsertValues().Count(), 0);
    EXPECT_EQ(d->UpdateValues().Count(), 0);
    // The conditions carry their own kind, 0, next to the 2 of the description around them, and
    // the table name is passed down to their filters.
    EXPECT_EQ(d->Where().InfoKind(), 0);
    EXPECT_EQ(d->Where().DBTableName(), "s_Goods");
    EXPECT_EQ(d->Where().Filters().DbTableName(), "s_Goods");
    EXPECT_EQ(d->Where().Filters().Count(), 0);
}

// The last row hands 1 to the base constructor and expects it back from NudType(). The other three
// pass just a table, so their number comes from the class.
const KindCase kindCases[] = {
    {"Insert", [](const QString &t) { return new TNewInfoBase(t); }, 0},
    {"Update", [](const QString &t) { return new TUpdateInfoBase(t); }, 1},
    {"Delete", [](const QString &t) { return new TDeleteInfoBase(t); }, 2},
    {"Base", [](const QString &t) { return new TNudInfoBase(t, 1); }, 1},
};

// The lambda replaces the running index in the test name, giving
// Kinds/NudKind.StartsEmptyOnItsTable/Insert.
INSTANTIATE_TEST_SUITE_P(Kinds, NudKind, ::testing::ValuesIn(kindCases),
                         [](const auto &info) { return std::string(info.param.name); });

// One value as the caller hands it and as the description keeps it.
struct ValueCase {
    const char *name;
    const char *column;
    QVariant given;
    // Has to be kept beside the value: "PurchaseCount + 1" is stored as the same text with 1 and
    // with 0, and this flag is what tells the two apart.
    quint8 isExpression;
    QVariant stored;
};

void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.name;
}

class NudValue : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(NudValue, IsKeptInParameterFormWithItsFlag)
{
    const ValueCase &c = GetParam();
    TNewInfoBase ins("s_Goods");
    TUpdateInfoBase upd("s_Goods");
    // Both lists are new for each case, so adding the same column to each does not count as a
    // duplicate.
    for (TParameList *list : {&ins.InsertValues(), &upd.UpdateValues()}) {
        list->Add(c.column, c.given, c.isExpression);
        const TParame *p = list->FindParam(c.column);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Name(), c.column);
        EXPECT_EQ(p->IsExpression(), c.isExpression);
        // Null and valid are compared separately because QVariant() is null and invalid, while a
        // QVariant made from nullptr is null but valid.
        EXPECT_EQ(p->Value().isNull(), c.stored.isNull());
        EXPECT_EQ(p->Value().isValid(), c.stored.isValid());
        if (c.stored.isValid() && !c.stored.isNull()) {
            EXPECT_EQ(p->Value(), c.stored);
        }
    }
}

// Booleans turn into 1 and 0, and a date-time turns into text without its milliseconds:
// 10:00:05.300 is kept as "10:00:05". Text, numbers and both sorts of null stay as given.
const ValueCase valueCases[] = {
    {"Text", "Name", QString("螺丝 M6"), 0, QString("螺丝 M6")},
    {"Expression", "PurchaseCount", QString("PurchaseCount + 1"), 1, QString("PurchaseCount + 1")},
    {"SameTextAsAValue", "PurchaseCount", QString("PurchaseCount + 1"), 0, QString("PurchaseCount + 1")},
    {"BooleanTrue", "RcReadOnly", true, 0, 1},
    {"BooleanFalse", "Protected", false, 0, 0},
    {"DateTime", "CreateDate", QDateTime(QDate(2009, 4, 15), QTime(10, 0, 5, 300)), 0,
     QString("2009-04-15 10:00:05")},
    {"Null", "Remark", QVariant::fromValue(nullptr), 0, QVariant::fromValue(nullptr)},
    {"NeverAssigned", "Remark", QVariant(), 0, QVariant()},
    {"Money", "Price", 12.5, 0, 12.5},
};

INSTANTIATE_TEST_SUITE_P(Values, NudValue, ::testing::ValuesIn(valueCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NudInfo, RowConditionsSelectTheRowsToTouch)
{
    const QString id = "{6A1F0D5C-0000-4000-8000-00000000000A}";
    TUpdateInfoBase upd("s_Goods");
    upd.UpdateValues().Add("PurchaseCount", "PurchaseCount + 1", 1);
    upd.Where().Filters().AddStrItem("ID", 2, id, 0);
    TDeleteInfoBase del("s_Order_Dt");
    del.Where().Filters().AddStrItem("MstRcID", 2, id, 0);
    // The last argument comes back as Relation() of this second condition.
    del.Where().Filters().AddNumItem("Qty", 6, 0, 1);

    const TFilterItemBase *byId = upd.Where().Filters().GetItem(0);
    EXPECT_EQ(byId->FieldName(), "ID");
    EXPECT_EQ(byId->FilterItemType(), 0);
    EXPECT_EQ(byId->FilterTypeIntValue(), 2);
    EXPECT_EQ(byId->FilterValue1(), id);
    ASSERT_EQ(del.Where().Filters().Count(), 2);
    EXPECT_EQ(del.Where().Filters().GetItem(0)->FieldName(), "MstRcID");
    EXPECT_EQ(del.Where().Filters().GetItem(1)->Relation(), 1);
    // No alias was set, and the filter reports the table's own name.
    EXPECT_EQ(del.Where().Filters().AliasTableName(), "s_Order_Dt");
}

TEST(NudInfo, WhereTakesACopiedFilterAndTheRecordIdTravelsInName)
{
    TRcFilter f("{AD1F5C86-8E73-407B-8443-D94E5358B309}", "", "s_Goods", -1, true);
    f.Filters().AddStrItem("Code", 2, "G-001", 0);
    TUpdateInfoBase upd("s_Goods");
    upd.Where().Assign(f);
    upd.SetName("{11111111-2222-3333-4444-555555555555}");
    // Changing the source after Assign shows that the description holds its own copy: it still
    // reads G-001.
    f.Filters().GetItem(0)->SetFilterValue1("G-002");
    EXPECT_EQ(upd.Where().Filters().GetItem(0)->FilterValue1(), "G-001");
    EXPECT_EQ(upd.GetName(), "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(upd.InfoKind(), 2);
}

TEST(NudInfo, AColumnTwiceInOneListRaises305)
{
    TNewInfoBase ins("s_Goods");
    ins.InsertValues().Add("Name", "a");
    try {
        // Differs from the held column in letter case alone, which is enough to be refused. The
        // message quotes the new spelling, and the count below shows that the first item stays
        // alone.
        ins.InsertValues().Add("name", "b");
        FAIL() << "no error";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 305);
        EXPECT_EQ(e.Message(), "[name]");
    }
    EXPECT_EQ(ins.InsertValues().Count(), 1);
}

// Counts its living objects in an int of the test, which makes deletion by the list visible. The
// counter is not owned and must outlive the objects.
class CountedInsert : public TNewInfoBase
{
public:
    CountedInsert(const QString &table, int *alive) : TNewInfoBase(table), m_alive(alive) { ++*m_alive; }
    ~CountedInsert() override { --*m_alive; }

private:
    int *m_alive;
};

TEST(NUDInfoList, KeepsExecutionOrderAndFreesWhatItHolds)
{
    int alive = 0;
    {
        TNUDInfoList list;
        list.Add(new CountedInsert("s_Order_Dt", &alive));
        list.Add(new CountedInsert("s_Order_Dt", &alive));
        list.Insert(0, new CountedInsert("s_Order", &alive));
        // 99 lies past the three items held, so the new one goes to the end, at index 3.
        list.Insert(99, new CountedInsert("s_History", &alive));
        ASSERT_EQ(list.Count(), 4);
        EXPECT_EQ(list.GetItem(0)->TableName(), "s_Order");
        EXPECT_EQ(list.GetItem(3)->TableName(), "s_History");
        EXPECT_EQ(alive, 4);
        list.Clear();
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(list.Count(), 0);
        // Added after Clear() so that the list's destructor also has something to free when the
        // block ends.
        list.Add(new CountedInsert("s_Order", &alive));
    }
    EXPECT_EQ(alive, 0);
}

TEST(DTFieldInfo, TakesItsArgumentsInTheirOrder)
{
    // 4 and 7 differ so that a swap of size and data type would show. NotNull and DefaultValue are
    // not passed and keep their defaults.
    const TDTFieldInfoBase f("s_Goods", 4, 7, "Price");
    EXPECT_EQ(f.TableName, "s_Goods");
    EXPECT_EQ(f.Size, 4);
    EXPECT_EQ(f.DataType, 7);
    EXPECT_EQ(f.FieldName, "Price");
    EXPECT_EQ(f.NotNull, 0);
    EXPECT_FALSE(f.DefaultValue.isValid());
}

} // namespace
