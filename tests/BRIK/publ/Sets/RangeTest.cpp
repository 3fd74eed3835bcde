#include <gtest/gtest.h>

#include <string>

#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Sets/Range.h"
#include "Sets/SortOrder.h"
#include "Strings/String.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_Registry.h"

namespace brik {
namespace {

smart_ptr<I_Value const> L(i32 v) {
    smart_ptr<I_Value> value(CreateValueLong(false, nullptr, nullptr));
    value->put_Long(v);
    return value;
}

const smart_ptr<I_Value const> kInf;

smart_ptr<Range const> R(bool li, smart_ptr<I_Value const> l, smart_ptr<I_Value const> r, bool ri) {
    return smart_ptr<Range const>(MakeNewRange(li, std::move(l), std::move(r), ri));
}

std::u16string Text(const Range* r) {
    if (!r) return u"null";
    String s = r->get_String();
    return std::u16string(s.c_str(), static_cast<size_t>(s.length()));
}

TEST(RangeTest, TextForms) {
    EXPECT_EQ(Text(R(true, L(1), L(5), false).get()), u"[1, 5)");
    EXPECT_EQ(Text(R(false, kInf, kInf, false).get()), u"(-inf, +inf)");
    EXPECT_EQ(Text(R(true, kInf, kInf, true).get()), u"[-inf, +inf]");
    EXPECT_EQ(Text(R(false, L(-3), kInf, false).get()), u"(-3, +inf)");
}

TEST(RangeTest, DefaultsFlagsAndPrivateCopies) {
    smart_ptr<Range> r(new Range);
    EXPECT_FALSE(r->get_LeftValue());
    EXPECT_FALSE(r->get_RightValue());
    EXPECT_FALSE(r->get_IsLeftIncluded());
    EXPECT_FALSE(r->get_IsRightIncluded());
    r->put_IsLeftIncluded(true);
    EXPECT_TRUE(r->get_IsLeftIncluded());

    smart_ptr<I_Value> given(CreateValueLong(false, nullptr, nullptr));
    given->put_Long(7);
    smart_ptr<Range> k(new Range(true, smart_ptr<I_Value const>(given.get()), kInf, false));
    EXPECT_NE(k->get_LeftValue().get(), given.get());
    EXPECT_EQ(k->get_LeftValue()->Compare(*given), 0);
    given->put_Long(100);
    EXPECT_EQ(k->get_LeftValue()->get_Long(), 7);
    EXPECT_EQ(k->get_Type(), given->get_Type());
    EXPECT_EQ(smart_ptr<Range>(new Range)->get_Type(), 0u);
}

TEST(RangeTest, Emptiness) {
    EXPECT_TRUE(R(true, kInf, kInf, true)->get_IsEmpty());
    EXPECT_FALSE(R(false, kInf, kInf, false)->get_IsEmpty());
    EXPECT_FALSE(R(true, L(1), L(1), true)->get_IsEmpty());
}

TEST(RangeTest, ValueInclusion) {
    EXPECT_FALSE(R(true, L(1), L(5), true)->DoesInclude(smart_ptr<I_Value const>()));
    EXPECT_TRUE(R(false, kInf, kInf, false)->DoesInclude(smart_ptr<I_Value const>()));
    EXPECT_FALSE(R(true, L(1), L(5), false)->DoesInclude(L(5)));
    EXPECT_TRUE(R(true, L(1), L(5), false)->DoesInclude(L(1)));
    EXPECT_FALSE(R(false, L(1), L(5), false)->DoesInclude(L(1)));
    EXPECT_TRUE(R(false, kInf, L(5), true)->DoesInclude(L(-1000)));
    EXPECT_TRUE(R(true, L(1), L(5), true)->DoesInclude(R(false, L(1), L(5), false)));
    EXPECT_FALSE(R(false, L(1), L(5), false)->DoesInclude(R(false, L(1), L(5), false)));
    EXPECT_TRUE(R(true, L(1), L(9), true)->IsLessThan(R(true, L(3), L(4), true)));
    EXPECT_FALSE(R(true, L(5), L(9), true)->IsLessThan(R(true, L(3), L(4), true)));
}

TEST(RangeTest, Equality) {
    EXPECT_TRUE(R(false, kInf, L(3), true)->IsEqual(R(false, kInf, L(3), true)));
    EXPECT_TRUE(R(true, kInf, L(3), true)->IsEqual(R(false, kInf, L(3), true)));  // unbounded: flags not compared
    EXPECT_FALSE(R(true, L(1), L(3), true)->IsEqual(R(false, L(1), L(3), true)));
    EXPECT_FALSE(R(true, L(1), L(3), true)->IsEqual(R(true, L(1), kInf, false)));
}

TEST(RangeTest, IntersectionOfTwo) {
    struct Case {
        smart_ptr<Range const> a, b;
        const char16_t* expected;
    } cases[] = {
        {R(false, kInf, L(5), false), R(false, kInf, L(3), false), u"(-inf, 3)"},
        {R(false, L(1), kInf, false), R(false, kInf, L(5), false), u"(1, 5)"},
        {R(false, L(1), L(5), false), R(false, L(1), L(3), false), u"(1, 3)"},
        {R(true, L(1), L(3), true), R(true, L(3), L(5), true), u"[3, 3]"},
        {R(true, L(1), L(3), true), R(false, L(3), L(5), true), u"null"},
        {R(true, L(1), L(3), false), R(true, L(3), L(5), true), u"null"},
        {R(true, L(1), L(5), true), R(true, L(2), L(5), false), u"[2, 5)"},
        {R(true, L(1), L(5), false), R(true, L(2), L(5), true), u"[2, 5)"},
        {R(true, L(1), L(2), true), R(true, L(4), L(5), true), u"null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(DoIntersection(c.a, c.b).get()), c.expected) << std::string(Text(c.a.get()).begin(), Text(c.a.get()).end());
        EXPECT_EQ(Text(DoIntersection(c.b, c.a).get()), c.expected);
    }
}

TEST(RangeTest, UnionOfTwo) {
    struct Case {
        smart_ptr<Range const> a, b;
        const char16_t* expected;
    } cases[] = {
        {R(true, L(1), L(3), false), R(true, L(3), L(5), true), u"[1, 5]"},
        {R(true, L(1), L(3), false), R(false, L(3), L(5), true), u"null"},
        {R(false, kInf, L(3), false), R(false, kInf, L(5), false), u"(-inf, 5)"},
        {R(true, L(1), L(5), true), R(true, L(3), kInf, false), u"[1, +inf)"},
        {R(true, L(1), L(5), false), R(true, L(2), L(5), true), u"[1, 5]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(DoUnion(c.a, c.b).get()), c.expected);
        EXPECT_EQ(Text(DoUnion(c.b, c.a).get()), c.expected);
    }
}

smart_ptr<RangeList> List(std::initializer_list<smart_ptr<Range const>> ranges) {
    smart_ptr<RangeList> list(new RangeList());
    for (const auto& r : ranges) list->AddItem(const_cast<Range*>(r.get()));
    return list;
}

TEST(RangeTest, ListIntersection) {
    smart_ptr<RangeList> a = List({R(false, kInf, L(2), false), R(false, L(5), kInf, false)});
    smart_ptr<RangeList> b = List({R(true, L(1), L(6), true)});
    smart_ptr<RangeList> r = DoIntersection(a, b);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->get_Count(), 2u);
    EXPECT_EQ(Text((*r)[0]), u"[1, 2)");
    EXPECT_EQ(Text((*r)[1]), u"(5, 6]");
    EXPECT_EQ(DoIntersection(List({R(true, L(10), L(20), true)}), b).get(), nullptr);
}

TEST(RangeTest, RangeAgainstListWithScanStart) {
    smart_ptr<RangeList> list =
        List({R(true, L(1), L(2), true), R(true, L(4), L(6), true), R(true, L(8), L(9), true), R(true, L(20), L(30), true)});
    u32 start = 1;
    smart_ptr<RangeList> hits = DoIntersection(R(true, L(5), L(8), true), list, &start);
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->get_Count(), 2u);
    EXPECT_EQ(Text((*hits)[0]), u"[5, 6]");
    EXPECT_EQ(Text((*hits)[1]), u"[8, 8]");
    EXPECT_EQ(start, 3u);
    u32 untouched = 2;
    EXPECT_EQ(DoIntersection(R(true, L(40), L(50), true), list, &untouched).get(), nullptr);
    EXPECT_EQ(untouched, 2u);
    smart_ptr<RangeList> merged = DoUnion(R(true, L(3), L(4), true), list, nullptr);
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->get_Count(), 1u);
    EXPECT_EQ(Text((*merged)[0]), u"[3, 6]");
    EXPECT_EQ(DoUnion(List({R(true, L(100), L(101), true)}), list).get(), nullptr);
}

TEST(RangeTest, SwapPutsTheEarlierStartFirst) {
    smart_ptr<Range const> a = R(true, L(5), L(9), true);
    smart_ptr<Range const> b = R(true, L(1), L(2), true);
    SwapRanges(&a, &b);
    EXPECT_EQ(Text(a.get()), u"[1, 2]");
    smart_ptr<Range const> c = R(true, L(1), L(7), true);
    SwapRanges(&a, &c);  // the same left end: exchanged too
    EXPECT_EQ(Text(a.get()), u"[1, 7]");
}

TEST(RangeTest, ConvertKeepsUnboundedEndsAndFlags) {
    internal::RegisterStandardValues();  // what the kernel's start does
    smart_ptr<Range const> r = R(true, L(1), kInf, false);
    smart_ptr<Range> c = r->ConvertToType(kTypeLLong);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->get_Type(), static_cast<u32>(kTypeLLong));
    EXPECT_FALSE(c->get_RightValue());
    EXPECT_TRUE(c->get_IsLeftIncluded());
    EXPECT_FALSE(c->get_IsRightIncluded());
    EXPECT_EQ(c->get_LeftValue()->get_LLong(), 1);
}

