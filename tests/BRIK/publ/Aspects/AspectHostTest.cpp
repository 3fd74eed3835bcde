#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Aspects/Aspects.h"
#include "Exceptions/Exceptions.h"

namespace brik {
namespace {

std::vector<int> gLog;  // ids of aspects in the order events reached them
int gAspectsDestroyed = 0;

// A host that counts its own references, as files do.
class Host : public AspectHost_imp {
  public:
    explicit Host(u16 count) : AspectHost_imp(count) {}
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Host)
    BRIK_INTERFACE(I_AspectHost, iid::I_AspectHost)
    BRIK_INTERFACE_TABLE_END()
};

class TestAspect : public I_Aspect {
  public:
    explicit TestAspect(u16 id, Host* host = nullptr) : mId(id), mHost(host) {}
    ~TestAspect() override { ++gAspectsDestroyed; }

    u16 get_ID() const override { return mId; }
    smart_ptr<I_AspectHost> get_Host() const override { return mHost; }
    int OnMessage(int message, void* data) override {
        gLog.push_back(mId * 100 + message);
        lastData = data;
        if (removeSelfOnMessage && mHost) {
            // Dropping the host's reference mid-call: the host keeps us alive until we return.
            mHost->RemoveAspect(mId);
            aliveAfterRemove = get_RefsCount() >= 1;
        }
        return 0;
    }

    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestAspect)
    BRIK_INTERFACE(I_Aspect, iid::I_Aspect)
    BRIK_INTERFACE_TABLE_END()

    void* lastData = nullptr;
    bool removeSelfOnMessage = false;
    bool aliveAfterRemove = false;

  private:
    u16 mId;
    Host* mHost;
};

class AspectHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gLog.clear();
        gAspectsDestroyed = 0;
    }
};

u32 CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const xAspectError& e) {
        EXPECT_FALSE(e.has_Param(1));  // these errors carry no parameters
        return e.get_ErrorCode();
    }
    return 0;
}

TEST_F(AspectHostTest, ThreeSlotsAcceptIdsZeroToTwo) {
    smart_ptr<Host> host(new Host(3));
    EXPECT_EQ(host->get_KnownAspectCount(), 3u);
    for (u16 id = 0; id < 3; ++id) host->AddAspect(smart_ptr<I_Aspect>(new TestAspect(id)));
    for (u16 id = 0; id < 3; ++id) {
        smart_ptr<I_Aspect> aspect = host->get_Aspect(id);
        ASSERT_TRUE(aspect);
        EXPECT_EQ(aspect->get_ID(), id);
        // The slot's reference and ours.
        EXPECT_EQ(aspect->get_RefsCount(), 2u);
    }
}

TEST_F(AspectHostTest, InvalidIdFailsWith98501AndReleasesTheAspect) {
    smart_ptr<Host> host(new Host(3));
    smart_ptr<I_Aspect> bad(new TestAspect(3));
    EXPECT_EQ(CodeOf([&] { host->AddAspect(bad); }), 0x98501u);
    EXPECT_EQ(bad->get_RefsCount(), 1u);
    EXPECT_EQ(CodeOf([&] { host->AddAspect(smart_ptr<I_Aspect>(new TestAspect(40))); }),
              0x98501u);
    EXPECT_EQ(gAspectsDestroyed, 1);
    EXPECT_EQ(CodeOf([&] { host->AddAspect(nullptr); }), 0x98501u);
    for (u16 id = 0; id < 3; ++id) EXPECT_FALSE(host->get_Aspect(id));
}

TEST_F(AspectHostTest, TakenSlotFailsWith98502AndFirstStays) {
    smart_ptr<Host> host(new Host(3));
    smart_ptr<I_Aspect> first(new TestAspect(0));
    host->AddAspect(first);
    smart_ptr<I_Aspect> second(new TestAspect(0));
    EXPECT_EQ(CodeOf([&] { host->AddAspect(second); }), 0x98502u);
    EXPECT_EQ(host->get_Aspect(0).get(), first.get());
    EXPECT_EQ(second->get_RefsCount(), 1u);
}

