/*
 * Runs AddFilterItemForField once per search type and checks what it appends to a filter. Each
 * table row gives the search type and values to pass in and the kind, field and first value to
 * expect; one parameterised body makes the call and compares. The filter starts with one item, so
 * a row with kind -1 must leave the count at 1, while the other rows must add a second item behind
 * the first.
 */
#include "umhFilter.h"
#include "umhFilterFields.h"

#include <QDate>
#include <QDomDocument>
#include <gtest/gtest.h>

struct QuickSearchCase {
    const char *name;
    int searchType;
    int kind; // -1: no item
    // Expected field name; it differs from DBFieldName when the search goes to the mapped column.
    const char *field;
    QVariant value1;
    QVariant expected1;
    QVariant value2;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing parameter is printed as
// raw bytes.
void PrintTo(const QuickSearchCase &c, std::ostream *os)
{
    *os << c.name;
}

class QuickSearchItem : public ::testing::TestWithParam<QuickSearchCase>
{
};

TEST_P(QuickSearchItem, AddsTheItemOfTheSearchType)
{
    const auto &c = GetParam();
    QDomDocument doc;
    QDomElement field = doc.createElement("CusArea");
    field.setAttribute("DBFieldName", "CusArea");
    field.setAttribute("RltDtMappingValuesFtName", "CusAreaValues");
    TRcFilter filter("{S}", QString(), "t_cus", -1, true);
    filter.Filters().AddNumItem("Kept", 2, 1, 0);

    AddFilterItemForField(field, c.searchType, 2, 130, QStringLiteral("包含"), c.value1, c.value2, filter, 1);
    if (c.kind < 0) {
        EXPECT_EQ(filter.Filters().Count(), 1);
        return;
    }
    ASSERT_EQ(filter.Filters().Count(), 2);
    EXPECT_EQ(filter.Filters().GetItem(0)->FieldName(), "Kept");
    const TFilterItemBase *item = filter.Filters().GetItem(1);
    EXPECT_EQ(item->FilterItemType(), c.kind);
    EXPECT_EQ(item->FieldName(), c.field);
    EXPECT_EQ(item->Relation(), 1);
    EXPECT_EQ(item->FilterTypeStrValue(), QStringLiteral("包含"));
    EXPECT_EQ(item->FilterValue1(), c.expected1);
    // A range carries its choice in BetweenType, so this call gives 2 there and leaves the
    // operator at 0.
    if (c.searchType == 8) {
        EXPECT_EQ(item->BetweenType(), 2);
        EXPECT_EQ(item->FilterTypeIntValue(), 0);
        EXPECT_EQ(item->FilterValue2(), c.value2);
    } else {
        EXPECT_EQ(item->FilterTypeIntValue(), 2); // 130 keeps its low 7 bits
    }
    // Typed search values are never taken as SQL.
    EXPECT_FALSE(item->TrustedSqlValue());
}

// Boolean passes 1 but expects a null value, and a null text becomes an empty string. RelatedField
// takes its name from RltDtMappingValuesFtName and turns the number 5 into the text "5" in an item
// of kind 0. Types 6, 9 and 11 add nothing.
INSTANTIATE_TEST_SUITE_P(
    SearchTypes, QuickSearchItem,
    ::testing::Values(
        QuickSearchCase{"Text", 0, 0, "CusArea", QVariant("ab'c"), QVariant("ab'c"), {}},
        QuickSearchCase{"TextOfNull", 0, 0, "CusArea", QVariant(), QVariant(QString("")), {}},
        QuickSearchCase{"Number", 1, 1, "CusArea", QVariant(12), QVariant(12), {}},
        QuickSearchCase{"Boolean", 2, 2, "CusArea", QVariant(1), QVariant(), {}},
        QuickSearchCase{"Time", 3, 3, "CusArea", QVariant("08:30:00"), QVariant("08:30:00"), {}},
        QuickSearchCase{
            "Date", 4, 4, "CusArea", QVariant(QDate(2024, 2, 29)), QVariant(QDate(2024, 2, 29)), {}},
        QuickSearchCase{"DateTime",
                        5,
                        5,
                        "CusArea",
                        QVariant("2024-02-29 10:00:00"),
                        QVariant("2024-02-29 10:00:00"),
                        {}},
        QuickSearchCase{
            "Anniversary", 7, 7, "CusArea", QVariant(QDate(2000, 5, 1)), QVariant(QDate(2000, 5, 1)), {}},
        QuickSearchCase{"Range", 8, 8, "CusArea", QVariant(QDate(2024, 1, 1)), QVariant(QDate(2024, 1, 1)),
                        QVariant(QDate(2024, 1, 31))},
        QuickSearchCase{"RelatedField", 10, 0, "CusAreaValues", QVariant(5), QVariant(QString("5")), {}},
        QuickSearchCase{"Today", 6, -1, "", {}, {}, {}}, QuickSearchCase{"RecordRule", 9, -1, "", {}, {}, {}},
        QuickSearchCase{"Group", 11, -1, "", {}, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });
