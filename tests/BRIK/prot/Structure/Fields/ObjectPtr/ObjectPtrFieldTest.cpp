#include "ObjectPtrKit.h"

namespace brik::test {
namespace {

using ObjectPtrField = ObjectPtrTables;

TEST_F(ObjectPtrField, FactoryMakesTheFieldAndItsLinkWithADefaultName) {
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get());
    ASSERT_NE(ptr, nullptr);
    EXPECT_EQ(ptr->get_Type(), 30u);
    EXPECT_TRUE(ptr->get_Indexed());
    EXPECT_EQ(Utf8(ptr->get_LinkName()), "Link_1");
    EXPECT_EQ(ptr->Link_Imp::get_ID(), 1u);
    auto* link = QueryInterfaceAs<I_Link>(static_cast<I_Field*>(ptr), iid::I_Link);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->get_Kind(), kObjectPtr);
    EXPECT_EQ(link->get_Table(1).get(), static_cast<I_Table*>(target.get()));
    EXPECT_EQ(link->get_Table(2).get(), static_cast<I_Table*>(owner.get()));
    EXPECT_EQ(link->get_Table(3).get(), nullptr);
    EXPECT_EQ(target->get_LinkCount(), 1);
    EXPECT_EQ(owner->get_LinkCount(), 1);
    EXPECT_EQ(db->get_Link(String("Link_1")).get(), link);
    // Id 1 answers the field part.
    EXPECT_EQ(static_cast<I_Field*>(ptr)->QueryInterface(1), static_cast<void*>(static_cast<I_Field*>(ptr)));
}

TEST_F(ObjectPtrField, StoresRecordIdsAsULongValues) {
    AddRecords(*target, 3);
    ZObjectPtr* ptr = MakePointer(*owner, "ref", target.get(), kOnDelete_SetNull, kFldNullable);
    AddRecord(*owner, ptr, 2);
    AddRecord(*owner, ptr, 3);
    AddRecord(*owner, ptr, 0, true);
    EXPECT_EQ(Pointers(ptr, *owner), (std::vector<i64>{2, 3, -1}));
    EXPECT_EQ(ptr->get_Count(), 2u);
    EXPECT_EQ(ptr->CountLinkedFrom1ToMany(3), 1u);
}

}  // namespace
}  // namespace brik::test