TEST_F(AspectHostTest, GetAspectOfEmptySlotIsNullAndPastCountFails) {
    smart_ptr<Host> host(new Host(3));
    host->AddAspect(smart_ptr<I_Aspect>(new TestAspect(0)));
    EXPECT_FALSE(host->get_Aspect(1));
    EXPECT_EQ(CodeOf([&] { host->get_Aspect(3); }), 0x98501u);
}

TEST_F(AspectHostTest, RemoveEmptiesSlotAndReleases) {
    smart_ptr<Host> host(new Host(3));
    host->AddAspect(smart_ptr<I_Aspect>(new TestAspect(1)));
    host->RemoveAspect(1);
    EXPECT_EQ(gAspectsDestroyed, 1);
    EXPECT_FALSE(host->get_Aspect(1));
    host->RemoveAspect(1);  // an empty slot stays empty
    host->RemoveAspect(2);
    EXPECT_EQ(gAspectsDestroyed, 1);
    EXPECT_EQ(CodeOf([&] { host->RemoveAspect(3); }), 0x98501u);
    // The freed slot takes a new aspect.
    host->AddAspect(smart_ptr<I_Aspect>(new TestAspect(1)));
    EXPECT_TRUE(host->get_Aspect(1));
}

TEST_F(AspectHostTest, SendMessageToAllReachesPresentAspectsInSlotOrder) {
    smart_ptr<Host> host(new Host(3));
    smart_ptr<TestAspect> two(new TestAspect(2));
    smart_ptr<TestAspect> zero(new TestAspect(0));
    host->AddAspect(two.get());
    host->AddAspect(zero.get());
    int payload = 5;
    host->SendMessageToAll(1, &payload);
    EXPECT_EQ(gLog, (std::vector<int>{1, 201}));
    EXPECT_EQ(zero->lastData, &payload);
    EXPECT_EQ(two->lastData, &payload);
}

TEST_F(AspectHostTest, AspectMayRemoveItselfDuringMessage) {
    smart_ptr<Host> host(new Host(3));
    TestAspect* raw = new TestAspect(1, host.get());
    raw->removeSelfOnMessage = true;
    host->AddAspect(smart_ptr<I_Aspect>(raw));
    host->AddAspect(smart_ptr<I_Aspect>(new TestAspect(2)));
    host->SendMessageToAll(7, nullptr);
    EXPECT_EQ(gLog, (std::vector<int>{107, 207}));
    EXPECT_FALSE(host->get_Aspect(1));
    EXPECT_EQ(gAspectsDestroyed, 1);  // gone once the call returned
}

TEST_F(AspectHostTest, DestroyingHostReleasesEachAspectOnce) {
    smart_ptr<I_Aspect> kept(new TestAspect(2));
    {
        smart_ptr<Host> host(new Host(3));
        host->AddAspect(smart_ptr<I_Aspect>(new TestAspect(0)));
        host->AddAspect(smart_ptr<I_Aspect>(new TestAspect(1)));
        host->AddAspect(kept);
        EXPECT_EQ(kept->get_RefsCount(), 2u);
    }
    EXPECT_EQ(gAspectsDestroyed, 2);
    EXPECT_EQ(kept->get_RefsCount(), 1u);
}

TEST_F(AspectHostTest, HostWithoutSlotsRefusesEverything) {
    smart_ptr<Host> host(new Host(0));
    EXPECT_EQ(host->get_KnownAspectCount(), 0u);
    EXPECT_EQ(CodeOf([&] { host->AddAspect(smart_ptr<I_Aspect>(new TestAspect(0))); }), 0x98501u);
    host->SendMessageToAll(1, nullptr);
    EXPECT_TRUE(gLog.empty());
}

}  // namespace
}  // namespace brik