TEST(RangeTest, WellFormedness) {
    EXPECT_TRUE(R(true, L(1), L(1), true)->Invariant());
    EXPECT_FALSE(R(true, L(1), L(1), false)->Invariant());
    EXPECT_FALSE(R(true, L(5), L(1), true)->Invariant());
    EXPECT_FALSE(R(true, kInf, L(1), true)->Invariant());
    EXPECT_TRUE(R(true, kInf, kInf, true)->Invariant());
    EXPECT_FALSE(R(true, kInf, kInf, false)->Invariant());
}

TEST(SortOrderTest, InnerRoomThenGrowth) {
    smart_ptr<SortOrder> order = makeNewSortOrder();
    EXPECT_EQ(order->get_RefsCount(), 1u);
    for (u16 i = 1; i <= 10; ++i) {
        SortItem item;
        item.mFieldIndex = i;
        order->AddSortItem(item);
    }
    EXPECT_TRUE(order->get_UsesInnerRoom());
    SortItem eleventh;
    eleventh.mFieldIndex = 11;
    order->AddSortItem(std::move(eleventh));
    EXPECT_FALSE(order->get_UsesInnerRoom());
    EXPECT_EQ(order->get_Capacity(), 16u);
    for (u16 i = 12; i <= 17; ++i) {
        SortItem item;
        item.mFieldIndex = i;
        order->AddSortItem(item);
    }
    EXPECT_EQ(order->get_Capacity(), 32u);
    ASSERT_EQ(order->GetSortItemCount(), 17u);
    for (u32 i = 1; i <= 17; ++i) EXPECT_EQ(order->GetSortItem(i).mFieldIndex, i);
    order->AddSortItem(order->GetSortItem(1));  // an item of its own room
    EXPECT_EQ(order->GetSortItem(18).mFieldIndex, 1u);
}

