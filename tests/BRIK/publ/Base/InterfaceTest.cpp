#include <gtest/gtest.h>

#include "Base/smart_ptr.h"

namespace brik {
namespace {

struct I_Alpha : I_Unknown {
    virtual int Alpha() const = 0;
};
struct I_Beta : I_Unknown {
    virtual int Beta() const = 0;
};

int gDestroyed = 0;

// Two interface parts; the first row is the identity.
class TwoFaced : public I_Alpha, public I_Beta {
  public:
    ~TwoFaced() override { ++gDestroyed; }
    int Alpha() const override { return 1; }
    int Beta() const override { return 2; }

    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TwoFaced)
    BRIK_INTERFACE(I_Beta, 5001)
    BRIK_INTERFACE(I_Alpha, 5000)
    BRIK_INTERFACE(I_Beta, 5002)
    BRIK_INTERFACE_TABLE_END()
};

class Plain : public I_Unknown {
  public:
    ~Plain() override { ++gDestroyed; }
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Plain)
};

TEST(InterfaceTable, IdOneAnswersFirstRowNotObjectStart) {
    smart_ptr<TwoFaced> obj(new TwoFaced);
    void* identity = obj->QueryInterface(iid::I_Unknown);
    EXPECT_EQ(identity, static_cast<void*>(static_cast<I_Beta*>(obj.get())));
    EXPECT_NE(identity, static_cast<void*>(obj.get()));
    // Reached from either part, identity compares equal.
    I_Alpha* a = static_cast<I_Alpha*>(obj->QueryInterface(5000));
    I_Beta* b = static_cast<I_Beta*>(obj->QueryInterface(5001));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->Alpha(), 1);
    EXPECT_EQ(b->Beta(), 2);
    EXPECT_EQ(a->QueryInterface(1), b->QueryInterface(1));
}

TEST(InterfaceTable, UnknownIdsAndZeroAnswerNull) {
    smart_ptr<TwoFaced> obj(new TwoFaced);
    EXPECT_EQ(obj->QueryInterface(0), nullptr);
    EXPECT_EQ(obj->QueryInterface(2201), nullptr);
    EXPECT_EQ(obj->QueryInterface(5002), obj->QueryInterface(5001));
    smart_ptr<Plain> plain(new Plain);
    EXPECT_EQ(plain->QueryInterface(1), static_cast<void*>(plain.get()));
    EXPECT_EQ(plain->QueryInterface(608), nullptr);
}

TEST(InterfaceTable, LookupAddsNoReference) {
    smart_ptr<Plain> plain(new Plain);
    plain->QueryInterface(1);
    EXPECT_EQ(plain->get_RefsCount(), 1u);
}

TEST(RefCount, FreshObjectCountsFromZeroAndLastReleaseDestroys) {
    gDestroyed = 0;
    Plain* p = new Plain;
    EXPECT_EQ(p->get_RefsCount(), 0u);
    EXPECT_EQ(p->AddRef(), 1u);
    EXPECT_EQ(p->AddRef(), 2u);
    EXPECT_EQ(p->Release(), 1u);
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_EQ(p->Release(), 0u);
    EXPECT_EQ(gDestroyed, 1);
}

TEST(SmartPtr, CopyAssignAndSelfAssignKeepCountsRight) {
    gDestroyed = 0;
    {
        smart_ptr<Plain> a(new Plain);
        EXPECT_EQ(a->get_RefsCount(), 1u);
        smart_ptr<Plain> b = a;
        EXPECT_EQ(a->get_RefsCount(), 2u);
        smart_ptr<Plain>& self = b;
        b = self;
        EXPECT_EQ(a->get_RefsCount(), 2u);
        b = new Plain;  // drops its hold on the first
        EXPECT_EQ(a->get_RefsCount(), 1u);
        smart_ptr<I_Unknown> base = a;  // from a derived type
        EXPECT_EQ(a->get_RefsCount(), 2u);
        smart_ptr<Plain> moved = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(moved->get_RefsCount(), 1u);
    }
    EXPECT_EQ(gDestroyed, 2);
}

TEST(SmartPtr, QueryInterfacePtrTakesItsOwnReference) {
    smart_ptr<TwoFaced> obj(new TwoFaced);
    {
        smart_ptr<I_Alpha> a = QueryInterfacePtr<I_Alpha>(obj, 5000);
        ASSERT_TRUE(a);
        EXPECT_EQ(obj->get_RefsCount(), 2u);
        smart_ptr<I_Alpha> none = QueryInterfacePtr<I_Alpha>(obj, 4242);
        EXPECT_FALSE(none);
    }
    EXPECT_EQ(obj->get_RefsCount(), 1u);
}

TEST(BorrowedPtr, TakesNoReference) {
    smart_ptr<Plain> a(new Plain);
    borrowed_ptr<Plain> b(a);
    EXPECT_EQ(b.get(), a.get());
    EXPECT_EQ(a->get_RefsCount(), 1u);
}

}  // namespace
}  // namespace brik
