#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_ClientHandler.h"
#include "Packets/MemoryPacket.h"
#include "Services/Client/ClientContext.h"
#include "Services/Notifications/Notifications.h"

namespace brik {
namespace {

smart_ptr<Notification> Make(int i) {
    return smart_ptr<Notification>(
        new Notification(i, 0, String("c"), String(std::to_string(i).c_str()), false, 0));
}

void Drain(NotificationQueue& q) {
    while (q.GetNotification()) {
    }
}

TEST(NotificationQueue, CapacityHasFloor) {
    smart_ptr<NotificationQueue> q(new NotificationQueue(10));
    EXPECT_EQ(q->get_Capacity(), 1000u);
    smart_ptr<NotificationQueue> big(new NotificationQueue(5000));
    EXPECT_EQ(big->get_Capacity(), 5000u);
}

TEST(NotificationQueue, FullQueueDropsOldest) {
    smart_ptr<NotificationQueue> q(new NotificationQueue(1000));
    for (int i = 1; i <= 1001; ++i) q->AddNotification(Make(i));
    EXPECT_EQ(q->get_Count(), 1000u);
    auto first = q->GetNotification();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->mTime, 2);
}

TEST(NotificationQueue, ClosedQueueDropsAndHandsOutNothing) {
    smart_ptr<NotificationQueue> q(new NotificationQueue(1000));
    EXPECT_FALSE(q->GetNotification());
    q->AddNotification(Make(1));
    q->Close();
    EXPECT_FALSE(q->GetNotification());
    q->AddNotification(Make(2));
    q->Open();
    auto n = q->GetNotification();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->mTime, 1);
    EXPECT_FALSE(q->GetNotification());
}

TEST(NotificationQueue, WaiterGetsAddedNotificationOrNullOnClose) {
    smart_ptr<NotificationQueue> q(new NotificationQueue(1000));
    smart_ptr<Notification> got;
    std::thread waiter([&] { got = q->WaitForNotification(0); });
    q->AddNotification(Make(7));
    waiter.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->mTime, 7);

    smart_ptr<Notification> r1 = Make(0), r2 = Make(0);
    std::thread w1([&] { r1 = q->WaitForNotification(0); });
    std::thread w2([&] { r2 = q->WaitForNotification(0); });
    q->Close();
    w1.join();
    w2.join();
    EXPECT_FALSE(r1);
    EXPECT_FALSE(r2);
}

TEST(Notification, PacketRoundTrip) {
    Notification n(1700000000, 42, String("ch"), String("text"), true, 70000);
    MemoryPacketSnd sent;
    n.To(&sent);
    MemoryPacketRcv packet(sent);
    Notification back;
    back.From(&packet);
    EXPECT_EQ(back.mTime, 1700000000);
    EXPECT_EQ(back.mSender, 42u);
    EXPECT_TRUE(back.mChannel == "ch");
    EXPECT_TRUE(back.mMessage == "text");
    EXPECT_TRUE(back.mSystem);
    EXPECT_EQ(back.mPriority, 70000u & 0xFFFF);
}

class NotificationCenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        center = new NotificationCenter;
        Drain(*GetLocalNotificationQueue());
    }
    void TearDown() override {
        gKernelInServerMode = false;
        ClearCurrentClientContext();
        Drain(*GetLocalNotificationQueue());
    }
    smart_ptr<NotificationCenter> center;
};

TEST_F(NotificationCenterTest, FreshCenter) {
    auto system = center->GetSystemChannels();
    ASSERT_EQ(system.size(), 2u);
    EXPECT_TRUE(system[0] == "schemaChanges");
    EXPECT_TRUE(system[1] == "sysErrors");
    EXPECT_TRUE(center->GetChannels().empty());
}

TEST_F(NotificationCenterTest, LocalNotifyQueuesOnlySubscribedChannels) {
    center->Subscribe(String("a"));
    center->Subscribe(String("a"));
    EXPECT_EQ(center->GetChannels().size(), 1u);
    center->Notify(String("a"), String("t"), 0);
    center->Notify(String("b"), String("t"), 0);
    auto q = GetLocalNotificationQueue();
    EXPECT_EQ(q->get_Count(), 1u);
    auto n = q->GetNotification();
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->mChannel == "a");
    EXPECT_TRUE(n->mMessage == "t");
    EXPECT_EQ(n->mSender, 0u);
    EXPECT_FALSE(n->mSystem);
}