TEST(SortOrderTest, RemoveItems) {
    smart_ptr<SortOrder> order = makeNewSortOrder();
    for (u16 i = 1; i <= 3; ++i) {
        SortItem item;
        item.mFieldIndex = i;
        order->AddSortItem(item);
    }
    order->RemoveSortItem(0);
    order->RemoveSortItem(4);
    EXPECT_EQ(order->GetSortItemCount(), 3u);
    order->RemoveSortItem(1);
    ASSERT_EQ(order->GetSortItemCount(), 2u);
    EXPECT_EQ(order->GetSortItem(1).mFieldIndex, 2u);
    EXPECT_EQ(order->GetSortItem(2).mFieldIndex, 3u);
}

class FakeField : public I_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FakeField)
  public:
    u32 get_Type() const override { return 0; }
    smart_ptr<I_Value> get_Value() const override { return nullptr; }
};

class FakeTable : public I_Table {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FakeTable)
  public:
    smart_ptr<FakeField> fields[3] = {smart_ptr<FakeField>(new FakeField), smart_ptr<FakeField>(new FakeField),
                                      smart_ptr<FakeField>(new FakeField)};
    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override { return nullptr; }
    smart_ptr<I_Field> get_Field(u16 index) const override {
        return index >= 1 && index <= 3 ? smart_ptr<I_Field>(fields[index - 1].get()) : nullptr;
    }
    u16 get_FieldCount() const override { return 3; }
};

TEST(SortOrderTest, ResolveFieldsAndInclude) {
    smart_ptr<FakeTable> table(new FakeTable);
    smart_ptr<SortOrder> order = makeNewSortOrder();
    SortItem byIndex;
    byIndex.mFieldIndex = 2;
    order->AddSortItem(byIndex);
    SortItem byField;
    byField.mpField = table->fields[0].get();
    byField.mFieldIndex = 3;
    order->AddSortItem(byField);
    EXPECT_FALSE(order->Include(smart_ptr<I_Field>(table->fields[1].get())));
    order->ResolveFieldsByIndex(table.get());
    EXPECT_EQ(order->GetSortItem(1).mpField, table->fields[1].get());
    EXPECT_EQ(order->GetSortItem(2).mpField, table->fields[0].get());  // kept
    EXPECT_TRUE(order->Include(smart_ptr<I_Field>(table->fields[1].get())));
    EXPECT_FALSE(order->Include(smart_ptr<I_Field>(table->fields[2].get())));
    EXPECT_EQ(table->fields[1]->get_RefsCount(), 1u);  // borrowed, not counted
}

}  // namespace
}  // namespace brik
