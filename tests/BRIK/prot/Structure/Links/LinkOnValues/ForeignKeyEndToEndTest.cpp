// A foreign key end to end through its link (the constraint factory is not built): child.pid ->
// parent.id, Cascade on delete and SetNull on update, over many children.
#include <cstdlib>

#include "ValueLinkKit.h"

namespace brik::test::valuelinks {

namespace {

u32 ChildCount() {
    const char* text = std::getenv("ZELORA_VALUELINK_CHILDREN");
    return text ? static_cast<u32>(std::strtoul(text, nullptr, 10)) : 100000u;
}

}  // namespace

class ForeignKeyEndToEndTest : public ValueLinkTest {};

TEST_F(ForeignKeyEndToEndTest, DeletingParentsDeletesExactlyTheirChildren) {
    const u32 children = ChildCount();
    const u32 parents = children / 10;
    smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_Cascade, kOnUpdate_SetNull);
    for (u32 k = 1; k <= parents; ++k) AddParent(static_cast<i32>(k));
    for (u32 c = 0; c < children; ++c) AddChild(static_cast<i32>(c % parents + 1));
    ASSERT_EQ(link->get_Count(), children);

    // Every tenth parent goes: a tenth of the children with it, no other.
    u32 deleted = 0;
    for (REC_ID k = 10; k <= parents; k += 10, ++deleted) parent->DeleteRecord(k);
    EXPECT_EQ(child->get_TableStorage()->get_RecordCount(), children - deleted * 10);
    u32 wrong = 0;
    for (REC_ID r = 1; r <= child->get_PhysicalRecordCount(); ++r) {
        const bool live = child->get_RecordExists(r);
        const bool orphaned = (r - 1) % parents % 10 == 9;
        if (live == orphaned) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);

    // A new key: the children of the old one point nowhere.
    Update(*parent, 1, Key(), static_cast<i32>(parents + 1));
    EXPECT_EQ(link->CountLinkedFrom1ToMany(1), 0u);
    EXPECT_EQ(link->get_Count(), children - deleted * 10 - 10);
    EXPECT_TRUE(IndexAgrees(*child, Ptr()));
}

}  // namespace brik::test::valuelinks