TEST_F(NotificationCenterTest, LocalQueueKeepsLatestThousand) {
    center->Subscribe(String("a"));
    for (int i = 0; i < 1001; ++i) center->Notify(String("a"), String(std::to_string(i).c_str()), 0);
    auto q = GetLocalNotificationQueue();
    EXPECT_EQ(q->get_Count(), 1000u);
    EXPECT_TRUE(q->GetNotification()->mMessage == "1");
}

TEST_F(NotificationCenterTest, SystemChannelRefusedCaseSensitively) {
    center->Subscribe(String("sysErrors"));
    try {
        center->Notify(String("sysErrors"), String("t"), 0);
        FAIL();
    } catch (const xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x0A000u);
        EXPECT_TRUE(e.get_Param(1) == "Notify into the system channel");
    }
    center->Subscribe(String("SysErrors"));
    EXPECT_NO_THROW(center->Notify(String("SysErrors"), String("t"), 0));
    EXPECT_EQ(GetLocalNotificationQueue()->get_Count(), 1u);
    center->NotifySysErrorsChannel(String("boom"));
    EXPECT_EQ(GetLocalNotificationQueue()->get_Count(), 2u);
}

TEST_F(NotificationCenterTest, FlagsFollowSubscriptions) {
    center->Subscribe(String("schemaChanges"));
    EXPECT_TRUE(center->get_SchemaChangesSubscribed());
    center->UnSubscribe(String("schemaChanges"));
    EXPECT_FALSE(center->get_SchemaChangesSubscribed());
    center->Subscribe(String("schemaChanges"));
    center->Subscribe(String("sysErrors"));
    center->UnSubscribeAll();
    EXPECT_FALSE(center->get_SchemaChangesSubscribed());
    EXPECT_FALSE(center->get_SysErrorsSubscribed());
    EXPECT_TRUE(center->GetChannels().empty());
}

class FakeHandler : public I_ClientHandler {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FakeHandler)
  public:
    u32 get_ClientLanguageID() const override { return 1; }
    smart_ptr<I_Location> get_BackupLocation() const override { return nullptr; }
    bool get_CanTakeNotifications() const override { return true; }
    void SendNotification(Notification* n) override { received.push_back(n); }
    std::vector<smart_ptr<Notification>> received;
};

TEST_F(NotificationCenterTest, ServerModeDeliversToHandlers) {
    gKernelInServerMode = true;
    FakeHandler h1, h2;
    h1.AddRef();
    h2.AddRef();
    ClientContext* ctx = GetClientContext();
    ctx->clientHandler = &h1;
    center->Subscribe(String("schemaChanges"));
    ctx->clientHandler = &h2;
    center->Subscribe(String("schemaChanges"));
    ctx->userId = 99;
    center->NotifySchemaChangesChannel(String("changed"));
    ASSERT_EQ(h1.received.size(), 1u);
    ASSERT_EQ(h2.received.size(), 1u);
    EXPECT_EQ(h1.received[0]->mSender, 99u);
    EXPECT_TRUE(h1.received[0]->mSystem);

    ctx->clientHandler = &h1;
    center->UnSubscribe(String("schemaChanges"));
    EXPECT_EQ(center->GetChannels().size(), 1u);
    EXPECT_TRUE(center->get_SchemaChangesSubscribed());
    ctx->clientHandler = &h2;
    center->UnSubscribe(String("schemaChanges"));
    EXPECT_TRUE(center->GetChannels().empty());
    EXPECT_FALSE(center->get_SchemaChangesSubscribed());

    ctx->clientHandler = nullptr;
    center->Subscribe(String("x"));
    EXPECT_TRUE(center->GetSubscribedChannels().empty());
    EXPECT_TRUE(center->GetChannels().empty());
    h1.received.clear();
    h2.received.clear();
}

}  // namespace
}  // namespace brik
